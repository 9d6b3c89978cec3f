// SPDX-License-Identifier: GPL-3.0-or-later
#include <handoff/exerciseprogram.h>
#include <wine/diagnosis.h>
#include <fixtures/programs.h>
#include <testcore/testmain.h>
#include <rtl/exception.h>

#include <QRegularExpression>
#include <QTest>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

using Outcome = process::StartWatch::Outcome;

// The Wine folder the expected sentences are written against; its parent, "/home/pupil", is the
// home folder that the rows on missing room name.
const QString prefixPath = u"/home/pupil/.wine"_s;

// Fills a diagnosis by hand, so that the rows test the wording alone and do not depend on how
// wine::diagnose reads Wine's output. A cause that has nothing to name or quote leaves both
// strings empty.
wine::Diagnosis diagnosis(wine::Diagnosis::Cause cause, const QString &name = {}, const QString &wineMessage = {})
{
    wine::Diagnosis said;
    said.cause = cause;
    said.name = name;
    said.wineMessage = wineMessage;
    return said;
}

} // namespace

// Every text of an error box that a start of the exercise program can bring
// a learner, word for word, and each read as the learner and the adult
// they tell read it.
class FailureTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyBox_data();
    void everyBox();

private:
    QByteArray startWinePrefix;
    // Kept beside the value, because an empty startWinePrefix could mean a variable set to nothing
    // as well as one not set at all.
    bool hadWinePrefix = false;
};

// Runs before the rows are built, which matters here: everyBox_data itself calls the functions
// that make the texts, so WINEPREFIX has to hold the pupil's folder by then, not only when
// everyBox compares.
void FailureTextsTest::initTestCase()
{
    hadWinePrefix = qEnvironmentVariableIsSet("WINEPREFIX");
    startWinePrefix = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", prefixPath.toUtf8());
}

void FailureTextsTest::cleanupTestCase()
{
    // A variable that was not set is removed again; putting back the empty value would leave it
    // set.
    if (hadWinePrefix)
        qputenv("WINEPREFIX", startWinePrefix);
    else
        qunsetenv("WINEPREFIX");
}

