// SPDX-License-Identifier: GPL-3.0-or-later
#include <process/keptoutput.h>
#include <process/programfile.h>
#include <wine/prefix.h>
#include <wine/winexec.h>
#include <fixtures/childprocess.h>

#include <fixtures/programs.h>
#include <testcore/testmain.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The files a test puts at a program's name.
enum class Made {
    LinuxProgram, // an ELF program with its run bit
    LinuxNoRunBit,
    WindowsProgram, // "MZ" with a PE header, run bit set
    WindowsNoRunBit,
    Folder,
    TextRunBit, // a text file with its run bit and no "#!" line
    TextNoRunBit,
    Script, // "#!" and its run bit
    TwoByteMz, // just "MZ"
    MzWithoutPe, // a whole DOS header whose PE offset points past the end
    MzWithoutPeRunBit, // a damaged copy of a Windows program, run bit set
    EmptyRunBit,
    ForeignLinuxProgram, // an ELF program for another processor, run bit set
};

using fixtures::windowsHeaders;
using fixtures::writeFile;

QByteArray ownProgram()
{
    QFile self(QCoreApplication::applicationFilePath());
    return self.open(QIODevice::ReadOnly) ? self.readAll() : QByteArray();
}

// This program's bytes with the ELF header naming another machine (ARM).
QByteArray foreignProgram()
{
    QByteArray bytes = ownProgram();
    if (bytes.size() > 20) {
        bytes[18] = char(0x28);
        bytes[19] = 0;
    }
    return bytes;
}

bool make(const QByteArray &path, Made made)
{
    switch (made) {
    case Made::LinuxProgram:
        return writeFile(path, ownProgram(), 0755);
    case Made::LinuxNoRunBit:
        return writeFile(path, ownProgram(), 0644);
    case Made::WindowsProgram:
        return writeFile(path, windowsHeaders(), 0755);
    case Made::WindowsNoRunBit:
        return writeFile(path, windowsHeaders(), 0644);
    case Made::Folder:
        return ::mkdir(path.constData(), 0755) == 0;
    case Made::TextRunBit:
        return writeFile(path, "a plain text\n", 0755);
    case Made::TextNoRunBit:
        return writeFile(path, "a plain text\n", 0644);
    case Made::Script:
        return writeFile(path, "#!/bin/sh\n", 0755);
    case Made::TwoByteMz:
        return writeFile(path, "MZ", 0644);
    case Made::MzWithoutPe:
        return writeFile(path, windowsHeaders(0x1000).left(0x40), 0644);
    case Made::MzWithoutPeRunBit:
        return writeFile(path, windowsHeaders(0x1000).left(0x40), 0755);
    case Made::EmptyRunBit:
        return writeFile(path, QByteArray(), 0755);
    case Made::ForeignLinuxProgram:
        return writeFile(path, foreignProgram(), 0755);
    }
    return false;
}

struct Placed
{
    QByteArray folder;
    Made made;
};

// A stand-in program for the starts: records, into the file named by
// $WINEXEC_RECORD, the name it was given, its working folder, its arguments
// (one a line) and $WINEPREFIX, then "end". Only the shell's own commands:
// PATH holds nothing else.
QByteArray recorder(const QByteArray &name)
{
    return "#!/bin/sh\n{ echo " + name
        + "; pwd; for a in \"$@\"; do echo \"$a\"; done; echo \"$WINEPREFIX\"; echo end; } >\"$WINEXEC_RECORD\"\n";
}

