// SPDX-License-Identifier: GPL-3.0-or-later
#include "template.h"

#include "prefix.h"
#include "workfolder.h"

#include <process/programfile.h>

#include <QByteArray>
#include <QFile>
#include <QScopeGuard>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace wine {

using process::pathIn;

namespace {

// The template's notes on what it was made with, beside Wine's own files.
constexpr const char *templateNotes[] = {"template-user", "template-home", "wine-inf"};


// The file's bytes, at most limit of them; empty when it cannot be read.
QByteArray readSmallFile(const QByteArray &path, qint64 limit = 4096)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

// A note's first line, without its line end.
QByteArray note(const QByteArray &folder, const char *name)
{
    QByteArray text = readSmallFile(pathIn(folder, name));
    const qsizetype end = text.indexOf('\n');
    return (end < 0 ? text : text.left(end)).trimmed();
}

// The name as Wine writes it in its registry files: a backslash or quote
// escaped, a character beyond ASCII as \x and four hex digits.
QByteArray registryText(const QByteArray &name)
{
    QByteArray text;
    const QString unicode = QFile::decodeName(name);
    for (const QChar c : unicode) {
        if (c == u'\\' || c == u'"')
            text += '\\' + QByteArray(1, char(c.unicode()));
        else if (c.unicode() < 0x80)
            text += char(c.unicode());
        else
            text += "\\x" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    }
    return text;
}

// What the template was made with, and whether it is as new as the
// installed Wine.
struct TemplateNotes
{
    QByteArray user;
    QByteArray home;
    QByteArray stamp;
    bool usable = false;
};

TemplateNotes readNotes(const QByteArray &templateFolder)
{
    TemplateNotes notes{note(templateFolder, "template-user"), note(templateFolder, "template-home"),
                        updateStamp(templateFolder)};
    const QByteArray wineInf = note(templateFolder, "wine-inf");
    notes.usable = !notes.user.isEmpty() && !notes.home.isEmpty() && !notes.stamp.isEmpty()
        && !wineInf.isEmpty() && wineInfStamp(wineInf) == notes.stamp;
    return notes;
}

// Turns the template's names into the learner's.
class Renaming
{
public:
    Renaming(const TemplateNotes &notes, const WineUser &who)
        : m_notes(notes)
        , m_learner(who)
    {
    }

    // A path inside the folder: the template user's folder is the learner's.
    fs::path path(const fs::path &relative) const
    {
        fs::path renamed;
        bool inUsers = false;
        for (const fs::path &part : relative) {
            const bool isTemplateUser = inUsers && part.native() == m_notes.user.toStdString();
            renamed /= isTemplateUser ? fs::path(m_learner.name.toStdString()) : part;
            inUsers = renamed == "drive_c/users";
        }
        return renamed;
    }

    // A link's target: the template's home is the learner's.
    QByteArray linkTarget(const QByteArray &target) const
    {
        if (target == m_notes.home || target.startsWith(m_notes.home + '/'))
            return m_learner.home + target.mid(m_notes.home.size());
        return target;
    }

    // A registry file's text.
    QByteArray registry(QByteArray text) const
    {
        return text.replace(m_notes.user, registryText(m_learner.name));
    }

private:
    const TemplateNotes &m_notes;
    const WineUser &m_learner;
};

// How a copy failed: the errno, and whether it was in writing the new
// folder (the learner's home) or in reading the template.
struct CopyError
{
    int error = 0;
    bool writing = false;

    explicit operator bool() const { return error != 0; }
};

CopyError readError(int error)
{
    return {error ? error : EIO, false};
}

CopyError writeError(int error)
{
    return {error ? error : EIO, true};
}

// Writes bytes into the new file at path, on the disk before it is moved
// into place with its folder.
CopyError writeNewFile(const fs::path &path, const QByteArray &bytes, mode_t mode)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (file < 0)
        return writeError(errno);
    const auto closeFile = qScopeGuard([file] { ::close(file); });
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(file, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return writeError(errno);
        written += count;
    }
    if (::fdatasync(file) != 0)
        return writeError(errno);
    return {};
}