// Each row pairs a text made by ExerciseProgram with the sentence written out by hand. Both are
// finished strings once this function returns, and everyBox calls nothing that could make them
// anew.
void FailureTextsTest::everyBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The pieces from here on are joined without separators, so each ends with its own space. A
    // whole text reads: the set did not open, what happened, what to do, and the cause for the
    // adult.
    const QString notOpened = u"Набор не адкрыўся: "_s;
    const QString cannotRun = notOpened + u"праграма практыкаванняў «drill.exe» не можа працаваць на гэтым камп’ютары. "_s;
    const QString notStarted = notOpened + u"праграма практыкаванняў «drill.exe» не запусцілася. "_s;
    const QString closed = notOpened + u"праграма практыкаванняў «drill.exe» закрылася адразу пасля запуску. "_s;
    // For causes that another try would not cure, such as a missing package: the learner is sent
    // straight to an adult. The next piece, for ends that may pass by themselves, asks for another
    // try first.
    const QString tell = u"Скажыце настаўніку або тэхніку: "_s;
    const QString again
        = u"Паспрабуйце адкрыць набор яшчэ раз. Калі зноў не атрымаецца, скажыце настаўніку або тэхніку: "_s;
    // Already holds the request to tell an adult, so the rows that use it add only the cause and
    // the error.
    const QString refused = notOpened + u"камп’ютар не дазволіў запусціць праграму практыкаванняў «drill.exe». "_s + tell;
    // The defaults stand for an outcome without an errno and for a failure whose call is not
    // known. With EACCES and no call the text ends in "(памылка EACCES)"; with "execve" the call's
    // name is added inside the brackets.
    const auto started = [](wine::StartResult::Outcome outcome, int error = 0, const char *call = nullptr) {
        return handoff::ExerciseProgram::startFailureText(outcome, error, call);
    };
    // What code means depends on outcome: an exit code for Exited, a signal's number for Killed.
    // The rows for EndedUnknown and Failed pass 0, and no expected text shows it.
    const auto ended = [](Outcome outcome, int code, bool throughWine, const wine::Diagnosis &said = {},
                          bool program32Bit = false) {
        return handoff::ExerciseProgram::failureText(outcome, code, throughWine, said, program32Bit);
    };

    // Before the program runs.
    QTest::newRow("no drill.exe")
        << started(wine::StartResult::NotFound)
        << notOpened + u"на гэтым камп’ютары няма праграмы практыкаванняў «drill.exe». "_s + tell
            + u"праграму «drill.exe» трэба пакласці ў папку гэтай праграмы або ў адну з папак PATH."_s;
    QTest::newRow("Windows program, no Wine")
        << started(wine::StartResult::NeedsWine)
        << cannotRun + tell + u"праграма створана для Windows, а каб яе запусціць, патрэбны Wine (пакет wine)."_s;
    QTest::newRow("32-bit program, no 32-bit Wine")
        << started(wine::StartResult::NeedsWine32)
        << cannotRun + tell
            + u"праграма 32-бітная, а каб яе запусціць, патрэбна 32-бітная частка Wine (пакет wine32)."_s;
    QTest::newRow("32-bit program, kernel without 32-bit support")
        << started(wine::StartResult::No32BitSupport)
        << cannotRun + tell
            + u"праграма 32-бітная, а ядро Linux на гэтым камп’ютары не запускае 32-бітных праграм; патрэбна "
              "64-бітная версія «drill.exe» або ядро з падтрымкай 32-бітных праграм."_s;
    QTest::newRow("refused: no right to run")
        << started(wine::StartResult::Refused, EACCES)
        << refused + u"няма права запускаць файл «drill.exe» або адкрываць яго папку (памылка EACCES)."_s;
    QTest::newRow("refused: not a program")
        << started(wine::StartResult::Refused, ENOEXEC)
        << refused
            + u"файл «drill.exe» нельга прачытаць або гэта не праграма для гэтага камп’ютара (памылка ENOEXEC)."_s;
    // At this error the file itself is not to blame, so the cause speaks of memory and allowed
    // processes and does not name "drill.exe" again.
    QTest::newRow("refused: process limit")
        << started(wine::StartResult::Refused, EAGAIN)
        << refused + u"не хапіла памяці або дазволеных працэсаў (памылка EAGAIN)."_s;
    // EIO has no sentence of its own and gets the general one, which still gives the error's name
    // for the adult to look up.
    QTest::newRow("refused: another error")
        << started(wine::StartResult::Refused, EIO) << refused + u"сістэма не запусціла файл «drill.exe» (памылка EIO)."_s;
    // Linux has no errno 4000, so there is no name to show and the bare number takes its place.
    QTest::newRow("refused: an error without a name")
        << started(wine::StartResult::Refused, 4000) << refused + u"сістэма не запусціла файл «drill.exe» (памылка 4000)."_s;
    // The call that failed is named; a refusal before the exec is no matter
    // of the file's rights.
    QTest::newRow("refused at the exec")
        << started(wine::StartResult::Refused, EACCES, "execve")
        << refused + u"няма права запускаць файл «drill.exe» або адкрываць яго папку (памылка EACCES пры выкліку execve)."_s;
    // EPERM gets the general sentence, not the one on the right to run the file, because setsid
    // has nothing to do with the file.
    QTest::newRow("refused: setsid")
        << started(wine::StartResult::Refused, EPERM, "setsid")
        << refused + u"сістэма не запусціла файл «drill.exe» (памылка EPERM пры выкліку setsid)."_s;
    QTest::newRow("refused: setrlimit")
        << started(wine::StartResult::Refused, EINVAL, "setrlimit")
        << refused + u"сістэма не запусціла файл «drill.exe» (памылка EINVAL пры выкліку setrlimit)."_s;
    // The same cause as in the row on the process limit, with only the call added: naming the call
    // must not change the sentence chosen.
    QTest::newRow("refused: fork")
        << started(wine::StartResult::Refused, EAGAIN, "fork")
        << refused + u"не хапіла памяці або дазволеных працэсаў (памылка EAGAIN пры выкліку fork)."_s;

    // No room for the learner's Wine folder, or none may be made there.
    const auto noRoom = [&](const QString &error) {
        // arg() binds tighter than +, so it fills only the last literal. Both values go in by one
        // call, which replaces %1 and %2 in a single pass: a percent sign in the user's name is
        // not taken for a place to fill.
        return notOpened + u"у вашай хатняй папцы не хапае месца. "_s + tell
            + u"у папцы «/home/pupil» няма месца для папкі Wine «/home/pupil/.wine» (памылка %1); трэба "
              "вызваліць там месца або павялічыць квоту карыстальніка «%2», і набор адкрыецца."_s
                  .arg(error, fixtures::userName());
    };
    // A full disk and a full quota share one text, since the remedy it gives covers both; only the
    // error's name tells them apart.
    QTest::newRow("no room for the Wine folder") << started(wine::StartResult::NoRoomForWine, ENOSPC) << noRoom(u"ENOSPC"_s);
    QTest::newRow("quota full") << started(wine::StartResult::NoRoomForWine, EDQUOT) << noRoom(u"EDQUOT"_s);
    // Freeing space would not help on a read-only folder, so this text asks for the right to write
    // instead of using noRoom.
    QTest::newRow("home folder read-only")
        << started(wine::StartResult::NoRoomForWine, EROFS)
        << notOpened + u"у вашу хатнюю папку нельга нічога запісаць. "_s + tell
            + u"у папку «/home/pupil» нельга запісваць, таму папку Wine «/home/pupil/.wine» нельга стварыць "
              "(памылка EROFS); трэба даць карыстальніку «"_s
            + fixtures::userName() + u"» права запісу ў гэтую папку, і набор адкрыецца."_s;

    // A Linux program that ended at once.
    QTest::newRow("ended with a code") << ended(Outcome::Exited, 3, false)
                                       << closed + again + u"праграма скончылася з кодам 3."_s;
    // Here 9 is the signal that ended the program, and the text must not call it an exit code.
    QTest::newRow("killed") << ended(Outcome::Killed, 9, false) << closed + again + u"праграму спыніў сігнал 9."_s;
    QTest::newRow("ended, how unknown")
        << ended(Outcome::EndedUnknown, 0, false) << closed + again + u"праграма скончылася з невядомым кодам."_s;

    // Through Wine.
    QTest::newRow("Wine killed") << ended(Outcome::Killed, 15, true) << notStarted + again + u"Wine спынены сігналам 15."_s;
    // Without a diagnosis, code 1 tells nothing about the cause, so the text gives the bare code
    // and asks for another try.
    QTest::newRow("Wine ended with 1, nothing said")
        << ended(Outcome::Exited, 1, true) << notStarted + again + u"Wine скончыўся з кодам 1."_s;
    QTest::newRow("Wine ended, how unknown")
        << ended(Outcome::EndedUnknown, 0, true) << notStarted + again + u"Wine скончыўся з невядомым кодам."_s;
    // Code 53 is telling even when Wine said nothing: it alone turns the text to a DLL that did
    // not load, and from another try to fetching an adult.
    QTest::newRow("Wine's code 53, nothing said")
        << ended(Outcome::Exited, 53, true)
        << notStarted + tell
            + u"Wine не змог загрузіць патрэбную праграме бібліятэку DLL (код 53); трэба скапіраваць праграму "
              "нанова разам з усімі яе файламі."_s;
    QTest::newRow("a library of the program missing")
        << ended(Outcome::Exited, 53, true, diagnosis(wine::Diagnosis::MissingLibrary, u"drillhelp.dll"_s))
        << notStarted + tell
            + u"праграме не хапае бібліятэкі «drillhelp.dll» (код 53); трэба скапіраваць праграму нанова разам з "
              "«drillhelp.dll» і іншымі яе файламі."_s;
    // Shared by two rows: for a 32-bit program that ends with 53, the advice is the same whether
    // Wine named its own library as missing or said nothing.
    const QString no32BitFiles = notStarted + tell
        + u"Wine не змог загрузіць свае 32-бітныя бібліятэкі (код 53); папка Wine «/home/pupil/.wine» створана да "
          "ўсталявання 32-бітнай часткі Wine (wine32), яе трэба стварыць нанова."_s;
    // The empty diagnosis is written out only to reach the last parameter. Compared with the row
    // of the same code for a 64-bit program, that flag alone changes the advice from copying the
    // program to making the Wine folder anew.
    QTest::newRow("32-bit program, code 53, nothing said") << ended(Outcome::Exited, 53, true, {}, true) << no32BitFiles;
    QTest::newRow("32-bit program, Wine's own library missing")
        << ended(Outcome::Exited, 53, true, diagnosis(wine::Diagnosis::MissingSystemLibrary), true) << no32BitFiles;
    // The same code and cause as the row before, but not a 32-bit program: a missing 32-bit part
    // cannot be the reason, so the folder is called damaged.
    QTest::newRow("64-bit program, Wine's own library missing")
        << ended(Outcome::Exited, 53, true, diagnosis(wine::Diagnosis::MissingSystemLibrary))
        << notStarted + tell
            + u"Wine не змог загрузіць свае бібліятэкі (код 53); папка Wine «/home/pupil/.wine» пашкоджана, яе трэба "
              "стварыць нанова."_s;
    // The folder comes from the diagnosis, not from WINEPREFIX: the text must show the teacher's
    // folder although the variable holds the pupil's.
    QTest::newRow("Wine prefix of another user")
        << ended(Outcome::Exited, 1, true, diagnosis(wine::Diagnosis::ForeignPrefix, u"/home/teacher/.wine"_s))
        << notStarted + tell
            + u"папка Wine «/home/teacher/.wine» належыць іншаму карыстальніку (код 1); уладальнікам папкі трэба "
              "зрабіць карыстальніка «"_s
            + fixtures::userName() + u"»."_s;
    // The cause is Unknown, but there is a message, so Wine's words are quoted with the code in
    // place of the bare "ended with code" sentence.
    QTest::newRow("Wine's own message")
        << ended(Outcome::Exited, 126, true,
                 diagnosis(wine::Diagnosis::Unknown, {}, u"wine: cannot use directory /tmp/x : Not a directory"_s))
        << notStarted + tell + u"Wine (код 126) паведаміў: «wine: cannot use directory /tmp/x : Not a directory»."_s;
    // A crash at start, told however the watch saw it end: by its code, or
    // by Wine's line, ended then (a debugger may have kept it running).
    const QString crashed
        = notOpened + u"праграма практыкаванняў «drill.exe» спынілася з памылкай адразу пасля запуску. "_s + again;
    // The exit code 5 stays out of the text; the exception's code from the diagnosis is what the
    // adult gets.
    QTest::newRow("a crash, ended with its code")
        << ended(Outcome::Exited, 5, true, diagnosis(wine::Diagnosis::Crashed, u"c0000005"_s))
        << crashed + u"код памылкі Windows c0000005."_s;
    QTest::newRow("a crash, ended by the watch")
        << ended(Outcome::Failed, 0, true, diagnosis(wine::Diagnosis::Crashed, u"c00000fd"_s))
        << crashed + u"код памылкі Windows c00000fd."_s;
    // An empty name must give the word for "unknown", not a gap before the full stop.
    QTest::newRow("a crash, its code untold")
        << ended(Outcome::Failed, 0, true, diagnosis(wine::Diagnosis::Crashed, {})) << crashed
            + u"код памылкі Windows невядомы."_s;
    QTest::newRow("no display for its window")
        << ended(Outcome::Failed, 0, true, diagnosis(wine::Diagnosis::NoDisplay, {}))
        << notOpened + u"праграма практыкаванняў «drill.exe» не змагла паказаць сваё акно. "_s + again
            + u"Wine не змог загрузіць драйвер экрана для акна праграмы («nodrv_CreateWindow»)."_s;
}