// Removes a folder with all in it by the bytes of the names, which
// QTemporaryDir, going by QString, cannot do for names that are not UTF-8.
bool removeTree(const QByteArray &path)
{
    const auto removeOne = [](const char *name, const struct stat *, int, FTW *) { return ::remove(name); };
    return ::nftw(path.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Made)
Q_DECLARE_METATYPE(Placed)
Q_DECLARE_METATYPE(process::ProgramKind)
Q_DECLARE_METATYPE(wine::StartResult::Outcome)

// Which files count as a program, where a bare program name is found (the
// program's own folder first, then the absolute folders of the search path,
// never the working folder), and how a found program is started.
class WinExecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void programKind_data();
    void programKind();
    void findProgram_data();
    void findProgram();
    void programFolder();
    void start_data();
    void start();
    void thirtyTwoBitWindowsProgram_data();
    void thirtyTwoBitWindowsProgram();
    void windowsProgramBehindLink();
    void waitsForTheReadying();
    void wineOutputKept_data();
    void wineOutputKept();
    void prefixUpdatedWhenStale_data();
    void prefixUpdatedWhenStale();

private:
    QByteArray base;
    QByteArray startFolder;
    QByteArray startPath;
    std::unique_ptr<QTemporaryDir> root;
};

void WinExecTest::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    base = QFile::encodeName(root->path()) + '/';
    startFolder = QFile::encodeName(QDir::currentPath());
    startPath = qgetenv("PATH");
}

void WinExecTest::cleanup()
{
    QVERIFY(::chdir(startFolder.constData()) == 0);
    qputenv("PATH", startPath);
    qunsetenv("WINEXEC_RECORD");
    qunsetenv("WINEPREFIX");
    QVERIFY(removeTree(QFile::encodeName(root->path())));
    root.reset();
}

void WinExecTest::programKind_data()
{
    QTest::addColumn<Made>("made");
    QTest::addColumn<process::ProgramKind>("kind");
    QTest::newRow("Linux program") << Made::LinuxProgram << process::ProgramKind::Native;
    QTest::newRow("Linux program without its run bit") << Made::LinuxNoRunBit << process::ProgramKind::None;
    QTest::newRow("Windows program") << Made::WindowsProgram << process::ProgramKind::Windows;
    QTest::newRow("Windows program without its run bit") << Made::WindowsNoRunBit << process::ProgramKind::Windows;
    QTest::newRow("folder") << Made::Folder << process::ProgramKind::None;
    // Only what the system itself runs counts as a Linux program.
    QTest::newRow("script") << Made::Script << process::ProgramKind::Native;
    QTest::newRow("text with its run bit") << Made::TextRunBit << process::ProgramKind::None;
    QTest::newRow("text without its run bit") << Made::TextNoRunBit << process::ProgramKind::None;
    QTest::newRow("two-byte MZ") << Made::TwoByteMz << process::ProgramKind::None;
    QTest::newRow("MZ without a PE header") << Made::MzWithoutPe << process::ProgramKind::None;
    QTest::newRow("MZ without a PE header, run bit set") << Made::MzWithoutPeRunBit << process::ProgramKind::None;
    QTest::newRow("empty file with its run bit") << Made::EmptyRunBit << process::ProgramKind::None;
    // The system judges the processor when it starts it.
    QTest::newRow("ELF for another processor") << Made::ForeignLinuxProgram << process::ProgramKind::Native;
}

void WinExecTest::programKind()
{
    QFETCH(Made, made);
    QFETCH(process::ProgramKind, kind);
    const QByteArray path = base + "drill.exe";
    QVERIFY(make(path, made));
    QCOMPARE(process::programKind(path), kind);
    QCOMPARE(process::programKind(base + "missing.exe"), process::ProgramKind::None);
}

