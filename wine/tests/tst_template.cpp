// SPDX-License-Identifier: GPL-3.0-or-later
#include <wine/prefix.h>
#include <wine/template.h>

#include <testcore/testmain.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <stop_token>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), qPrintable(path));
}

QByteArray linkTarget(const QString &path)
{
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length < 0 ? QByteArray() : QByteArray(target, length);
}

// Every file, folder and link in the folder, with what it holds or names.
QStringList tree(const QString &folder)
{
    QStringList entries;
    QDirIterator found(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QFileInfo entry = found.nextFileInfo();
        const QString name = QDir(folder).relativeFilePath(entry.filePath());
        if (entry.isSymLink())
            entries += name + u" -> "_s + QFile::decodeName(linkTarget(entry.filePath()));
        else if (entry.isDir())
            entries += name + u'/';
        else
            entries += name + u": "_s + QString::fromUtf8(readAll(entry.filePath()));
    }
    entries.sort();
    return entries;
}

// A template made afresh while a learner's folder is copied from it: the
// copy is held where it makes the file that only template N has,
// "made-N.txt", durable, until another thread has made the template afresh
// from template N + 1, for N below wanted.
struct Remaking
{
    QMutex mutex;
    QWaitCondition remade;
    int wanted = 0; // how often the template is made afresh; 0: no copy is held
    int done = 0;
};

Remaking remaking;

constexpr std::chrono::seconds remakingTime{30};

// From now on, copies are held for wanted templates made afresh (0: none).
void holdCopies(int wanted)
{
    QMutexLocker locker(&remaking.mutex);
    remaking.wanted = wanted;
    remaking.done = 0;
}

// N where the file is a "made-N.txt"; -1 for any other.
int madeNumber(int file)
{
    const QByteArray name = linkTarget(u"/proc/self/fd/"_s + QString::number(file));
    const QByteArray base = name.mid(name.lastIndexOf('/') + 1);
    if (!base.startsWith("made-") || !base.endsWith(".txt"))
        return -1;
    bool number = false;
    const int made = base.mid(5, base.size() - 9).toInt(&number);
    return number ? made : -1;
}

} // namespace

// Every fdatasync() of this process comes here, the copy's of each file of
// a learner's folder too: the system call, after a copy of a "made-N.txt"
// is held as Remaking tells.
extern "C" int fdatasync(int file)
{
    if (const int made = madeNumber(file); made >= 0) {
        QMutexLocker locker(&remaking.mutex);
        const QDeadlineTimer deadline(remakingTime);
        while (made < remaking.wanted && remaking.done <= made && !deadline.hasExpired())
            remaking.remade.wait(&remaking.mutex, deadline);
    }
    return int(::syscall(SYS_fdatasync, file));
}

// A small ready Wine prefix as make-wine-template leaves it: made for
// "maker" with the home /maker-home, for a wine.inf whose time is its
// stamp, Wine's library as links into a folder standing for the installed
// Wine's, and the maker's server's folder named in "wineserver".
class WineTemplateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void madeForTheLearner();
    void madeForTheLearner_data();
    void existingFolderKept();
    void thirtyTwoBitPartAddedLater();
    void linkToNothingKept();
    void userPrefix_data();
    void userPrefix();
    void unusableTemplate();
    void unusableTemplate_data();
    void relinkedAfterAnUpgrade();
    void updateNeeded();
    void brokenTemplateRefused_data();
    void brokenTemplateRefused();
    void leftoversRemoved();
    void noRoom_data();
    void noRoom();
    void othersServerForgotten_data();
    void othersServerForgotten();
    void remadeDuringCopy_data();
    void remadeDuringCopy();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QByteArray bytes(const QString &name) const { return QFile::encodeName(path(name)); }
    void makeTemplate(const QString &folder = u"template"_s);
    void makeNumberedTemplate(const QString &folder, int number);
    bool copying(const QString &file) const;
    QString remakeDuringCopies(std::stop_token stop, int times, bool removeAtOnce) const;
    void setWineInfTime(qint64 seconds);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void WineTemplateTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("USER", "learner");
    qputenv("HOME", bytes(u"home"_s));
    qunsetenv("WINEPREFIX");
    makeTemplate();
}

