// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace wine {

// A Wine prefix is made in a work folder beside it and moved into place
// whole: "PREFIX.unfinished-XXXXXX", with the new prefix in its folder
// "wine". Its maker holds a lock (flock) on its file "lock" for as long as
// it works there, so that a start meanwhile (two programs open) leaves it
// alone; whatever ended its maker (no room, a signal, the power), the lock
// is gone with it, and the next start removes the folder
// (removeUnfinished). readying.sh makes its work folders the same way.
inline constexpr char unfinishedInfix[] = ".unfinished-";
inline constexpr char workFolderLock[] = "lock";

class WorkFolder
{
public:
    // Makes a work folder beside the prefix and takes its lock; error()
    // tells why there is none (the errno of making it).
    explicit WorkFolder(const QByteArray &prefix);
    // Removes the folder with what is left in it, then lets go of the lock.
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    bool isValid() const { return m_lock >= 0; }
    int error() const { return m_error; }
    // The folder the new prefix is made in, to be moved into place.
    QByteArray prefixPath() const { return m_path + "/wine"; }

private:
    QByteArray m_path;
    int m_lock = -1;
    int m_error = 0;
};

// Removes the work folders beside the prefix, of this user, whose makers
// are gone: those no one holds the lock of, and those an older version of
// the programs left ("PREFIX.new-XXXXXX", "PREFIX.setup-XXXXXX", never
// locked) once they are ten minutes old.
void removeUnfinished(const QByteArray &prefix);

} // namespace wine