void WinExecTest::findProgram_data()
{
    // Each row: the program's own folder, the files placed as "drill.exe"
    // (folder and what), the search path, and the folder the program must
    // be found in ("" for none) with what it is taken for. Folder names are
    // bytes: "work" is the working folder.
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<QList<Placed>>("placed");
    QTest::addColumn<QByteArray>("searchPath");
    QTest::addColumn<QByteArray>("found");
    QTest::addColumn<process::ProgramKind>("kind");
    const auto elf = Made::LinuxProgram;
    const auto native = process::ProgramKind::Native;
    const auto none = process::ProgramKind::None;
    QTest::newRow("own folder before the path")
        << QByteArray("own") << QList<Placed>{{"own", elf}, {"first", elf}} << QByteArray("first")
        << QByteArray("own") << native;
    QTest::newRow("path in its order")
        << QByteArray("own") << QList<Placed>{{"first", elf}, {"second", elf}} << QByteArray("first:second")
        << QByteArray("first") << native;
    QTest::newRow("later path folder")
        << QByteArray("own") << QList<Placed>{{"second", elf}} << QByteArray("first:second")
        << QByteArray("second") << native;
    QTest::newRow("working folder never")
        << QByteArray("own") << QList<Placed>{{"work", elf}} << QByteArray("first") << QByteArray() << none;
    QTest::newRow("empty path entry is not the working folder")
        << QByteArray("own") << QList<Placed>{{"work", elf}} << QByteArray(":first:") << QByteArray() << none;
    QTest::newRow("dot entry is not the working folder")
        << QByteArray("own") << QList<Placed>{{"work", elf}} << QByteArray(".:first") << QByteArray() << none;
    QTest::newRow("relative entry skipped")
        << QByteArray("own") << QList<Placed>{{"work", elf}} << QByteArray("work:first") << QByteArray() << none;
    QTest::newRow("text without run bit skipped")
        << QByteArray("own") << QList<Placed>{{"first", Made::TextNoRunBit}, {"second", elf}}
        << QByteArray("first:second") << QByteArray("second") << native;
    QTest::newRow("folder of that name skipped")
        << QByteArray("own") << QList<Placed>{{"first", Made::Folder}, {"second", elf}}
        << QByteArray("first:second") << QByteArray("second") << native;
    QTest::newRow("Linux program without run bit skipped")
        << QByteArray("own") << QList<Placed>{{"own", Made::LinuxNoRunBit}, {"first", elf}}
        << QByteArray("first") << QByteArray("first") << native;
    QTest::newRow("damaged copy with its run bit skipped")
        << QByteArray("own") << QList<Placed>{{"own", Made::MzWithoutPeRunBit}, {"first", Made::EmptyRunBit},
                                              {"second", Made::WindowsNoRunBit}}
        << QByteArray("first:second") << QByteArray("second") << process::ProgramKind::Windows;
    QTest::newRow("text with its run bit skipped")
        << QByteArray("own") << QList<Placed>{{"first", Made::TextRunBit}, {"second", Made::Script}}
        << QByteArray("first:second") << QByteArray("second") << native;
    QTest::newRow("two-byte MZ skipped")
        << QByteArray("own") << QList<Placed>{{"first", Made::TwoByteMz}, {"second", Made::WindowsNoRunBit}}
        << QByteArray("first:second") << QByteArray("second") << process::ProgramKind::Windows;
    QTest::newRow("Windows program without run bit in the own folder")
        << QByteArray("own") << QList<Placed>{{"own", Made::WindowsNoRunBit}, {"first", elf}}
        << QByteArray("first") << QByteArray("own") << process::ProgramKind::Windows;
    QTest::newRow("nowhere")
        << QByteArray("own") << QList<Placed>{} << QByteArray("first:second") << QByteArray() << none;
    // Folder names in Latin-1 and other bytes that are not UTF-8.
    QTest::newRow("own folder not UTF-8")
        << QByteArray("sch\xf6ol") << QList<Placed>{{"sch\xf6ol", elf}, {"first", elf}} << QByteArray("first")
        << QByteArray("sch\xf6ol") << native;
    QTest::newRow("path folder not UTF-8")
        << QByteArray("own") << QList<Placed>{{"\xff\xfe", Made::WindowsNoRunBit}}
        << QByteArray("first:\xff\xfe") << QByteArray("\xff\xfe") << process::ProgramKind::Windows;
}