void WineTemplateTest::setWineInfTime(qint64 seconds)
{
    const utimbuf times{time_t(seconds), time_t(seconds)};
    QCOMPARE(::utime(bytes(u"wine/wine.inf"_s).constData(), &times), 0);
}

void WineTemplateTest::makeTemplate(const QString &folder)
{
    writeFile(path(u"wine/wine.inf"_s), "[Version]\n");
    writeFile(path(u"wine/x86_64-windows/kernel32.dll"_s), "MZ kernel32");
    setWineInfTime(1676758571);
    const QString t = path(folder) + u'/';
    writeFile(t + u".update-timestamp"_s, "1676758571\r\n");
    writeFile(t + u"template-user"_s, "maker\n");
    writeFile(t + u"template-home"_s, "/maker-home\n");
    writeFile(t + u"wine-inf"_s, bytes(u"wine/wine.inf"_s) + '\n');
    writeFile(t + u"wineserver"_s, "wine-AbCdEf");
    writeFile(t + u"user.reg"_s, "\"Personal\"=\"C:\\\\users\\\\maker\\\\Documents\"\n\"USERNAME\"=\"maker\"\n");
    writeFile(t + u"system.reg"_s, "\"ProfileImagePath\"=\"C:\\\\users\\\\maker\"\n");
    writeFile(t + u"drive_c/users/maker/AppData/Local/note.txt"_s, "own");
    writeFile(t + u"drive_c/windows/win.ini"_s, "[windows]\n");
    QVERIFY(QDir().mkpath(t + u"drive_c/windows/system32"_s));
    QVERIFY(QFile::link(path(u"wine/x86_64-windows/kernel32.dll"_s), t + u"drive_c/windows/system32/kernel32.dll"_s));
    writeFile(path(u"wine/x86_64-windows/ntdll.dll"_s), "MZ ntdll");
    QVERIFY(QFile::link(path(u"wine/x86_64-windows/ntdll.dll"_s), t + u"drive_c/windows/system32/ntdll.dll"_s));
    writeFile(path(u"wine/fonts/tahoma.ttf"_s), "font");
    QVERIFY(QDir().mkpath(t + u"drive_c/windows/Fonts"_s));
    QVERIFY(QFile::link(path(u"wine/fonts/tahoma.ttf"_s), t + u"drive_c/windows/Fonts/tahoma.ttf"_s));
    QVERIFY(::symlink("/maker-home/Desktop", QFile::encodeName(t + u"drive_c/users/maker/Desktop"_s).constData()) == 0);
}

// Template N of those a test makes afresh: many small files, each saying
// which template it is in, the file "drive_c/made-N.txt" that only it has,
// and N of Wine's 32-bit files, so that each is another generation.
void WineTemplateTest::makeNumberedTemplate(const QString &folder, int number)
{
    const QString t = path(folder) + u'/';
    const QByteArray which = "template " + QByteArray::number(number);
    writeFile(t + u"drive_c/made-%1.txt"_s.arg(number), which);
    for (int inf = 0; inf < 4; ++inf) {
        for (int file = 0; file < 40; ++file)
            writeFile(t + u"drive_c/windows/inf%1/file%2.inf"_s.arg(inf).arg(file), which);
    }
    QVERIFY(QDir().mkpath(t + u"drive_c/windows/syswow64"_s));
    for (int file = 0; file < number; ++file) {
        const QString dll = u"wine/i386-windows/wow%1.dll"_s.arg(file);
        writeFile(path(dll), "MZ");
        QVERIFY(QFile::link(path(dll), t + u"drive_c/windows/syswow64/wow%1.dll"_s.arg(file)));
    }
}