// The template file's bytes.
CopyError readWholeFile(const fs::path &path, QByteArray *bytes)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path.native())));
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return readError(errno);
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return readError(EIO);
    return {};
}

bool isTemplateNote(const fs::path &relative)
{
    for (const char *name : templateNotes) {
        if (relative == name)
            return true;
    }
    // The name of the server's folder of the account that made it.
    return relative == "wineserver";
}

// Whether the link's target is one of Wine's own files that is not there:
// a template made for files since removed, or damaged, is broken.
bool linksToNothing(const QByteArray &link, const Renaming &renaming)
{
    struct stat status;
    return renaming.linkTarget(link) == link && link.startsWith('/') && ::stat(link.constData(), &status) != 0;
}

// Copies the template into the empty folder to, renamed for the learner.
// A link to one of Wine's files that is not there stops it: the template
// is broken (Broken), and nothing of it may reach the learner.
struct CopyOutcome
{
    CopyError error;
    bool broken = false;
};

CopyOutcome copyTemplate(const fs::path &from, const fs::path &to, const Renaming &renaming)
{
    std::error_code error;
    fs::recursive_directory_iterator entries(from, fs::directory_options::none, error);
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        const fs::path relative = entries->path().lexically_relative(from);
        if (isTemplateNote(relative))
            continue;
        const fs::path target = to / renaming.path(relative);
        struct stat status;
        if (::lstat(entries->path().c_str(), &status) != 0)
            return {readError(errno)};
        if (S_ISLNK(status.st_mode)) {
            const QByteArray link = QByteArray::fromStdString(fs::read_symlink(entries->path(), error).native());
            if (error)
                return {readError(error.value())};
            if (linksToNothing(link, renaming))
                return {{}, true};
            if (::symlink(renaming.linkTarget(link).constData(), target.c_str()) != 0)
                return {writeError(errno)};
        } else if (S_ISDIR(status.st_mode)) {
            if (::mkdir(target.c_str(), 0777) != 0)
                return {writeError(errno)};
        } else if (S_ISREG(status.st_mode)) {
            QByteArray bytes;
            if (const CopyError failed = readWholeFile(entries->path(), &bytes))
                return {failed};
            if (relative.parent_path().empty() && relative.extension() == ".reg")
                bytes = renaming.registry(bytes);
            if (const CopyError failed = writeNewFile(target, bytes, status.st_mode & 0777))
                return {failed};
        }
    }
    if (error)
        return {readError(error.value())};
    return {};
}

// Whether the template's Wine files are all there: its kernel32.dll and
// ntdll.dll, without which Wine starts no program, and every link to one of
// Wine's files (its libraries, fonts, tables) resolves.
bool servesWine(const fs::path &from, const Renaming &renaming)
{
    for (const char *needed : {"drive_c/windows/system32/kernel32.dll", "drive_c/windows/system32/ntdll.dll"}) {
        struct stat status;
        if (::stat((from / needed).c_str(), &status) != 0)
            return false;
    }
    std::error_code error;
    fs::recursive_directory_iterator entries(from, fs::directory_options::none, error);
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        std::error_code entryError;
        if (!entries->is_symlink(entryError))
            continue;
        const QByteArray link = QByteArray::fromStdString(fs::read_symlink(entries->path(), entryError).native());
        if (entryError || linksToNothing(link, renaming))
            return false;
    }
    return !error;
}

// The note in the learner's prefix of the template it last took Wine's
// files from (generation()).
constexpr char generationNote[] = ".ready-folder";

// What the template holds of Wine's, as a learner's prefix records it: its
// stamp, and how many files Wine's system folders hold (system32, and
// syswow64 for Wine's 32-bit part). A template made afresh with Wine's
// 32-bit part, or with a later Wine's files, is another; the same Wine
// gives the same on every PC, so that a learner whose home is on a server
// changes nothing by moving between PCs.
QByteArray generation(const fs::path &templateFolder, const TemplateNotes &notes)
{
    QByteArray made = notes.stamp;
    for (const char *folder : {"drive_c/windows/system32", "drive_c/windows/syswow64"}) {
        std::error_code error;
        qsizetype count = 0;
        for (fs::directory_iterator entry(templateFolder / folder, error), end; !error && entry != end;
             entry.increment(error))
            ++count;
        made += ' ' + QByteArray::number(count);
    }
    return made;
}