void WinExecTest::findProgram()
{
    QFETCH(QByteArray, own);
    QFETCH(QList<Placed>, placed);
    QFETCH(QByteArray, searchPath);
    QFETCH(QByteArray, found);
    QFETCH(process::ProgramKind, kind);
    for (const QByteArray &folder : {own, QByteArray("first"), QByteArray("second"), QByteArray("work")})
        QVERIFY(::mkdir((base + folder).constData(), 0755) == 0);
    for (const Placed &place : std::as_const(placed)) {
        if (place.folder != own && place.folder != "first" && place.folder != "second" && place.folder != "work")
            QVERIFY(::mkdir((base + place.folder).constData(), 0755) == 0);
        QVERIFY(make(base + place.folder + "/drill.exe", place.made));
    }
    QVERIFY(::chdir((base + "work").constData()) == 0);

    QList<QByteArray> absolute;
    for (const QByteArray &entry : searchPath.split(':'))
        absolute << (entry.isEmpty() || entry == "." || entry == "work" ? entry : base + entry);

    const process::FoundProgram result = process::findProgram("drill.exe", base + own, absolute.join(':'));
    QCOMPARE(result.path, found.isEmpty() ? QByteArray() : base + found + "/drill.exe");
    QCOMPARE(result.kind, kind);
}

// The running program's folder as the system names it.
void WinExecTest::programFolder()
{
    QCOMPARE(process::programFolder(), QFile::encodeName(QCoreApplication::applicationDirPath()));
}

void WinExecTest::start_data()
{
    // Each row: what is placed as "drill.exe" (its bytes and whether it has
    // its run bit) and as "wine" in the one folder on PATH, the outcome, and
    // the errno of a refused start; a started program records who ran, the
    // folder it ran in, and the arguments ("" when nothing ran).
    QTest::addColumn<QByteArray>("drill");
    QTest::addColumn<bool>("runBit");
    QTest::addColumn<QByteArray>("wine");
    QTest::addColumn<wine::StartResult::Outcome>("outcome");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("ran");
    const QByteArray windows = windowsHeaders();
    const QByteArray foreign = foreignProgram();
    QTest::newRow("nothing there")
        << QByteArray() << false << QByteArray() << wine::StartResult::NotFound << 0 << QByteArray();
    QTest::newRow("Linux program")
        << recorder("drill") << true << QByteArray() << wine::StartResult::Started << 0 << QByteArray("drill");
    QTest::newRow("Windows program without Wine")
        << windows << false << QByteArray() << wine::StartResult::NeedsWine << 0 << QByteArray();
    QTest::newRow("Windows program through Wine")
        << windows << false << recorder("wine") << wine::StartResult::Started << 0 << QByteArray("wine");
    // Through Wine even where the system might start it by itself.
    QTest::newRow("Windows program with its run bit through Wine")
        << windows << true << recorder("wine") << wine::StartResult::Started << 0 << QByteArray("wine");
    QTest::newRow("Wine that the system refuses")
        << windows << false << foreign << wine::StartResult::Refused << ENOEXEC << QByteArray();
    QTest::newRow("Linux program the system refuses")
        << foreign << true << recorder("wine") << wine::StartResult::Refused << ENOEXEC << QByteArray();
}

// WinExec in a working folder, with the search path holding one folder of
// stand-ins.
void WinExecTest::start()
{
    QFETCH(QByteArray, drill);
    QFETCH(bool, runBit);
    QFETCH(QByteArray, wine);
    QFETCH(wine::StartResult::Outcome, outcome);
    QFETCH(int, error);
    QFETCH(QByteArray, ran);
    const QByteArray bin = base + "bin", work = base + "work", record = base + "record";
    QVERIFY(::mkdir(bin.constData(), 0755) == 0 && ::mkdir(work.constData(), 0755) == 0);
    if (!drill.isEmpty())
        QVERIFY(writeFile(bin + "/drill.exe", drill, runBit ? 0755 : 0644));
    if (!wine.isEmpty())
        QVERIFY(writeFile(bin + "/wine", wine, 0755));
    qputenv("PATH", bin);
    qputenv("WINEXEC_RECORD", record);
    qputenv("WINEPREFIX", base + "prefix");
    QVERIFY(::chdir(work.constData()) == 0);

    // A Wine installation without loaders: "wine" on PATH runs every Windows
    // program.
    const wine::StartResult result = wine::WinExec("drill.exe", wine::SW_HIDE, base + "no-wine-installation");
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.error, error);
    // A refused start names the call the system refused.
    QCOMPARE(QByteArray(result.failedCall), error != 0 ? QByteArray("execve") : QByteArray());
    QCOMPARE(result.pid != 0, result.started());
    QCOMPARE(result.throughWine, ran == "wine");
    // The started program is a child of this process, left for the caller
    // to collect.
    if (result.started())
        COLLECT_CHILD(result.pid);
    if (ran.isEmpty()) {
        QTest::qWait(200);
        QVERIFY(!QFile::exists(QFile::decodeName(record)));
        return;
    }
    const auto recorded = [&record] {
        QFile file(QFile::decodeName(record));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(recorded().endsWith("end\n"), 10000);
    const QList<QByteArray> lines = recorded().split('\n');
    // Wine gets the Windows program's full path and nothing else; the
    // working folder and the environment are the caller's.
    const QList<QByteArray> arguments = ran == "wine" ? QList<QByteArray>{bin + "/drill.exe"} : QList<QByteArray>{};
    QCOMPARE(lines, QList<QByteArray>{ran} << work << arguments << base + "prefix" << "end" << QByteArray());
}