void WineTemplateTest::madeForTheLearner_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("registryName");
    QTest::addColumn<QString>("folderName");
    QTest::newRow("ASCII name") << QByteArray("learner") << QByteArray("learner") << u"home/.wine"_s;
    // Wine writes a character beyond ASCII as \x and four hex digits.
    QTest::newRow("Belarusian name") << QByteArray("вучань") << QByteArray("\\x0432\\x0443\\x0447\\x0430\\x043d\\x044c")
                                     << u"home/.wine"_s;
    QTest::newRow("folder named with a trailing /") << QByteArray("learner") << QByteArray("learner")
                                                    << u"home/.wine/"_s;
}

// The learner's folder: the learner's name and home where the template has
// the maker's, Wine's library as the same links, Wine's own files copied,
// nothing of the template's notes or the maker's server, nothing beside.
void WineTemplateTest::madeForTheLearner()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, registryName);
    QFETCH(QString, folderName);
    qputenv("USER", user);
    const QString prefix = path(folderName);
    QDir().mkpath(path(u"home"_s));
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Made);
    const QString userFolder = prefix + u"/drive_c/users/"_s + QFile::decodeName(user);
    QCOMPARE(readAll(userFolder + u"/AppData/Local/note.txt"_s), QByteArray("own"));
    QVERIFY(!QFileInfo::exists(prefix + u"/drive_c/users/maker"_s));
    QCOMPARE(linkTarget(userFolder + u"/Desktop"_s), bytes(u"home"_s) + "/Desktop");
    QCOMPARE(linkTarget(prefix + u"/drive_c/windows/system32/kernel32.dll"_s),
             bytes(u"wine/x86_64-windows/kernel32.dll"_s));
    QCOMPARE(readAll(prefix + u"/user.reg"_s),
             "\"Personal\"=\"C:\\\\users\\\\" + registryName + "\\\\Documents\"\n\"USERNAME\"=\"" + registryName + "\"\n");
    QCOMPARE(readAll(prefix + u"/system.reg"_s), "\"ProfileImagePath\"=\"C:\\\\users\\\\" + registryName + "\"\n");
    QCOMPARE(readAll(prefix + u"/.update-timestamp"_s), QByteArray("1676758571\r\n"));
    for (const QString &note : {u"template-user"_s, u"template-home"_s, u"wine-inf"_s, u"wineserver"_s})
        QVERIFY2(!QFileInfo::exists(prefix + u'/' + note), qPrintable(note));
    QCOMPARE(QDir(path(u"home"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u".wine"_s});
    // The template it came from is noted; Wine ignores the note.
    QVERIFY(QFileInfo(prefix + u"/.ready-folder"_s).isFile());
}

// A Wine prefix that is there is the learner's: what is in it stays, and
// it gets the template's links to Wine's files it lacks (it was made from
// no template, or an older one), once: Wine then brings its settings up to
// date, and after that it is current.
void WineTemplateTest::existingFolderKept()
{
    const QString prefix = path(u"home/.wine"_s);
    writeFile(prefix + u"/.update-timestamp"_s, "1676758571\r\n");
    writeFile(prefix + u"/user.reg"_s, "saved");
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Relinked);
    QCOMPARE(readAll(prefix + u"/user.reg"_s), QByteArray("saved"));
    QVERIFY(!QFileInfo::exists(prefix + u"/system.reg"_s));
    QCOMPARE(linkTarget(prefix + u"/drive_c/windows/system32/kernel32.dll"_s),
             bytes(u"wine/x86_64-windows/kernel32.dll"_s));
    writeFile(prefix + u"/system.reg"_s, "saved");
    QVERIFY(wine::prefixNeedsUpdate(QFile::encodeName(prefix), bytes(u"wine/wine.inf"_s)));
    // Wine's update, at the next start.
    QVERIFY(QFile::remove(prefix + u"/.update-timestamp"_s));
    writeFile(prefix + u"/.update-timestamp"_s, "1676758571\r\n");
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Current);
    QCOMPARE(readAll(prefix + u"/user.reg"_s), QByteArray("saved"));
}

