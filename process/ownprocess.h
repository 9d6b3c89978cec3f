// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace process {

// Descriptors a desktop program must be able to open besides those it has at
// start: the windowing system's connection and wake-up channels, fonts, the
// error box, a started program, with room to spare.
inline constexpr int descriptorsNeeded = 48;

// Address space, in MiB, a desktop program must still be able to map at
// start besides its libraries and the stacks of Qt's threads: the
// platform's libraries, the fonts, the window's images. The test window
// needs about 27 beyond what it has at start; twice that and more leaves
// room for a screen reader's connection and an error box.
inline constexpr int addressSpaceHeadroomMiB = 64;

// Threads a desktop program must be able to start besides its own: Qt
// starts one that reads the X connection and one for the D-Bus connections
// (the accessibility bridge, the desktop's settings), and waits for each
// forever when it cannot be started.
inline constexpr int threadsNeeded = 2;

// Descriptors kept open from start-up and closed just before an error box is
// shown, so that the box can be drawn when the process has run out.
inline constexpr int descriptorReserve = 16;

// The start-up steps of a desktop program that writes files, taken before
// the application object exists:
//  - SIGCHLD is back at its default, whatever the parent left, so that the
//    programs this one starts can be waited for;
//  - a write beyond the file-size limit fails with EFBIG, reported as any
//    other write error, instead of SIGXFSZ ending the process;
//  - a write to a pipe nobody reads (a standard error whose reader has
//    gone) fails with EPIPE instead of SIGPIPE ending the process; a
//    standard stream the parent left closed is opened on /dev/null;
//  - the soft limit of open descriptors is raised to the hard one;
//  - the X display is not asked for shared-memory images: each one comes
//    with a descriptor, and one the process has no room for leaves the
//    connection waiting for it forever (a window that neither draws nor
//    answers); images sent over the connection need none;
//  - the descriptor reserve is taken, with the lowest numbers free, so that
//    it helps under any limit the process is later given.
// Returns false when fewer than descriptorsNeeded descriptors can be
// opened: the windowing system would then fail where the program cannot
// report it, and leave a window that never answers.
bool prepareProcess();

// The stack, in MiB (rounded up), that each new thread gets: the stack
// limit's size (ulimit -s), as the C library gives it to every thread
// started with default attributes, as Qt starts its own.
int threadStackMiB();

// Address space, in MiB, a desktop program must still be able to map at
// start: the headroom, and a stack for each of the threads Qt starts.
int addressSpaceNeededMiB();

// Whether addressSpaceNeededMiB() more can be mapped under the
// address-space limit (ulimit -v). Below it Qt cannot start the threads it
// waits for, and the program would hang before its window appears.
bool addressSpaceSuffices();

// Whether threadsNeeded more threads can run at once besides this one, as
// the limit of processes and threads (ulimit -u, or a control group's) and
// the address space let them: they are started as Qt starts its own (with
// default attributes, so with stacks of the stack limit's size), held until
// all run, and ended. Below it Qt hangs before its window appears.
bool threadsCanStart();

// Keeps the D-Bus library from starting a session bus of its own
// ("autolaunch", which outlives the program) when the session has none: the
// session bus is then looked for only where a user session keeps it
// ($XDG_RUNTIME_DIR/bus). A session bus named in the environment is used as
// it is.
void avoidSessionBusAutolaunch();

// Sets QT_QPA_PLATFORM to the platform chosen for this process alone, where
// the user has set none.
void choosePlatform(const char *platform);

// What changes prepareProcess, avoidSessionBusAutolaunch and choosePlatform
// make for this process alone are recorded for the programs it starts
// (process::childDefaults), which get them back.

// Closes the descriptor reserve (for an error box), and takes it again once
// prepareProcess has taken it first.
void releaseDescriptorReserve();
void restoreDescriptorReserve();

} // namespace process