// Which Wine runs a Windows program, given the loaders in Wine's folder
// (Debian's layout: wine, the 32-bit one, and wine64 side by side). A 64-bit
// program goes to the 64-bit loader itself, which works with or without the
// 32-bit part and whether or not the kernel runs 32-bit programs. A 32-bit
// program needs Wine's 32-bit part, a package of its own in Debian, and a
// kernel that runs it: without either Wine takes the program and fails only
// after the caller has gone on, so the start is refused beforehand. Wine's
// folder is given, so every row runs whatever this machine has installed.
void WinExecTest::thirtyTwoBitWindowsProgram_data()
{
    // Each row: the 32-bit loader in Wine's installation folder (none, one that runs, one
    // the kernel refuses), whether the 64-bit one is there, the program's
    // machine, whether the 32-bit part counts as missing, the outcome of a
    // start, and what ran: "wine" from PATH or the folder's "wine64".
    QTest::addColumn<QByteArray>("wine32");
    QTest::addColumn<bool>("wine64");
    QTest::addColumn<quint16>("machine");
    QTest::addColumn<bool>("lacking");
    QTest::addColumn<wine::StartResult::Outcome>("outcome");
    QTest::addColumn<QByteArray>("ran");
    const quint16 x86 = 0x14C, x64 = 0x8664;
    const QByteArray none, runs("#!/bin/sh\n"), refused = foreignProgram();
    QTest::newRow("64-bit part only, 32-bit program")
        << none << true << x86 << true << wine::StartResult::NeedsWine32 << QByteArray();
    QTest::newRow("64-bit part only, 64-bit program")
        << none << true << x64 << true << wine::StartResult::Started << QByteArray("wine64");
    QTest::newRow("both parts, 32-bit program")
        << runs << true << x86 << false << wine::StartResult::Started << QByteArray("wine");
    QTest::newRow("both parts, 64-bit program")
        << runs << true << x64 << false << wine::StartResult::Started << QByteArray("wine64");
    QTest::newRow("kernel without 32-bit support, 32-bit program")
        << refused << true << x86 << false << wine::StartResult::No32BitSupport << QByteArray();
    QTest::newRow("kernel without 32-bit support, 64-bit program")
        << refused << true << x64 << false << wine::StartResult::Started << QByteArray("wine64");
    QTest::newRow("32-bit part only") << runs << false << x86 << false << wine::StartResult::Started << QByteArray("wine");
    // Not Debian's layout: no telling, so Wine is left to try.
    QTest::newRow("neither loader there, 32-bit program")
        << none << false << x86 << false << wine::StartResult::Started << QByteArray("wine");
    QTest::newRow("neither loader there, 64-bit program")
        << none << false << x64 << false << wine::StartResult::Started << QByteArray("wine");
}