// Wine's 32-bit part installed after the learner's folder was made: the
// template is made afresh with it, for the same wine.inf. At the next start
// the learner's folder gets the 32-bit files' links, what was saved stays,
// and Wine brings its settings up to date; a folder made from the new
// template is current at once.
void WineTemplateTest::thirtyTwoBitPartAddedLater()
{
    const QString prefix = path(u"home/.wine"_s);
    QDir().mkpath(path(u"home"_s));
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Made);
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Current);
    writeFile(prefix + u"/user.reg"_s, "saved");
    writeFile(prefix + u"/drive_c/users/learner/Documents/saved.txt"_s, "kept");
    writeFile(path(u"wine/i386-windows/kernel32.dll"_s), "MZ kernel32 32-bit");
    QVERIFY(QDir().mkpath(path(u"template/drive_c/windows/syswow64"_s)));
    QVERIFY(QFile::link(path(u"wine/i386-windows/kernel32.dll"_s),
                        path(u"template/drive_c/windows/syswow64/kernel32.dll"_s)));

    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Relinked);
    QCOMPARE(linkTarget(prefix + u"/drive_c/windows/syswow64/kernel32.dll"_s),
             bytes(u"wine/i386-windows/kernel32.dll"_s));
    QCOMPARE(readAll(prefix + u"/user.reg"_s), QByteArray("saved"));
    QCOMPARE(readAll(prefix + u"/drive_c/users/learner/Documents/saved.txt"_s), QByteArray("kept"));
    QVERIFY(wine::prefixNeedsUpdate(QFile::encodeName(prefix), bytes(u"wine/wine.inf"_s)));
    QVERIFY(QFile::remove(prefix + u"/.update-timestamp"_s));
    writeFile(prefix + u"/.update-timestamp"_s, "1676758571\r\n");
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Current);
    // Nothing left beside.
    QCOMPARE(QDir(prefix).entryList({u"*.new-*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System), QStringList());

    const QString another = path(u"home/another"_s);
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(another)), wine::TemplateUse::Made);
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(another)), wine::TemplateUse::Current);
}

// A link to a folder that does not exist is left as it is: Wine refuses it.
void WineTemplateTest::linkToNothingKept()
{
    QDir().mkpath(path(u"home"_s));
    const QString prefix = path(u"home/.wine"_s);
    QVERIFY(QFile::link(path(u"home/elsewhere"_s), prefix));
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::NotUsed);
    QCOMPARE(linkTarget(prefix), bytes(u"home/elsewhere"_s));
    QCOMPARE(QDir(path(u"home"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
             QStringList{u".wine"_s});
}

void WineTemplateTest::userPrefix_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("not set: ~/.wine") << QByteArray() << QByteArray("HOME/.wine");
    QTest::newRow("set") << QByteArray("/srv/wine") << QByteArray("/srv/wine");
    QTest::newRow("trailing /") << QByteArray("/srv/wine/") << QByteArray("/srv/wine");
    QTest::newRow("trailing //") << QByteArray("/srv/wine//") << QByteArray("/srv/wine");
    // Wine refuses these: there is no Wine prefix.
    QTest::newRow("empty") << QByteArray("") << QByteArray();
    QTest::newRow("relative") << QByteArray("wine") << QByteArray();
}

// The Wine prefix as Wine takes it from WINEPREFIX.
void WineTemplateTest::userPrefix()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, folder);
    if (!prefix.isNull())
        qputenv("WINEPREFIX", prefix);
    QCOMPARE(wine::userPrefix(), QByteArray(folder).replace("HOME", bytes(u"home"_s)));
}

void WineTemplateTest::unusableTemplate_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<qint64>("wineInfTime");
    QTest::newRow("Wine upgraded since") << QString() << qint64(1700000000);
    QTest::newRow("no template") << u"template"_s << qint64(1676758571);
    QTest::newRow("no note of its maker") << u"template/template-user"_s << qint64(1676758571);
    QTest::newRow("Wine removed") << u"wine/wine.inf"_s << qint64(1676758571);
}

