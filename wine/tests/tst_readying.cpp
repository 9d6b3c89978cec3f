// SPDX-License-Identifier: GPL-3.0-or-later
// The readying of Wine as the layer runs it (the script's text built into
// it), with stand-ins for Wine's loader and server (standins/) that record
// what they are asked and make the Wine prefix as Wine would.
#include "scripts.h"

#include <testcore/testmain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// wine.inf's time as the installed Wine's, and an older one.
constexpr char currentStamp[] = "1676758571";
constexpr char olderStamp[] = "1600000000";

// What lies at the Wine prefix's place before the readying.
enum class Before {
    Nothing,
    Current, // a Wine prefix as new as the installed Wine
    Older, // one made for an older Wine
    LinkToCurrent, // a link to a folder beside, as new as the installed Wine
    LinkToOlder, // a link to a folder beside, made for an older Wine
    LinkToNothing, // a link to a folder that does not exist
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool putPrefix(const QString &path, const char *stamp)
{
    return QDir().mkpath(path) && writeFile(path + u"/system.reg"_s, {})
        && writeFile(path + u"/.update-timestamp"_s, QByteArray(stamp) + "\r\n");
}

// The lines of the log, the set-up folder's random part as "*".
QStringList logLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(u"\\.unfinished-[A-Za-z0-9]{6}/"_s), u".unfinished-*/"_s);
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class ReadyingScriptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readied_data();
    void readied();
    void twoAtOnce_data();
    void twoAtOnce();
    void startDuringReadying_data();
    void startDuringReadying();
    void startAlone_data();
    void startAlone();
    void startEndedDuringSetUp();

private:
    // The readying started in the root folder, WINEPREFIX set to prefix
    // (unset where it is null), with a display.
    std::unique_ptr<QProcess> start(const QString &prefix);
    QProcessEnvironment environmentFor(const QString &prefix) const;
    // Waits at most 30 s for the readying to end, and checks that it ended
    // well and said nothing.
    void finish(QProcess &readying);
    // The start of drill.exe (setup-without-display.sh) in the Wine prefix
    // "wine", as the readying's environment; in a process group of its own
    // where alone.
    void startProgram(QProcess &program, const QProcessEnvironment &environment, bool alone = false);
    bool prepare(Before before);
    QStringList entries() const;

    std::unique_ptr<QTemporaryDir> root;
};

void ReadyingScriptTest::init()
{
    // A name with spaces, as a home folder may have: every path the
    // readying moves and removes has them.
    root = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/readying with spaces-XXXXXX"_s);
    QVERIFY(root->isValid());
    QVERIFY(QDir(root->path()).mkdir(u"home"_s));
}

void ReadyingScriptTest::cleanup()
{
    root.reset();
}

QProcessEnvironment ReadyingScriptTest::environmentFor(const QString &prefix) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, root->filePath(u"home"_s));
    environment.insert(u"DISPLAY"_s, u":97"_s);
    environment.insert(u"STANDIN_ROOT"_s, root->path());
    environment.insert(u"STANDIN_LOG"_s, root->filePath(u"log"_s));
    environment.insert(u"STANDIN_STAMP"_s, QString::fromLatin1(currentStamp));
    if (prefix.isNull())
        environment.remove(u"WINEPREFIX"_s);
    else
        environment.insert(u"WINEPREFIX"_s, prefix);
    return environment;
}

std::unique_ptr<QProcess> ReadyingScriptTest::start(const QString &prefix)
{
    auto readying = std::make_unique<QProcess>();
    readying->setProcessEnvironment(environmentFor(prefix));
    readying->setWorkingDirectory(root->path());
    readying->setProcessChannelMode(QProcess::MergedChannels);
    const QString standins = QStringLiteral(WINE_STANDINS);
    readying->start(u"/bin/sh"_s,
                    {u"-c"_s, QString::fromUtf8(wine::readyingScript), u"sh"_s, standins + u"/wine"_s,
                     standins + u"/wineserver"_s, u"0"_s, QString::fromLatin1(currentStamp)});
    return readying;
}

void ReadyingScriptTest::finish(QProcess &readying)
{
    QVERIFY2(readying.waitForStarted(10000), qPrintable(readying.errorString()));
    QVERIFY2(readying.waitForFinished(30000), "the readying did not end within 30 s");
    const QByteArray said = readying.readAll();
    QCOMPARE(readying.exitStatus(), QProcess::NormalExit);
    QVERIFY2(readying.exitCode() == 0, said.constData());
    QVERIFY2(said.isEmpty(), said.constData());
}

