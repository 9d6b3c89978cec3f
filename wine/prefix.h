// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace wine {

// The user's Wine prefix is the folder a Windows program of this user runs
// in (WINEPREFIX, or ~/.wine): its registry, its "C:" drive and links to
// the files of Wine's installation folder (debianInstallation).

// The user as Wine names them: USER, else the account's name; HOME, else
// the account's home.
struct WineUser
{
    QByteArray name;
    QByteArray home;
};
WineUser wineUser();

// The Wine prefix a Windows program of this user runs in: WINEPREFIX without
// its trailing "/", or ~/.wine where WINEPREFIX is not set; empty where Wine
// refuses WINEPREFIX (empty, or not an absolute path).
QByteArray userPrefix();

// The installed Wine's wine.inf, whose time tells a prefix made for another
// version of Wine.
inline constexpr char debianWineInf[] = "/usr/share/wine/wine.inf";

// The version of wine.inf a prefix was set up or updated for, as Wine notes
// it in the prefix (.update-timestamp); empty where there is no note.
QByteArray updateStamp(const QByteArray &prefix);

// The stamp Wine writes for a wine.inf: the seconds of its last change;
// empty when the file cannot be read.
QByteArray wineInfStamp(const QByteArray &wineInf);

// Whether the prefix has no registry yet: Wine sets it up first, before it
// runs a program in it.
bool prefixNeedsSetUp(const QByteArray &prefix);

// Whether Wine would first set up or update the prefix before it runs a
// program in it, showing its "being updated" window: the prefix has no
// registry yet, or was made for another version of wine.inf (wineInf, the
// installed Wine's).
bool prefixNeedsUpdate(const QByteArray &prefix, const QByteArray &wineInf);

// Whether a readying of the prefix may be setting it up or updating it:
// the file it locks beside the prefix (readying.sh) is there.
bool readyingRuns(const QByteArray &prefix);

} // namespace wine
