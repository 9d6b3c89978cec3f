// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace process {

// A private file for what a started program writes to its diagnostic
// output (standard error): made without a name in the temporary folder
// (readable by this user alone, gone with its last descriptor), so nobody
// else reads it, nothing is left behind, and the program never blocks or
// dies on a full pipe or one whose reader has ended. The program is given
// descriptor() as its standard error; this side reads what it wrote.
class KeptOutput
{
public:
    // A file in $XDG_RUNTIME_DIR's or else /tmp's folder; isValid() tells
    // whether one could be made.
    KeptOutput();
    ~KeptOutput();
    KeptOutput(const KeptOutput &) = delete;
    KeptOutput &operator=(const KeptOutput &) = delete;

    bool isValid() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

    // What was written so far, up to the last limit bytes.
    QByteArray read(qint64 limit = 256 * 1024) const;

    // Writes what was written so far and not copied yet to this program's
    // standard error.
    void copyToStandardError();

private:
    int m_fd = -1;
    qint64 m_copied = 0;
};

} // namespace process