void WinExecTest::thirtyTwoBitWindowsProgram()
{
    QFETCH(QByteArray, wine32);
    QFETCH(bool, wine64);
    QFETCH(quint16, machine);
    QFETCH(bool, lacking);
    QFETCH(wine::StartResult::Outcome, outcome);
    QFETCH(QByteArray, ran);
    const QByteArray folder = base + "wine", bin = base + "bin", record = base + "record";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0 && ::mkdir(bin.constData(), 0755) == 0);
    if (!wine32.isEmpty())
        QVERIFY(writeFile(folder + "/wine", wine32, 0755));
    if (wine64)
        QVERIFY(writeFile(folder + "/wine64",
                          "#!/bin/sh\n{ echo wine64; echo \"$WINELOADER\"; } >\"$WINEXEC_RECORD\"\n", 0755));
    QCOMPARE(wine::lacks32BitPart(folder), lacking);

    QVERIFY(writeFile(bin + "/drill.exe", windowsHeaders(0x40, machine), 0644));
    QCOMPARE(process::is32BitWindowsProgram(bin + "/drill.exe"), machine == 0x14C);
    QVERIFY(writeFile(bin + "/wine", recorder("wine"), 0755));
    qputenv("PATH", bin);
    qputenv("WINEXEC_RECORD", record);
    qunsetenv("WINELOADER");
    const wine::StartResult result = wine::WinExec("drill.exe", wine::SW_HIDE, folder);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.started(), !ran.isEmpty());
    if (!result.started())
        return;
    COLLECT_CHILD(result.pid);
    QFile file(QFile::decodeName(record));
    QVERIFY2(file.open(QIODevice::ReadOnly), "the started Wine left no record");
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.at(0), ran);
    // The 64-bit loader is told where it is, as Debian's "wine" would.
    if (ran == "wine64")
        QCOMPARE(lines.at(1), folder + "/wine64");
}

// A suite keeps its files beside its program: a Windows drill.exe reached
// through a link is given to Wine by the real file's path, and still runs in
// the caller's working folder.
void WinExecTest::windowsProgramBehindLink()
{
    const QByteArray suite = base + "suite", bin = base + "bin", work = base + "work", record = base + "record";
    for (const QByteArray &folder : {suite, bin, work})
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    QVERIFY(writeFile(suite + "/drill.exe", windowsHeaders(), 0644));
    QVERIFY(::symlink("../suite/drill.exe", (bin + "/drill.exe").constData()) == 0);
    QVERIFY(writeFile(bin + "/wine", recorder("wine"), 0755));
    qputenv("PATH", bin);
    qputenv("WINEXEC_RECORD", record);
    QVERIFY(::chdir(work.constData()) == 0);
    const wine::StartResult result = wine::WinExec("drill.exe", wine::SW_HIDE, base + "no-wine-installation");
    QCOMPARE(result.outcome, wine::StartResult::Started);
    COLLECT_CHILD(result.pid);
    QFile file(QFile::decodeName(record));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() > 3);
    QCOMPARE(lines.at(1), work);
    QCOMPARE(lines.at(2), QFile::encodeName(QFileInfo(QFile::decodeName(suite + "/drill.exe")).canonicalFilePath()));
}

void WinExecTest::wineOutputKept_data()
{
    QTest::addColumn<bool>("windows");
    QTest::newRow("through Wine") << true;
    QTest::newRow("a Linux program") << false;
}