bool ReadyingScriptTest::prepare(Before before)
{
    const QString wine = root->filePath(u"wine"_s);
    const QString beside = root->filePath(u"elsewhere"_s);
    switch (before) {
    case Before::Nothing:
        return true;
    case Before::Current:
        return putPrefix(wine, currentStamp);
    case Before::Older:
        return putPrefix(wine, olderStamp);
    case Before::LinkToCurrent:
        return putPrefix(beside, currentStamp) && QFile::link(beside, wine);
    case Before::LinkToOlder:
        return putPrefix(beside, olderStamp) && QFile::link(beside, wine);
    case Before::LinkToNothing:
        return QFile::link(beside, wine);
    }
    return false;
}

// The root folder's entries, and those of the home folder.
QStringList ReadyingScriptTest::entries() const
{
    const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QStringList all = QDir(root->path()).entryList(filter, QDir::Name);
    for (const QString &name : QDir(root->filePath(u"home"_s)).entryList(filter, QDir::Name))
        all << u"home/"_s + name;
    all.removeOne(u"log"_s);
    return all;
}

void ReadyingScriptTest::readied_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<Before>("before");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("entries");

    const auto setUp = [](const QString &place, const QString &given) {
        return QStringList{u"wine [%1.unfinished-*/wine] no-display wineboot --init"_s.arg(place),
                           u"wineserver [%1.unfinished-*/wine] -w"_s.arg(place), u"wineserver [%1] -p0"_s.arg(given),
                           u"wine [%1] display cmd /c exit 0"_s.arg(given)};
    };
    const auto update = [](const QString &given) {
        return QStringList{u"wine [%1] no-display wineboot --update"_s.arg(given), u"wineserver [%1] -k"_s.arg(given),
                           u"wineserver [%1] -w"_s.arg(given), u"wineserver [%1] -p0"_s.arg(given),
                           u"wine [%1] display cmd /c exit 0"_s.arg(given)};
    };
    const auto serverStarted = [](const QString &given) {
        return QStringList{u"wineserver [%1] -p0"_s.arg(given), u"wine [%1] display cmd /c exit 0"_s.arg(given)};
    };
    const QString wine = u"%1/wine"_s;
    const QStringList home{u"home"_s};
    const QStringList made{u"home"_s, u"wine"_s};
    const QStringList linked{u"elsewhere"_s, u"home"_s, u"wine"_s};

    QTest::newRow("set up") << wine << Before::Nothing << setUp(u"wine"_s, u"wine"_s) << made;
    QTest::newRow("set up, trailing /") << wine + u'/' << Before::Nothing << setUp(u"wine"_s, u"wine/"_s) << made;
    QTest::newRow("set up, trailing //") << wine + u"//"_s << Before::Nothing << setUp(u"wine"_s, u"wine//"_s)
                                         << made;
    QTest::newRow("WINEPREFIX not set: ~/.wine")
        << QString() << Before::Nothing << setUp(u"home/.wine"_s, QString()) << QStringList{u"home"_s, u"home/.wine"_s};
    QTest::newRow("WINEPREFIX empty") << u""_s << Before::Nothing << QStringList() << home;
    QTest::newRow("WINEPREFIX relative") << u"wine"_s << Before::Nothing << QStringList() << home;
    QTest::newRow("current") << wine << Before::Current << serverStarted(u"wine"_s) << made;
    QTest::newRow("older: updated") << wine << Before::Older << update(u"wine"_s) << made;
    QTest::newRow("older, trailing /: updated") << wine + u'/' << Before::Older << update(u"wine/"_s) << made;
    QTest::newRow("link to current") << wine << Before::LinkToCurrent << serverStarted(u"wine"_s) << linked;
    QTest::newRow("link to current, trailing /")
        << wine + u'/' << Before::LinkToCurrent << serverStarted(u"wine/"_s) << linked;
    QTest::newRow("link to older: updated") << wine << Before::LinkToOlder << update(u"wine"_s) << linked;
    QTest::newRow("link to nothing") << wine << Before::LinkToNothing << QStringList() << QStringList{u"home"_s, u"wine"_s};
    QTest::newRow("link to nothing, trailing /")
        << wine + u'/' << Before::LinkToNothing << QStringList() << QStringList{u"home"_s, u"wine"_s};
}