// A template older than the installed Wine, or none, makes nothing.
void WineTemplateTest::unusableTemplate()
{
    QFETCH(QString, missing);
    QFETCH(qint64, wineInfTime);
    setWineInfTime(wineInfTime);
    if (!missing.isEmpty())
        QVERIFY(QFileInfo(path(missing)).isDir() ? QDir(path(missing)).removeRecursively() : QFile::remove(path(missing)));
    const QString prefix = path(u"home/.wine"_s);
    QDir().mkpath(path(u"home"_s));
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::NotUsed);
    QCOMPARE(QDir(path(u"home"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// After a Wine upgrade (a new template, for a newer wine.inf) the learner's
// folder gets the new links to Wine's files, missing ones too; what the
// learner or a program saved stays, links into the home stay, and Wine is
// left to bring the rest up to date.
void WineTemplateTest::relinkedAfterAnUpgrade()
{
    const QString prefix = path(u"home/.wine"_s);
    QDir().mkpath(path(u"home"_s));
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Made);
    writeFile(prefix + u"/drive_c/windows/system32/own.dll"_s, "a program's own");
    writeFile(prefix + u"/system.reg"_s, "saved");
    // The upgrade: a new Wine library folder, wine.inf and template.
    writeFile(path(u"wine/x86_64-windows-9/kernel32.dll"_s), "MZ kernel32 9");
    writeFile(path(u"wine/x86_64-windows-9/user32.dll"_s), "MZ user32 9");
    const QString t = path(u"template/drive_c/windows/system32/"_s);
    QVERIFY(QFile::remove(t + u"kernel32.dll"_s));
    QVERIFY(QFile::link(path(u"wine/x86_64-windows-9/kernel32.dll"_s), t + u"kernel32.dll"_s));
    QVERIFY(QFile::link(path(u"wine/x86_64-windows-9/user32.dll"_s), t + u"user32.dll"_s));
    writeFile(path(u"template/.update-timestamp"_s), "1700000000\r\n");
    setWineInfTime(1700000000);
    QVERIFY(wine::prefixNeedsUpdate(QFile::encodeName(prefix), bytes(u"wine/wine.inf"_s)));

    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Relinked);
    const QString system32 = prefix + u"/drive_c/windows/system32/"_s;
    QCOMPARE(linkTarget(system32 + u"kernel32.dll"_s), bytes(u"wine/x86_64-windows-9/kernel32.dll"_s));
    QCOMPARE(linkTarget(system32 + u"user32.dll"_s), bytes(u"wine/x86_64-windows-9/user32.dll"_s));
    QCOMPARE(readAll(system32 + u"own.dll"_s), QByteArray("a program's own"));
    QCOMPARE(readAll(prefix + u"/system.reg"_s), QByteArray("saved"));
    QCOMPARE(linkTarget(prefix + u"/drive_c/users/learner/Desktop"_s), bytes(u"home"_s) + "/Desktop");
    QCOMPARE(QDir(system32).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{u"kernel32.dll"_s, u"ntdll.dll"_s, u"own.dll"_s, u"user32.dll"_s}));
    // Wine updates the rest (without a display) at the next start.
    QVERIFY(wine::prefixNeedsUpdate(QFile::encodeName(prefix), bytes(u"wine/wine.inf"_s)));
}

// Wine sets up or updates a folder without a registry, or one made for
// another wine.inf; a current one it only loads.
void WineTemplateTest::updateNeeded()
{
    const QByteArray prefix = bytes(u"prefix"_s);
    const QByteArray wineInf = bytes(u"wine/wine.inf"_s);
    QVERIFY(wine::prefixNeedsUpdate(prefix, wineInf));
    writeFile(path(u"prefix/system.reg"_s), "");
    writeFile(path(u"prefix/.update-timestamp"_s), "1600000000\n");
    QVERIFY(wine::prefixNeedsUpdate(prefix, wineInf));
    writeFile(path(u"prefix/.update-timestamp"_s), "1676758571\r\n");
    QVERIFY(!wine::prefixNeedsUpdate(prefix, wineInf));
}