// What Wine writes to its standard error during a start is kept in a file of
// this user's alone, without a name, so nothing of it is left behind; a
// Linux program writes where the caller does.
void WinExecTest::wineOutputKept()
{
    QFETCH(bool, windows);
    const QByteArray bin = base + "bin", record = base + "record";
    QVERIFY(::mkdir(bin.constData(), 0755) == 0);
    // It also names every other descriptor of its own open on the same file.
    const QByteArray says = "#!/bin/sh\necho 'wine: a line of Wine' >&2\n"
                            "kept=$(/bin/readlink /proc/$$/fd/2)\n"
                            "for fd in /proc/$$/fd/*; do n=${fd##*/}; [ \"$n\" -gt 2 ] && "
                            "[ \"$(/bin/readlink \"$fd\")\" = \"$kept\" ] && echo \"also as $n\"; done "
                            ">\"$WINEXEC_RECORD.also\"\n"
                            "[ -L /proc/$$/fd/2 ] && echo \"$kept\" >\"$WINEXEC_RECORD\"\n";
    // A 64-bit program, started by Wine's 64-bit loader in Wine's folder.
    const QByteArray installation = base + "wine";
    QVERIFY(::mkdir(installation.constData(), 0755) == 0);
    QVERIFY(writeFile(bin + "/drill.exe", windows ? windowsHeaders() : says, windows ? 0644 : 0755));
    QVERIFY(writeFile(installation + "/wine64", says, 0755));
    qputenv("PATH", bin);
    qputenv("WINEXEC_RECORD", record);
    const wine::StartResult result = wine::WinExec("drill.exe", wine::SW_HIDE, installation);
    QCOMPARE(result.outcome, wine::StartResult::Started);
    QCOMPARE(::waitpid(result.pid, nullptr, 0), result.pid);
    QCOMPARE(bool(result.wineOutput), windows);
    if (!windows)
        return;
    QCOMPARE(result.wineOutput->read(), QByteArray("wine: a line of Wine\n"));
    // Wine's standard error was a file no one else can open: no name in any
    // folder ("(deleted)" or an unnamed file), readable by this user alone.
    QFile file(QFile::decodeName(record));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray target = file.readAll().trimmed();
    QVERIFY2(target.endsWith("(deleted)"), target.constData());
    // Only as its standard error: the descriptor this process keeps is
    // closed on exec.
    QFile also(QFile::decodeName(record + ".also"));
    QVERIFY(also.open(QIODevice::ReadOnly));
    QCOMPARE(also.readAll(), QByteArray());
    struct stat status;
    QVERIFY(::fstat(result.wineOutput->descriptor(), &status) == 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
    QCOMPARE(status.st_nlink, nlink_t(0));
}

// The user's Wine prefix is what is looked at: one as new as the installed
// Wine runs the program at once; one without a registry is first set up
// without a display, and Wine's server ended and waited for. Stand-ins for Wine's loader
// and server on PATH record what they are asked, in which prefix.
void WinExecTest::prefixUpdatedWhenStale_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<QList<QByteArray>>("asked");
    QTest::newRow("current") << true << QList<QByteArray>{"wine drill.exe"};
    QTest::newRow("no registry yet") << false
                                     << QList<QByteArray>{"wine wineboot --update", "wineserver -k", "wineserver -w",
                                                         "wine drill.exe"};
}

void WinExecTest::prefixUpdatedWhenStale()
{
    QFETCH(bool, current);
    QFETCH(QList<QByteArray>, asked);
    const QByteArray bin = base + "bin", prefix = base + "prefix", log = base + "log";
    QVERIFY(::mkdir(bin.constData(), 0755) == 0 && ::mkdir(prefix.constData(), 0755) == 0);
    QVERIFY(writeFile(bin + "/drill.exe", windowsHeaders(), 0644));
    // Each writes its name, its arguments (a path by its last part) and
    // whether its prefix is the user's.
    const QByteArray standIn = "#!/bin/sh\nname=$1; shift\nline=$name\nfor a in \"$@\"; do line=\"$line ${a##*/}\"; done\n"
                               "[ \"$WINEPREFIX\" = \"$USER_PREFIX\" ] || line=\"$line (prefix $WINEPREFIX)\"\n"
                               "echo \"$line\" >>\"$WINEXEC_RECORD\"\n";
    QVERIFY(writeFile(bin + "/standin", standIn, 0755));
    QVERIFY(writeFile(bin + "/wine", "#!/bin/sh\nexec \"${0%/*}/standin\" wine \"$@\"\n", 0755));
    QVERIFY(writeFile(bin + "/wineserver", "#!/bin/sh\nexec \"${0%/*}/standin\" wineserver \"$@\"\n", 0755));
    if (current) {
        QVERIFY(writeFile(prefix + "/system.reg", "", 0644));
        QVERIFY(writeFile(prefix + "/.update-timestamp", wine::wineInfStamp(wine::debianWineInf) + "\r\n", 0644));
    }
    qputenv("PATH", bin);
    qputenv("WINEXEC_RECORD", log);
    qputenv("WINEPREFIX", prefix);
    qputenv("USER_PREFIX", prefix);
    // No template, whatever the PC has.
    qputenv("PUNCTUATION_WINE_TEMPLATE", base + "no-template");
    const auto unset = qScopeGuard([] {
        qunsetenv("USER_PREFIX");
        qunsetenv("PUNCTUATION_WINE_TEMPLATE");
    });

    const wine::StartResult result = wine::WinExec("drill.exe", wine::SW_HIDE, base + "no-wine-installation");
    QCOMPARE(result.outcome, wine::StartResult::Started);
    COLLECT_CHILD(result.pid);
    const auto lines = [&log] {
        QFile file(QFile::decodeName(log));
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    };
    QTRY_VERIFY_WITH_TIMEOUT(lines().contains("wine drill.exe"), 10000);
    QCOMPARE(lines(), asked << QByteArray());
}

