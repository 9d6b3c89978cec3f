// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace wine {

// Where the PC's ready Wine prefix ("template") lies, made once per PC and
// per Wine version by the package (make-wine-template), never by a
// learner's program.
inline constexpr char defaultTemplate[] = "/var/lib/punctuation-practice/wine-template";

// The template in use: PUNCTUATION_WINE_TEMPLATE where it is set (a
// technician's own, or none: an empty folder), else defaultTemplate.
QByteArray templateFolder();

// What readyFromTemplate did.
enum class TemplateUse {
    NotUsed, // no template, or one older than the installed Wine
    Made, // the prefix was made from it
    Relinked, // the prefix, older than the template or made from another one, got its files' links anew
    Current, // the prefix is there and as new as the template
    Refused, // the template is broken (Wine's own files in it missing): never used
    Failed, // the prefix could not be made in its folder (no room, not to be written): the error tells
};

// Makes the learner's Wine prefix (userPrefix) from the template when it
// does not exist yet: in a work folder beside it (WorkFolder) that is moved
// into place whole, with the learner's name (USER) and home (HOME) wherever
// the template has those it was made with, Wine's own files as the
// template's links to the installed Wine's, and nothing of the server of
// the account that made it. What earlier starts left half made beside it is
// removed first (removeUnfinished). A start that made the prefix meanwhile
// keeps its own; a link to nothing is left as it is (NotUsed), as Wine
// refuses it. A prefix that is there, copied from another account, is rid
// of its note of that account's server's folder, which Wine cannot enter.
// A template whose Wine files are not all there (a link to
// one of Wine's files that does not resolve, or no kernel32.dll or
// ntdll.dll) is never copied nor linked from (Refused); one made afresh
// during the copy (moved into the old one's place), which may have given
// the copy some of each without a fault, is copied once more, from the new
// one; made afresh during that copy too, it is not used (NotUsed). Where the prefix's folder has no
// room for it, or may not be written, nothing of it is left (Failed, with
// the errno in error: ENOSPC, EDQUOT, EROFS, EACCES and the like); so too
// where there is no template to make it from, as Wine could not make it
// there either. When the prefix is there and older than the template
// (Wine was upgraded), or the template was made afresh with more of Wine's
// files than the one the prefix last took them from (Wine's 32-bit part
// installed later; the prefix notes which, in ".ready-folder"), its links
// to Wine's files are made anew from the template, missing ones added, and
// nothing else is touched: what Wine or a program saved stays, and Wine
// brings the rest up to date (prefixNeedsUpdate; a prefix that lacked some
// of Wine's files is marked for that).
TemplateUse readyFromTemplate(const QByteArray &templateFolder, const QByteArray &prefix, int *error = nullptr);

} // namespace wine
