// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exception.h"

#include <QByteArray>
#include <QString>

namespace rtl {

// Result codes of the classic input/output error.
namespace ioresult {
inline constexpr int fileNotFound = 2;
inline constexpr int invalidFilename = 3;
inline constexpr int tooManyOpenFiles = 4;
inline constexpr int fileAccessDenied = 5;
inline constexpr int sharingViolation = 32;
inline constexpr int readBeyondEnd = 100;
inline constexpr int diskFull = 101;
inline constexpr int fileNotOpen = 103;
inline constexpr int invalidNumericInput = 106;
} // namespace ioresult

// The message of an input/output error code: "File access denied" and the
// like, "I/O error %d" for a code without a text of its own.
QString inOutErrorMessage(int code);

// The input/output error of the text channel.
class EInOutError : public Exception
{
public:
    // The error with the code's own message.
    explicit EInOutError(int errorCode)
        : EInOutError(errorCode, inOutErrorMessage(errorCode))
    {
    }

    // The error for a Linux error number: refused access, a read-only file
    // system, a folder, FIFO, socket or symbolic link at the name: 5; a
    // missing folder: 3; no descriptors left: 4; no space, quota or
    // file-size limit: 101. Any other error number N keeps its number and is
    // shown as "I/O error N", also when N equals one of the codes above (EIO
    // is 5, EINTR 4).
    static EInOutError fromErrno(int error);

    int ErrorCode() const { return m_errorCode; }

private:
    EInOutError(int errorCode, const QString &message)
        : Exception(message)
        , m_errorCode(errorCode)
    {
    }

    int m_errorCode;
};

// A text channel bound to a file name (relative names resolve against the
// current working directory). Every failure raises EInOutError, and the
// channel releases its descriptor on every path: a failed operation closes
// it, and so does destruction.
class TextFile
{
public:
    explicit TextFile(QString fileName);
    ~TextFile();
    TextFile(const TextFile &) = delete;
    TextFile &operator=(const TextFile &) = delete;

    // Opens the file for writing, created if missing and emptied otherwise.
    // A symbolic link or anything but a plain file at the name is refused
    // (code 5) and left as it is, and so is a file with a second name (a hard
    // link), whose other name would lose its content. The file is locked for
    // writing before it is emptied: a file another program holds locked or
    // under a lease is left untouched and reported with code 32. Other
    // programs may read it until it is closed.
    void Rewrite();
    // Writes the bytes (already in the channel's code page), then CR LF. A
    // line is written whole or not at all: a write that fails part-way takes
    // back what it wrote.
    void WriteLn(const QByteArray &line);
    // Closes the file; its bytes are complete afterwards.
    void Close();

private:
    [[noreturn]] void fail(const EInOutError &error);
    void writeAll(const QByteArray &bytes);

    QString m_fileName;
    int m_fd = -1;
};

} // namespace rtl