// Writes a small file in whole: written beside and moved over.
bool replaceFile(const QByteArray &path, const QByteArray &bytes)
{
    const QByteArray beside = path + ".new-" + QByteArray::number(::getpid());
    ::unlink(beside.constData());
    if (writeNewFile(beside.toStdString(), bytes, 0644) || ::rename(beside.constData(), path.constData()) != 0) {
        ::unlink(beside.constData());
        return false;
    }
    return true;
}

// Gives the existing prefix the template's links to Wine's files:
// where it has none at that place, or one to elsewhere (an older Wine's
// file). Its own files and folders stay as they are. Returns how many
// links it made where the prefix had none (files of Wine's it lacked).
qsizetype relinkFrom(const fs::path &from, const fs::path &to, const Renaming &renaming)
{
    qsizetype added = 0;
    std::error_code error;
    fs::recursive_directory_iterator entries(from, fs::directory_options::none, error);
    const QByteArray suffix = ".relink-" + QByteArray::number(::getpid());
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        std::error_code entryError;
        if (!entries->is_symlink(entryError))
            continue;
        const QByteArray link = QByteArray::fromStdString(fs::read_symlink(entries->path(), entryError).native());
        const QByteArray wanted = renaming.linkTarget(link);
        // Only links to Wine's files; those into the learner's home are theirs.
        if (entryError || wanted != link)
            continue;
        const fs::path target = to / renaming.path(entries->path().lexically_relative(from));
        const fs::file_status present = fs::symlink_status(target, entryError);
        if (fs::exists(present) && !fs::is_symlink(present))
            continue;
        if (fs::is_symlink(present) && QByteArray::fromStdString(fs::read_symlink(target, entryError).native()) == wanted)
            continue;
        const bool missing = !fs::exists(present) && !fs::is_symlink(present);
        fs::create_directories(target.parent_path(), entryError);
        // Made beside and moved over: a start at the same time never finds
        // the place empty.
        fs::path fresh = target;
        fresh += suffix.toStdString();
        fs::remove(fresh, entryError);
        fs::create_symlink(wanted.toStdString(), fresh, entryError);
        if (!entryError)
            fs::rename(fresh, target, entryError);
        if (entryError)
            fs::remove(fresh, entryError);
        else if (missing)
            ++added;
    }
    return added;
}

// A Wine prefix copied from another account names that account's server
// folder in its file "wineserver" (Wine's folder for it in the temporary
// files' folder), which Wine cannot enter: the note is removed, and Wine
// makes this user's own.
void forgetOthersServer(const QByteArray &prefix)
{
    const QByteArray note = pathIn(prefix, "wineserver");
    struct stat status;
    if (::lstat(note.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const QByteArray name = readSmallFile(note, 256).trimmed();
    if (name.isEmpty() || name.contains('/'))
        return;
    const QByteArray temporary = qgetenv("TMPDIR");
    for (const QByteArray &folder : {temporary, QByteArray("/tmp")}) {
        if (!folder.isEmpty() && ::lstat(pathIn(folder, name).constData(), &status) == 0
            && status.st_uid != ::geteuid()) {
            ::unlink(note.constData());
            return;
        }
    }
}

// The template folder itself, to tell one made afresh during a copy.
struct FolderIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FolderIdentity &) const = default;
};

FolderIdentity identityOf(const QByteArray &folder)
{
    struct stat status;
    if (::stat(folder.constData(), &status) != 0)
        return {};
    return {status.st_dev, status.st_ino};
}