void WineTemplateTest::brokenTemplateRefused_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("learnerHasFolder");
    // Wine's file gone: the link in the template resolves to nothing.
    QTest::newRow("Wine's kernel32.dll gone") << u"wine/x86_64-windows/kernel32.dll"_s << false;
    QTest::newRow("Wine's font gone") << u"wine/fonts/tahoma.ttf"_s << false;
    // The link itself gone from the template.
    QTest::newRow("the template's kernel32.dll link gone") << u"template/drive_c/windows/system32/kernel32.dll"_s
                                                           << false;
    QTest::newRow("the template's ntdll.dll link gone") << u"template/drive_c/windows/system32/ntdll.dll"_s << false;
    // An upgrade to a broken template: the learner's folder is not relinked.
    QTest::newRow("after an upgrade, Wine's ntdll.dll gone") << u"wine/x86_64-windows/ntdll.dll"_s << true;
}

// A template whose Wine files are not all there is never copied nor linked
// from: the learner's Wine sets up its folder itself.
void WineTemplateTest::brokenTemplateRefused()
{
    QFETCH(QString, removed);
    QFETCH(bool, learnerHasFolder);
    const QString prefix = path(u"home/.wine"_s);
    QDir().mkpath(path(u"home"_s));
    if (learnerHasFolder) {
        QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Made);
        writeFile(path(u"template/.update-timestamp"_s), "1700000000\r\n");
        setWineInfTime(1700000000);
    }
    QVERIFY(QFile::remove(path(removed)));
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Refused);
    if (learnerHasFolder) {
        QCOMPARE(readAll(prefix + u"/.update-timestamp"_s), QByteArray("1676758571\r\n"));
        QCOMPARE(QDir(path(u"home"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u".wine"_s});
    } else {
        QCOMPARE(QDir(path(u"home"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
}

// What a start ended in the middle left beside the Wine prefix (a signal,
// the power, no room) is removed by the next; a work folder whose maker
// still runs (its lock held), another user's folder of that name, and an
// older version's that may still be at work are not.
void WineTemplateTest::leftoversRemoved()
{
    const QString home = path(u"home"_s);
    const QStringList removed{u".wine.unfinished-ended"_s, u".wine.unfinished-nolock"_s, u".wine.new-older"_s,
                              u".wine.setup-older"_s};
    const QStringList kept{u".wine.unfinished-working"_s, u".wine.new-recent"_s, u".wine.setup-recent"_s,
                           u".wine.unfinished-link"_s, u".wine-unfinished-other"_s, u"wine.unfinished-other"_s,
                           u".wine.unfinished-file"_s};
    for (const QString &name : removed + kept) {
        if (name.endsWith(u"-link"_s) || name.endsWith(u"-file"_s))
            continue;
        writeFile(home + u'/' + name + u"/wine/system.reg"_s, "half");
        if (name.contains(u".unfinished-"_s) && !name.endsWith(u"-nolock"_s))
            writeFile(home + u'/' + name + u"/lock"_s, "");
    }
    writeFile(home + u"/.wine.unfinished-file"_s, "a file of that name");
    QVERIFY(QFile::link(home + u"/.wine.unfinished-working"_s, home + u"/.wine.unfinished-link"_s));
    for (const QString &name : {u".wine.new-older"_s, u".wine.setup-older"_s}) {
        const utimbuf times{::time(nullptr) - 11 * 60, ::time(nullptr) - 11 * 60};
        QCOMPARE(::utime(QFile::encodeName(home + u'/' + name).constData(), &times), 0);
    }
    // The lock of a start that still works at it.
    const int working = ::open(QFile::encodeName(home + u"/.wine.unfinished-working/lock"_s).constData(), O_RDWR);
    QVERIFY(working >= 0);
    const auto closeWorking = qScopeGuard([working] { ::close(working); });
    QCOMPARE(::flock(working, LOCK_EX | LOCK_NB), 0);

    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), bytes(u"home/.wine"_s)), wine::TemplateUse::Made);
    QStringList left = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList expected = kept + QStringList{u".wine"_s};
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
    QCOMPARE(readAll(home + u"/.wine.unfinished-working/wine/system.reg"_s), QByteArray("half"));
}

void WineTemplateTest::noRoom_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("error");
    // Room for a few of the template's files, not for all.
    QTest::newRow("no room") << QByteArray("size=64k") << ENOSPC;
    QTest::newRow("read-only") << QByteArray("ro") << EROFS;
    QTest::newRow("not the user's") << QByteArray() << EACCES;
}

