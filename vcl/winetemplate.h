// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace vcl {

// Where the PC's ready Wine folder ("template") lies, made once per PC and
// per Wine version by the package (make-wine-template), never by a
// learner's program.
inline constexpr char defaultWineTemplate[] = "/var/lib/punctuation-practice/wine-template";

// The template in use: PUNCTUATION_WINE_TEMPLATE where it is set (a
// technician's own, or none: an empty folder), else defaultWineTemplate.
QByteArray wineTemplateFolder();

// The Wine folder a Wine program of this user runs in: WINEPREFIX without
// its trailing "/", or ~/.wine where WINEPREFIX is not set; empty where Wine
// refuses WINEPREFIX (empty, or not an absolute path).
QByteArray userWineFolder();

// What readyFromTemplate did.
enum class TemplateUse {
    NotUsed, // no template, or one older than the installed Wine
    Made, // the Wine folder was made from it
    Relinked, // the Wine folder, older than the installed Wine, got its files' links anew
    Current, // the Wine folder is there and as new as the template
};

// Makes the learner's Wine folder (wineFolder) from the template when it
// does not exist yet: in a folder beside it that is moved into place whole,
// with the learner's name (USER) and home (HOME) wherever the template has
// those it was made with, Wine's own files as the template's links to the
// installed Wine's, and nothing of the server of the account that made it.
// A start that made the folder meanwhile keeps its own; a link to nothing
// is left as it is (NotUsed), as Wine refuses it. When the folder is
// there and older than the template (Wine was upgraded), its links to Wine's
// files are made anew from the template and nothing else is touched: what
// Wine or a program saved stays, and Wine brings the rest up to date
// (wineFolderNeedsUpdate).
TemplateUse readyFromTemplate(const QByteArray &templateFolder, const QByteArray &wineFolder);

// Whether Wine would first set up or update the Wine folder before it runs
// a program in it, showing its "being updated" window: the folder has no
// registry yet, or was made for another version of wine.inf (wineInf, the
// installed Wine's).
bool wineFolderNeedsUpdate(const QByteArray &wineFolder, const QByteArray &wineInf);
inline constexpr char debianWineInf[] = "/usr/share/wine/wine.inf";

} // namespace vcl