// Copies the template into the empty folder of a new prefix, with the note
// of which template it is: Made; or, as readyFromTemplate tells, NotUsed,
// Refused, or Failed with the errno in error.
TemplateUse copyInto(const QByteArray &prefix, const QByteArray &templateFolder, const WineUser &who, int *error)
{
    const fs::path from = templateFolder.toStdString();
    const TemplateNotes notes = readNotes(templateFolder);
    if (!notes.usable)
        return TemplateUse::NotUsed;
    const Renaming renaming(notes, who);
    if (!servesWine(from, renaming))
        return TemplateUse::Refused;
    const CopyOutcome copied = copyTemplate(from, prefix.toStdString(), renaming);
    if (copied.broken)
        return TemplateUse::Refused;
    CopyError failed = copied.error;
    // Which template the prefix took Wine's files from.
    if (!failed)
        failed = writeNewFile(pathIn(prefix, generationNote).toStdString(), generation(from, notes) + '\n', 0644);
    if (!failed.writing)
        return failed ? TemplateUse::NotUsed : TemplateUse::Made;
    if (error)
        *error = failed.error;
    return TemplateUse::Failed;
}

} // namespace

QByteArray templateFolder()
{
    const QByteArray chosen = qgetenv("PUNCTUATION_WINE_TEMPLATE");
    return chosen.isEmpty() ? QByteArray(defaultTemplate) : chosen;
}

TemplateUse readyFromTemplate(const QByteArray &templateFolder, const QByteArray &prefix, int *error)
{
    if (error)
        *error = 0;
    if (prefix.isEmpty())
        return TemplateUse::NotUsed;
    // What an earlier start left half made, whatever ended it.
    removeUnfinished(prefix);
    const WineUser who = wineUser();
    const fs::path from = templateFolder.toStdString();
    struct stat status;
    if (::lstat(prefix.constData(), &status) == 0) {
        // A link to nothing: Wine refuses it, and it stays as it is.
        if (S_ISLNK(status.st_mode) && ::stat(prefix.constData(), &status) != 0)
            return TemplateUse::NotUsed;
        forgetOthersServer(prefix);
        const TemplateNotes notes = readNotes(templateFolder);
        if (!notes.usable)
            return TemplateUse::NotUsed;
        const QByteArray made = generation(from, notes);
        const bool current = updateStamp(prefix) == notes.stamp;
        if (current && note(prefix, generationNote) == made)
            return TemplateUse::Current;
        const Renaming renaming(notes, who);
        if (!servesWine(from, renaming))
            return TemplateUse::Refused;
        // Wine upgraded, or the template made afresh with more than the
        // prefix has (Wine's 32-bit part installed later): the prefix gets
        // the template's links. Where it lacked some of Wine's files, Wine
        // brings its settings up to date as after an upgrade (without a
        // display, at the next start: prefixNeedsUpdate), which adds what
        // those files need in the registry; what a program saved stays.
        if (relinkFrom(from, prefix.toStdString(), renaming) > 0 && current)
            replaceFile(pathIn(prefix, ".update-timestamp"), "0\r\n");
        replaceFile(pathIn(prefix, generationNote), made + '\n');
        return TemplateUse::Relinked;
    }
    if (errno != ENOENT)
        return TemplateUse::NotUsed;
    // A template made afresh while it was copied (make-wine-template moves
    // the new one into the old one's place) may have given the copy some of
    // each, whether or not the copy failed: it is copied once more, from the
    // new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Made beside the folder and moved into place whole, so that a Wine
        // program started meanwhile never finds it half made; the work
        // folder is made even without a template, to tell a home that has
        // no room for any Wine folder.
        const WorkFolder work(prefix);
        if (!work.isValid()) {
            if (error)
                *error = work.error();
            return TemplateUse::Failed;
        }
        const FolderIdentity identity = identityOf(templateFolder);
        const TemplateUse copied = copyInto(work.prefixPath(), templateFolder, who, error);
        if (copied == TemplateUse::Failed)
            return copied;
        if (identityOf(templateFolder) != identity)
            continue;
        if (copied != TemplateUse::Made)
            return copied;
        // rename() moves a folder only onto none or an empty one: a prefix
        // made meanwhile is kept.
        if (::rename(work.prefixPath().constData(), prefix.constData()) != 0)
            return ::lstat(prefix.constData(), &status) == 0 ? TemplateUse::Current : TemplateUse::NotUsed;
        return TemplateUse::Made;
    }
    return TemplateUse::NotUsed;
}

} // namespace wine
