// SPDX-License-Identifier: GPL-3.0-or-later
// From Wine's output of a failed start to its cause, and to what the box
// then says: the lines Wine 8 writes for the causes a school's PC meets.
#include <handoff/exerciseprogram.h>
#include <wine/diagnosis.h>
#include <testcore/testmain.h>

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(wine::Diagnosis::Cause)

class WineDiagnosisTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void causes_data();
    void causes();
};

// Each row gives Wine's output, the three fields expected from wine::diagnose, and a piece of the
// box's text for the exit code. The piece is only searched for, so it holds just what this cause
// must bring into the text.
void WineDiagnosisTest::causes_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<wine::Diagnosis::Cause>("cause");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("wineMessage");
    // What the box for an end with Wine's code says of it.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("told");

    const QByteArray created = "wine: created the configuration directory '/home/pupil/.wine'\n";
    // The doubled escapes leave two backslashes in the output, as Wine prints them inside L"...".
    // The status is the same c0000135 as in the rows on missing libraries, so the status alone
    // must not decide the cause.
    const QByteArray noRundll32 = "wine: failed to open L\"C:\\\\windows\\\\syswow64\\\\rundll32.exe\": c0000135\n";
    const QByteArray updated = "wine: configuration in L\"/home/pupil/.wine\" has been updated.\n";

    QTest::newRow("nothing said") << QByteArray() << wine::Diagnosis::Unknown << QString() << QString() << 1
                                  << u"Wine скончыўся з кодам 1."_s;
    QTest::newRow("a library of the program missing")
        << QByteArray("0024:err:module:import_dll Library drillhelp.dll (which is needed by "
                      "L\"Z:\\\\home\\\\pupil\\\\drill.exe\") not found\n"
                      "0024:err:module:LdrInitializeThunk Importing dlls for L\"Z:\\\\home\\\\pupil\\\\drill.exe\" "
                      "failed, status c0000135\n")
        << wine::Diagnosis::MissingLibrary << u"drillhelp.dll"_s << QString() << 53 << u"«drillhelp.dll»"_s;
    // The first library missing is the cause; those that needed it follow.
    QTest::newRow("a library that another needs missing")
        << QByteArray("0024:err:module:import_dll Library words.dll (which is needed by "
                      "L\"Z:\\\\home\\\\pupil\\\\drillhelp.dll\") not found\n"
                      "0024:err:module:import_dll Library drillhelp.dll (which is needed by "
                      "L\"Z:\\\\home\\\\pupil\\\\drill.exe\") not found\n")
        << wine::Diagnosis::MissingLibrary << u"words.dll"_s << QString() << 53 << u"«words.dll»"_s;
    // The whole line is kept in wineMessage, yet the box gives its own sentence: a known cause
    // goes before quoting Wine.
    QTest::newRow("Wine's own library missing")
        << QByteArray("wine: could not load kernel32.dll, status c0000135\n") << wine::Diagnosis::MissingSystemLibrary
        << u"kernel32.dll"_s << u"wine: could not load kernel32.dll, status c0000135"_s << 53
        << u"Wine не змог загрузіць свае бібліятэкі"_s;
    // The name is the path between the single quotes, without them.
    QTest::newRow("Wine prefix of another user")
        << QByteArray("wine: '/home/teacher/.wine' is not owned by you\n") << wine::Diagnosis::ForeignPrefix
        << u"/home/teacher/.wine"_s << u"wine: '/home/teacher/.wine' is not owned by you"_s << 1
        << u"папка Wine «/home/teacher/.wine» належыць іншаму карыстальніку"_s;
    // Wine's notes on setting its prefix up say nothing of the program, even
    // the one on a 32-bit helper that a Wine without its 32-bit part lacks.
    QTest::newRow("only notes on setting the prefix up")
        << created + noRundll32 + updated << wine::Diagnosis::Unknown << QString() << QString() << 1
        << u"Wine скончыўся з кодам 1."_s;
    // The message stands between the notes, with two before it and one after, so taking simply the
    // first or the last line would quote the wrong one.
    QTest::newRow("Wine's own message after the notes")
        << created + noRundll32 + "wine: cannot use directory /tmp/x : Not a directory\n" + updated
        << wine::Diagnosis::Unknown << QString() << u"wine: cannot use directory /tmp/x : Not a directory"_s << 126
        << u"Wine (код 126) паведаміў: «wine: cannot use directory /tmp/x : Not a directory»."_s;
    // The output is bytes: the Cyrillic letters take two each and must be decoded as UTF-8, or the
    // folder's name would reach the box garbled.
    QTest::newRow("a name in UTF-8")
        << QByteArray("wine: '/home/настаўнік/.wine' is not owned by you\n") << wine::Diagnosis::ForeignPrefix
        << u"/home/настаўнік/.wine"_s << u"wine: '/home/настаўнік/.wine' is not owned by you"_s << 1
        << u"«/home/настаўнік/.wine»"_s;
    // A crash: Wine's line speaks of a debugger that may never start, and
    // is never quoted; the exception's code is.
    const QByteArray debugger = " at address 0000000140001530 (thread 0024), starting debugger...\n";
    // The line holds no code, only the kind of fault, so c0000005, the Windows status of an access
    // violation, has to be supplied by the diagnosis.
    QTest::newRow("a page fault")
        << "wine: Unhandled page fault on write access to 0000000000000000" + debugger << wine::Diagnosis::Crashed
        << u"c0000005"_s << QString() << 5 << u"код памылкі Windows c0000005."_s;
    // An exit status keeps only the low byte: c00000fd ends in fd, which is 253. The full code can
    // therefore come only from the output, here from the words "stack overflow".
    QTest::newRow("a stack overflow after the notes")
        << created + "wine: Unhandled stack overflow" + debugger + updated << wine::Diagnosis::Crashed
        << u"c00000fd"_s << QString() << 253 << u"код памылкі Windows c00000fd."_s;
    // The code is taken from the line, without its 0x and in small letters, the form in which the
    // box shows it. Its low byte, 63 in hex, gives the exit code 99.
    QTest::newRow("an exception by its code")
        << "wine: Unhandled exception 0xE06D7363 in thread 24" + debugger << wine::Diagnosis::Crashed << u"e06d7363"_s
        << QString() << 99 << u"код памылкі Windows e06d7363."_s;
    // Only the end of the line is shared with the other crashes, so that end must be enough to
    // know one; with no code to find, the name stays empty.
    QTest::newRow("a crash not named")
        << "wine: Assertion failed" + debugger << wine::Diagnosis::Crashed << QString() << QString() << 1
        << u"код памылкі Windows невядомы."_s;
    // Both lines carry the same channel and function name and make one cause; the box quotes the
    // function's name, not the sentences.
    QTest::newRow("no display driver")
        << QByteArray("0024:err:winediag:nodrv_CreateWindow Application tried to create a window, but no driver "
                      "could be loaded.\n0024:err:winediag:nodrv_CreateWindow L\"The explorer process failed to "
                      "start.\"\n")
        << wine::Diagnosis::NoDisplay << QString() << QString() << 1 << u"(«nodrv_CreateWindow»)"_s;
}