// A home folder without room for the Wine prefix, or one that may not be
// written: nothing of it is left, and the error tells why. Once there is
// room, the next start makes it.
void WineTemplateTest::noRoom()
{
    QFETCH(QByteArray, options);
    QFETCH(int, error);
    const QString home = path(u"home"_s);
    QDir().mkpath(home);
    // A file of the template's larger than the room.
    writeFile(path(u"template/drive_c/windows/system.ini"_s), QByteArray(256 << 10, ';'));
    QString mounted;
    const auto unmount = qScopeGuard([&mounted] {
        if (!mounted.isEmpty())
            QProcess::execute(u"umount"_s, {mounted});
    });
    if (options.isEmpty()) {
        if (::geteuid() == 0)
            QSKIP("root may write into any folder");
        QVERIFY(QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system for the home folder needs root");
        // This test's own home: every file system name is this test's.
        if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, QString::fromLatin1(options),
                                           u"tmpfs-punctuation-test"_s, home})
            != 0)
            QSKIP("tmpfs cannot be mounted here");
        mounted = home;
    }
    int made = 0;
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), bytes(u"home/.wine"_s), &made), wine::TemplateUse::Failed);
    QCOMPARE(made, error);
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    // Room made.
    if (mounted.isEmpty()) {
        QVERIFY(QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    } else {
        QCOMPARE(QProcess::execute(u"mount"_s, {u"-o"_s, u"remount,rw,size=4m"_s, home}), 0);
    }
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), bytes(u"home/.wine"_s), &made), wine::TemplateUse::Made);
    QCOMPARE(made, 0);
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{u".wine"_s});
}

void WineTemplateTest::othersServerForgotten_data()
{
    QTest::addColumn<bool>("others");
    QTest::newRow("the learner's own server") << false;
    QTest::newRow("another account's server") << true;
}

// A Wine folder copied from another account, and given to the learner
// (chown -R): its note of the other account's server's folder, which Wine
// cannot enter, is removed; the learner's own note stays.
void WineTemplateTest::othersServerForgotten()
{
    QFETCH(bool, others);
    if (others && ::geteuid() != 0)
        QSKIP("a folder of another account's is made by root");
    qputenv("TMPDIR", bytes(u"tmp"_s));
    const auto restore = qScopeGuard([] { qunsetenv("TMPDIR"); });
    QVERIFY(QDir().mkpath(path(u"tmp/wine-AbCdEf"_s)));
    if (others)
        QCOMPARE(::chown(bytes(u"tmp/wine-AbCdEf"_s).constData(), 65534, 65534), 0);
    QVERIFY(QDir().mkpath(path(u"home"_s)));
    const QString prefix = path(u"home/.wine"_s);
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Made);
    writeFile(prefix + u"/wineserver"_s, "wine-AbCdEf");
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), QFile::encodeName(prefix)), wine::TemplateUse::Current);
    QCOMPARE(QFileInfo::exists(prefix + u"/wineserver"_s), !others);
}

// Whether a copy into a work folder beside the learner's folder has made
// the file.
bool WineTemplateTest::copying(const QString &file) const
{
    const QDir home(path(u"home"_s));
    const QStringList work = home.entryList({u".wine.unfinished-*"_s}, QDir::Dirs | QDir::Hidden);
    return std::any_of(work.begin(), work.end(),
                       [&](const QString &folder) { return QFileInfo::exists(home.filePath(folder + u'/' + file)); });
}

