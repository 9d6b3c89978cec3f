// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnosis.h"

#include <QFile>
#include <QList>

namespace wine {

namespace {

// The text between the first begin after from and the next end; empty when
// there is none.
QByteArray between(const QByteArray &line, const QByteArray &begin, const QByteArray &end, qsizetype from = 0)
{
    const qsizetype start = line.indexOf(begin, from);
    if (start < 0)
        return {};
    const qsizetype stop = line.indexOf(end, start + begin.size());
    return stop < 0 ? QByteArray() : line.mid(start + begin.size(), stop - start - begin.size());
}

QString text(const QByteArray &bytes)
{
    return QFile::decodeName(bytes.trimmed());
}

// Whether the line is one of Wine's notes on setting up or updating the
// prefix, which says nothing about the program: the prefix made, brought up
// to date, and the 32-bit helper that a Wine without its 32-bit part lacks
// while it sets the prefix up.
bool isSetUpNote(const QByteArray &line)
{
    return line.startsWith("wine: created the configuration directory")
        || (line.startsWith("wine: configuration in ") && line.endsWith(" has been updated."))
        || line.startsWith(R"(wine: failed to open L"C:\\windows\\syswow64\\rundll32.exe")");
}

// Wine's line for an exception that nothing in the program handled: "wine:
// Unhandled page fault on write access to ... at address ... (thread ...),
// starting debugger..." (with or without a debugger to start).
bool isCrash(const QByteArray &line)
{
    return line.startsWith("wine: ") && line.contains(", starting debugger...");
}

// The exception's code in such a line, as hex digits; empty where the line
// does not tell it.
QByteArray exceptionCode(const QByteArray &line)
{
    static constexpr struct
    {
        const char *words;
        const char *code;
    } named[] = {
        {"wine: Unhandled page fault", "c0000005"},      {"wine: Unhandled stack overflow", "c00000fd"},
        {"wine: Unhandled division by zero", "c0000094"}, {"wine: Unhandled overflow", "c0000095"},
        {"wine: Unhandled illegal instruction", "c000001d"}, {"wine: Unhandled privileged instruction", "c0000096"},
        {"wine: Unhandled array bounds", "c000008c"},    {"wine: Unhandled alignment", "80000002"},
        {"wine: Unhandled breakpoint", "80000003"},
    };
    for (const auto &exception : named) {
        if (line.startsWith(exception.words))
            return exception.code;
    }
    const QByteArray given = between(line, "wine: Unhandled exception 0x", " ");
    bool hex = false;
    given.toUInt(&hex, 16);
    return hex ? given.toLower() : QByteArray();
}

} // namespace

Diagnosis diagnose(const QByteArray &output)
{
    Diagnosis diagnosis;
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &line : lines) {
        if (line.contains(":err:module:import_dll Library ") && line.contains(" not found")) {
            const QByteArray library = between(line, "import_dll Library ", " ");
            // The first library missing is the cause; those that needed it
            // follow.
            if (diagnosis.cause == Diagnosis::Unknown && !library.isEmpty()) {
                diagnosis.cause = Diagnosis::MissingLibrary;
                diagnosis.name = text(library);
            }
        } else if (line.startsWith("wine: could not load kernel32.dll")) {
            diagnosis.cause = Diagnosis::MissingSystemLibrary;
            diagnosis.name = QStringLiteral("kernel32.dll");
        } else if (line.startsWith("wine: '") && line.endsWith("' is not owned by you")) {
            diagnosis.cause = Diagnosis::ForeignPrefix;
            diagnosis.name = text(line.mid(7, line.size() - 7 - 21));
        } else if (isCrash(line)) {
            if (diagnosis.cause != Diagnosis::Crashed) {
                diagnosis.cause = Diagnosis::Crashed;
                diagnosis.name = QString::fromLatin1(exceptionCode(line));
            }
            continue;
        } else if (line.contains("nodrv_CreateWindow") && diagnosis.cause == Diagnosis::Unknown) {
            diagnosis.cause = Diagnosis::NoDisplay;
        }
        if (line.startsWith("wine: ") && !isSetUpNote(line))
            diagnosis.wineMessage = text(line);
    }
    return diagnosis;
}

} // namespace wine