// The comparison settles the wording of a row; the checks after it hold for any row, so a new text
// whose expected sentence repeats the same slip, such as a stray English word, still fails.
void FailureTextsTest::everyBox()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    SUPPORT_COMPARE_TEXT(text, expected);
    // Shown as it is: it ends with its own full stop, and the box adds none.
    QVERIFY(text.endsWith(u'.'));
    // The text must come back unchanged from the function that prepares an exception's message; a
    // second full stop would show up here.
    SUPPORT_COMPARE_TEXT(rtl::exceptionMessageText(text), text);
    // The learner reads first what happened, then what to do: try again, or
    // tell an adult, whose part follows.
    QVERIFY(text.startsWith(u"Набор не адкрыўся: "_s));
    // The first letter is left out of the search because it differs: a capital where the request
    // opens a sentence, a small one where it follows a comma. The index therefore points to the
    // request's second letter.
    const qsizetype adult = text.indexOf(u"кажыце настаўніку або тэхніку: "_s);
    QVERIFY(adult > 0);
    const qsizetype tryAgain = text.indexOf(u"Паспрабуйце"_s);
    // Where another try is advised, the learner's part stops before that sentence. Otherwise adult
    // - 1 steps back over the letter the search left out, so that left() ends just before the
    // request.
    const qsizetype learnerEnd = tryAgain >= 0 ? tryAgain : adult - 1;
    // No English in the learner's part, but the program's own name; in the
    // adult's part only names of programs, packages, errors and the calls
    // of a start, and what is quoted (file names, folders, Wine's own words).
    QString learner = text.left(learnerEnd);
    learner.remove(u"«drill.exe»"_s);
    QVERIFY2(!learner.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(learner));
    QString adultPart = text.mid(adult);
    // Takes out whole quotations, with one level of quotation marks inside them. For «a «b» c» a
    // pattern without the inner group would remove only «b» and leave a and c to be judged as
    // words.
    adultPart.remove(QRegularExpression(u"«[^«»]*(«[^«»]*»[^«»]*)*»"_s));
    // A word starts with a letter and may go on with digits, so "wine32" and "pipe2" are found
    // whole. Numbers alone, such as 4000 or the 64 in "64-бітная", are not found and need no entry
    // in the list.
    static const QRegularExpression word(u"[A-Za-z][A-Za-z0-9]*"_s);
    // The names allowed outside quotation marks, matched by exact case. A text that brings in a
    // new package or call fails until its name is added here.
    static const QStringList named{u"Wine"_s,  u"wine"_s,  u"wine32"_s,   u"DLL"_s,
                                   u"Linux"_s, u"PATH"_s,  u"Windows"_s,
                                   // The calls of a start that can fail.
                                   u"pipe2"_s, u"fork"_s, u"setsid"_s, u"open"_s, u"dup2"_s, u"setrlimit"_s,
                                   u"sigaction"_s, u"sigprocmask"_s, u"execve"_s};
    for (auto found = word.globalMatch(adultPart); found.hasNext();) {
        const QString latin = found.next().captured();
        // An errno's name, or a Windows exception's code in hex digits.
        QVERIFY2(named.contains(latin) || QRegularExpression(u"^E[A-Z0-9]+$"_s).match(latin).hasMatch()
                     || QRegularExpression(u"^[0-9a-f]{8}$"_s).match(latin).hasMatch(),
                 qPrintable(latin));
    }
}

SUPPORT_GUILESS_TEST_MAIN(FailureTextsTest)
#include "tst_failuretexts.moc"