// As a copy has made template N's "made-N.txt" in a work folder (waited for
// with a bound), makes the template afresh as make-wine-template does: the
// new one readied in "ready-(N+1)/wine", the old one moved aside into
// "ready-(N+1)/old", the new one moved into its place, the old one removed,
// at once or (as where removing it takes longer than the copy) left to the
// caller; for N below times. Returns what went wrong.
QString WineTemplateTest::remakeDuringCopies(std::stop_token stop, int times, bool removeAtOnce) const
{
    const QDeadlineTimer deadline(remakingTime);
    for (int made = 0; made < times; ++made) {
        while (!copying(u"wine/drive_c/made-%1.txt"_s.arg(made))) {
            if (stop.stop_requested() || deadline.hasExpired())
                return u"no copy of template %1 was seen in a work folder"_s.arg(made);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const QString ready = path(u"ready-%1"_s.arg(made + 1));
        if (::rename(bytes(u"template"_s).constData(), QFile::encodeName(ready + u"/old"_s).constData()) != 0
            || ::rename(QFile::encodeName(ready + u"/wine"_s).constData(), bytes(u"template"_s).constData()) != 0)
            return u"template %1 could not be moved into place: %2"_s.arg(made + 1).arg(qt_error_string(errno));
        if (removeAtOnce && !QDir(ready).removeRecursively())
            return u"the template before %1 could not be removed"_s.arg(made + 1);
        QMutexLocker locker(&remaking.mutex);
        remaking.done = made + 1;
        remaking.remade.wakeAll();
    }
    return {};
}

void WineTemplateTest::remadeDuringCopy_data()
{
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("removeAtOnce");
    QTest::addColumn<bool>("made");
    // The copy goes on in the old one's folders, which are gone: it fails.
    QTest::newRow("made afresh, the old one removed at once") << 1 << true << true;
    // The copy goes on in the old one's folders and reads files of the
    // new one's of the same names: it does not fail.
    QTest::newRow("made afresh, the old one removed after the copy") << 1 << false << true;
    // Once more is all: then Wine sets the folder up itself.
    QTest::newRow("made afresh during the copy and during the next") << 2 << false << false;
}

// The template made afresh while the learner's folder is copied from it
// (the old one moved away, the new one moved in, the old one removed):
// the copy, which may have read some of each without a fault, is done once
// more, from the new one, and the learner's folder is the same as one made
// from the new template alone, its note of the template included. Made
// afresh during that copy too, the template is not used, and nothing is
// left in the home folder.
void WineTemplateTest::remadeDuringCopy()
{
    QFETCH(int, times);
    QFETCH(bool, removeAtOnce);
    QFETCH(bool, made);
    makeNumberedTemplate(u"template"_s, 0);
    for (int number = 1; number <= times; ++number) {
        makeTemplate(u"ready-%1/wine"_s.arg(number));
        makeNumberedTemplate(u"ready-%1/wine"_s.arg(number), number);
    }
    QVERIFY(!QTest::currentTestFailed());
    const QString home = path(u"home"_s);
    QVERIFY(QDir().mkpath(home));

    holdCopies(times);
    const auto letGo = qScopeGuard([] { holdCopies(0); });
    QString failure;
    wine::TemplateUse use = wine::TemplateUse::NotUsed;
    {
        const std::jthread remaker(
            [&](std::stop_token stop) { failure = remakeDuringCopies(stop, times, removeAtOnce); });
        use = wine::readyFromTemplate(bytes(u"template"_s), bytes(u"home/.wine"_s));
    }
    holdCopies(0);
    for (int number = 1; number <= times; ++number)
        QVERIFY(QDir(path(u"ready-%1"_s.arg(number))).removeRecursively());
    QCOMPARE(use, made ? wine::TemplateUse::Made : wine::TemplateUse::NotUsed);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QStringList left =
        QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!made) {
        QCOMPARE(left, QStringList());
        return;
    }
    QCOMPARE(left, QStringList{u".wine"_s});
    QVERIFY(!QFileInfo::exists(path(u"home/.wine/drive_c/made-0.txt"_s)));
    QCOMPARE(wine::readyFromTemplate(bytes(u"template"_s), bytes(u"fresh"_s)), wine::TemplateUse::Made);
    QCOMPARE(tree(path(u"home/.wine"_s)), tree(path(u"fresh"_s)));
}

SUPPORT_GUILESS_TEST_MAIN(WineTemplateTest)

#include "tst_template.moc"
