// SPDX-License-Identifier: GPL-3.0-or-later
#include "readyinglog.h"

#include <fixtures/programs.h>

#include <QFile>

namespace handofftest {

std::unique_ptr<handoff::WineReadying> recordedReadying(ReadyingLog &log)
{
    // The callback holds log by reference, so log must outlive the returned object; it answers
    // true for whatever program it is given.
    return std::make_unique<handoff::WineReadying>(wine::debianInstallation, [&log](const QByteArray &program, const QByteArray &) {
        log.programs << program;
        return true;
    });
}

bool putWindowsProgram(const QString &path, bool x86)
{
    const QByteArray content = fixtures::windowsProgram(x86);
    QFile file(path);
    // A short write fails too, since its count then differs from the size of the content.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

WindowsDrillOnPath::WindowsDrillOnPath()
    : m_startPath(qgetenv("PATH"))
{
    // In this order nothing is written when the temporary folder could not be made.
    m_valid = m_folder.isValid() && putWindowsProgram(m_folder.filePath(QStringLiteral("drill.exe")));
    qputenv("PATH", QFile::encodeName(m_folder.path()));
}

WindowsDrillOnPath::~WindowsDrillOnPath()
{
    qputenv("PATH", m_startPath);
}

} // namespace handofftest