SUPPORT_GUILESS_TEST_MAIN(WinExecTest)

// A start while the readying holds its lock beside the Wine prefix (it
// sets the prefix up or updates it, on a server without a display): the
// program starts only once the readying has released it, though the prefix
// itself needs nothing.
void WinExecTest::waitsForTheReadying()
{
    const QByteArray bin = base + "bin", work = base + "work", record = base + "record", prefix = base + "prefix";
    QVERIFY(::mkdir(bin.constData(), 0755) == 0 && ::mkdir(work.constData(), 0755) == 0);
    QVERIFY(::mkdir(prefix.constData(), 0755) == 0);
    QVERIFY(writeFile(bin + "/drill.exe", windowsHeaders(), 0644));
    QVERIFY(writeFile(bin + "/wine", recorder("wine"), 0755));
    QVERIFY(writeFile(bin + "/wineserver", "#!/bin/sh\n", 0755));
    // Current for whatever Wine this machine has, or none.
    QVERIFY(writeFile(prefix + "/system.reg", "WINE REGISTRY Version 2\n", 0644));
    const QByteArray stamp = wine::wineInfStamp(wine::debianWineInf);
    if (!stamp.isEmpty())
        QVERIFY(writeFile(prefix + "/.update-timestamp", stamp + "\r\n", 0644));
    QVERIFY(!wine::prefixNeedsUpdate(prefix, wine::debianWineInf));
    qputenv("PATH", bin + ":/usr/bin:/bin");
    qputenv("WINEXEC_RECORD", record);
    qputenv("WINEPREFIX", prefix);
    QVERIFY(::chdir(work.constData()) == 0);
    // The readying's lock, as it holds it.
    const QByteArray lockFile = prefix + ".lock";
    const int lock = ::open(lockFile.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(lock >= 0);
    bool held = true;
    const auto releaseLock = [&] {
        if (held) {
            ::unlink(lockFile.constData());
            ::close(lock);
            held = false;
        }
    };
    const auto releaseAtEnd = qScopeGuard(releaseLock);
    QVERIFY(::flock(lock, LOCK_EX) == 0);

    const wine::StartResult result = wine::WinExec("drill.exe", wine::SW_HIDE, base + "no-wine-installation");
    QVERIFY(result.started());
    // Collected once it has ended, after the lock is released.
    const auto endChild = qScopeGuard([&] {
        releaseLock();
        for (int tries = 0; tries < 100 && ::waitpid(result.pid, nullptr, WNOHANG) == 0; ++tries)
            QTest::qSleep(100);
    });
    // The start has opened the lock's file to wait on it.
    const QString waiting = u"/proc/%1/fd/9"_s.arg(result.pid);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(waiting).symLinkTarget() == QFile::decodeName(lockFile), 10000);
    QVERIFY2(!QFile::exists(QFile::decodeName(record)), "the program started while the readying held its lock");
    releaseLock();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QFile::decodeName(record)), 10000);
    QVERIFY(!QFile::exists(QFile::decodeName(lockFile)));
}

#include "tst_winexec.moc"