// What the readying asked of Wine, and what it left: the Wine prefix made or
// updated, a link kept as it was, nothing beside.
void ReadyingScriptTest::readied()
{
    QFETCH(QString, prefix);
    QFETCH(Before, before);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, entries);
    QVERIFY(prepare(before));
    const bool link = QFileInfo(root->filePath(u"wine"_s)).isSymLink();
    const std::unique_ptr<QProcess> readying = start(prefix.contains(u'%') ? prefix.arg(root->path()) : prefix);
    finish(*readying);
    QCOMPARE(logLines(root->filePath(u"log"_s)), calls);
    QCOMPARE(this->entries(), entries);
    const QString made = before == Before::Nothing && prefix.isNull() ? root->filePath(u"home/.wine"_s)
                                                                       : root->filePath(u"wine"_s);
    QCOMPARE(QFileInfo(made).isSymLink(), link);
    if (!calls.isEmpty()) {
        QVERIFY(QFileInfo(made + u"/system.reg"_s).isFile());
        QFile stamp(made + u"/.update-timestamp"_s);
        QVERIFY(stamp.open(QIODevice::ReadOnly));
        QCOMPARE(stamp.readAll(), QByteArray(currentStamp) + "\r\n");
    }
}

void ReadyingScriptTest::twoAtOnce_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("readied");
    const QString setUp = u"wine [wine.unfinished-*/wine] no-display wineboot --init"_s;
    QTest::newRow("set up") << Before::Nothing << u"wine"_s << setUp;
    QTest::newRow("set up, the second named with a trailing /") << Before::Nothing << u"wine/"_s << setUp;
    QTest::newRow("updated") << Before::Older << u"wine"_s << u"wine [wine] no-display wineboot --update"_s;
}

// Two programs open at once, each readying: the Wine prefix is set up or
// updated once, and each then starts the server and Wine's services; no
// lock or set-up is left beside.
void ReadyingScriptTest::twoAtOnce()
{
    QFETCH(Before, before);
    QFETCH(QString, secondName);
    QFETCH(QString, readied);
    QVERIFY(prepare(before));
    const QString prefix = root->filePath(u"wine"_s);
    const std::unique_ptr<QProcess> first = start(prefix);
    const std::unique_ptr<QProcess> second = start(root->filePath(secondName));
    finish(*first);
    finish(*second);
    const QStringList calls = logLines(root->filePath(u"log"_s));
    QCOMPARE(calls.filter(u"wineboot"_s), QStringList{readied});
    QCOMPARE(calls.filter(u"cmd /c exit 0"_s).size(), 2);
    QCOMPARE(calls.filter(u"-p0"_s).size(), 2);
    QCOMPARE(entries(), (QStringList{u"home"_s, u"wine"_s}));
    QVERIFY(QFileInfo(prefix + u"/system.reg"_s).isFile());
}

void ReadyingScriptTest::startDuringReadying_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("readied");
    QTest::newRow("set up") << Before::Nothing << u"wine [wine.unfinished-*/wine] no-display wineboot --init"_s;
    QTest::newRow("updated") << Before::Older << u"wine [wine] no-display wineboot --update"_s;
}

// A pick while the readying sets up or updates the Wine prefix without a
// display: the start (setup-without-display.sh) waits for the readying,
// whose server has ended by then, and sets up nothing itself; the program
// starts with the display.
void ReadyingScriptTest::startDuringReadying()
{
    QFETCH(Before, before);
    QFETCH(QString, readied);
    QVERIFY(prepare(before));
    const QString prefix = root->filePath(u"wine"_s);
    const QString log = root->filePath(u"log"_s);
    const std::unique_ptr<QProcess> readying = start(prefix);
    QVERIFY2(QTest::qWaitFor([&] { return !logLines(log).filter(u"wineboot"_s).isEmpty(); }, 10000),
             "the readying did not begin its set-up");
    QProcess program;
    startProgram(program, readying->processEnvironment());
    finish(*readying);
    finish(program);
    const QStringList calls = logLines(log);
    QCOMPARE(calls.filter(u"wineboot"_s), QStringList{readied});
    const QString programCall = u"wine [wine] display drill.exe"_s;
    QCOMPARE(calls.filter(u"drill.exe"_s), QStringList{programCall});
    // After the readying's server without a display has ended.
    const qsizetype ended = calls.indexOf(before == Before::Nothing ? u"wineserver [wine.unfinished-*/wine] -w"_s
                                                                     : u"wineserver [wine] -w"_s);
    QVERIFY2(ended >= 0 && ended < calls.indexOf(programCall), qPrintable(calls.join(u'\n')));
    QCOMPARE(entries(), (QStringList{u"home"_s, u"wine"_s}));
}