// Runs both steps as a pair, so that a cause read rightly but worded wrongly fails as well. The
// diagnosis goes on to failureText just as wine::diagnose returned it.
void WineDiagnosisTest::causes()
{
    QFETCH(QByteArray, output);
    QFETCH(wine::Diagnosis::Cause, cause);
    QFETCH(QString, name);
    QFETCH(QString, wineMessage);
    QFETCH(int, code);
    QFETCH(QString, told);

    const wine::Diagnosis diagnosis = wine::diagnose(output);
    QCOMPARE(diagnosis.cause, cause);
    SUPPORT_COMPARE_TEXT(diagnosis.name, name);
    SUPPORT_COMPARE_TEXT(diagnosis.wineMessage, wineMessage);

    // Every row is told as an exit through Wine, the crashes too; an end brought about by the
    // watch is not tried here.
    const QString text = handoff::ExerciseProgram::failureText(process::StartWatch::Outcome::Exited, code, true, diagnosis);
    QVERIFY2(text.contains(told), qPrintable(u"«%1» does not say «%2»"_s.arg(text, told)));
    // Checked for every row: neither the helper from the setup notes nor the debugger from a crash
    // line may reach the box, whatever cause was found.
    QVERIFY2(!text.contains(u"rundll32"_s), qPrintable(text));
    QVERIFY2(!text.contains(u"debugger"_s), qPrintable(text));
}

SUPPORT_GUILESS_TEST_MAIN(WineDiagnosisTest)
#include "tst_winediagnosis.moc"
