// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the folder Qt loads its plugins from, as the programs ask Qt for it,
// so that the display tests look for Qt's Wayland plugin where the programs
// do.
#include <QLibraryInfo>

#include <cstdio>

int main()
{
    std::puts(qPrintable(QLibraryInfo::path(QLibraryInfo::PluginsPath)));
    return 0;
}