void ReadyingScriptTest::startProgram(QProcess &program, const QProcessEnvironment &environment, bool alone)
{
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root->path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    if (alone)
        program.setChildProcessModifier([] { ::setpgid(0, 0); });
    const QString standins = QStringLiteral(WINE_STANDINS);
    program.start(u"/bin/sh"_s,
                  {u"-c"_s, QString::fromUtf8(wine::setUpWithoutDisplayScript), u"sh"_s, standins + u"/wine"_s,
                   standins + u"/wineserver"_s, root->filePath(u"wine"_s), QString::fromLatin1(currentStamp),
                   standins + u"/wine"_s, u"drill.exe"_s});
}

void ReadyingScriptTest::startAlone_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("set up beside")
        << Before::Nothing
        << QStringList{u"wine [wine.unfinished-*/wine] no-display wineboot --init"_s,
                       u"wineserver [wine.unfinished-*/wine] -w"_s, u"wine [wine] display drill.exe"_s};
    QTest::newRow("updated") << Before::Older
                             << QStringList{u"wine [wine] no-display wineboot --update"_s, u"wineserver [wine] -k"_s,
                                            u"wineserver [wine] -w"_s, u"wine [wine] display drill.exe"_s};
}

// A pick with no readying at work (the launcher's readying never ran, or
// ended): a missing Wine prefix is set up without a display beside its
// place and moved in whole; an older one is updated without a display.
void ReadyingScriptTest::startAlone()
{
    QFETCH(Before, before);
    QFETCH(QStringList, calls);
    QVERIFY(prepare(before));
    QProcess program;
    startProgram(program, environmentFor(root->filePath(u"wine"_s)));
    finish(program);
    QCOMPARE(logLines(root->filePath(u"log"_s)), calls);
    QCOMPARE(entries(), (QStringList{u"home"_s, u"wine"_s}));
    QVERIFY(QFileInfo(root->filePath(u"wine/system.reg"_s)).isFile());
}

// The start ended, with the Wine that sets up the prefix, part way through
// the set-up (a logout, the power): nothing half made is at the prefix's
// place, only the work folder beside it, which the next start removes
// (removeUnfinished), and the empty file of the lock; the next start sets
// the prefix up whole.
void ReadyingScriptTest::startEndedDuringSetUp()
{
    const QString log = root->filePath(u"log"_s);
    const QProcessEnvironment environment = environmentFor(root->filePath(u"wine"_s));
    QProcess program;
    startProgram(program, environment, true);
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    const pid_t group = pid_t(program.processId());
    // Once Wine has made the folder it sets up.
    const auto setUpBegun = [&] {
        if (logLines(log).filter(u"wineboot"_s).isEmpty())
            return false;
        const QDir folder(root->path());
        for (const QString &name : folder.entryList({u"wine*"_s}, QDir::Dirs | QDir::Hidden)) {
            if (folder.exists(name == u"wine"_s ? name : name + u"/wine"_s))
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(setUpBegun, 10000), "the start did not begin the set-up");
    QCOMPARE(::kill(-group, SIGKILL), 0);
    QVERIFY2(QTest::qWaitFor([&] { return ::kill(-group, 0) != 0; }, 10000), "the set-up did not end");
    QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(10000));
    const QStringList left = entries();
    QVERIFY2(left.size() == 3 && left.at(0) == u"home"_s && left.at(1) == u"wine.lock"_s
                 && left.at(2).startsWith(u"wine.unfinished-"_s),
             qPrintable(left.join(u", "_s)));

    QProcess next;
    startProgram(next, environment);
    finish(next);
    QVERIFY(QFileInfo(root->filePath(u"wine/system.reg"_s)).isFile());
    QCOMPARE(logLines(log).filter(u"drill.exe"_s), QStringList{u"wine [wine] display drill.exe"_s});
}

SUPPORT_GUILESS_TEST_MAIN(ReadyingScriptTest)
#include "tst_readying.moc"
