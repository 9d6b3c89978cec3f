// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vcl {

// The lines the start-up steps print, in the program's own language. In
// each, %1 is the program's name; further numbers are named where they are
// used.
struct StartupTexts
{
    // --help: the usage line, a sentence on starting without options, the
    // heading of the option list, the two options' descriptions and the
    // closing pointer to the manual page.
    QString usage;
    QString withoutOptions;
    QString optionsHeading;
    QString helpOption;
    QString versionOption;
    QString moreHelp;
    // Any other argument; %2 is that argument.
    QString unknownArgument;
    // No display of any kind in the environment.
    QString noDisplay;
    // An X display that does not answer; %2 is the display's name.
    QString displayUnreachable;
    // DISPLAY holds no X display's name (as ":0." does); %2 is what it holds.
    QString displayNameInvalid;
    // An X display that answers but refuses the connection, as it does to a
    // client without its key (XAUTHORITY names another user's file, or none);
    // %2 is the display's name, %3 the key file the connection offered
    // (XAUTHORITY, or ~/.Xauthority when that is not set).
    QString displayRefused;
    // An X display without the screen its name asks for; %2 is the display's
    // name, %3 the screen's number.
    QString screenMissing;
    // A session that offers only Wayland, without Qt's Wayland plugin.
    QString waylandWithoutPlugin;
    // QT_QPA_PLATFORM names a platform Qt does not have; %2 is the name.
    QString unknownPlatform;
    // QT_QPA_PLATFORM names a platform whose windowing system is not
    // running; %2 is the name.
    QString platformWithoutSession;
    // QT_QPA_PLATFORM is set but names no platform (";", ":"); %2 is what it
    // holds.
    QString noPlatformNamed;
    // A platform QT_QPA_PLATFORM names, which Qt has, fails to start here
    // (linuxfb without a framebuffer, eglfs without a graphics device); %2
    // is the name.
    QString platformCannotStart;
    // The platform Qt chose by itself fails to start, for a cause the checks
    // before Qt did not see; %2 is the platform's name.
    QString platformFailed;
    // Too few threads can be started (ulimit -u); %2 is how many more are
    // needed.
    QString tooFewThreads;
    // Too few file descriptors; %2 is how many more are needed.
    QString tooFewDescriptors;
    // Too small an address-space limit; %2 is how many more MiB are needed,
    // %3 how many of them the threads' stacks take.
    QString tooLittleMemory;
    // Qt could not start one of its threads while the platform started,
    // for a cause the checks before Qt did not see (a limit that leaves too
    // little for what comes after them).
    QString threadFailed;
};

// What a program tells the layer about itself before the layer's start-up
// steps run: its name, its version, the one line --help opens with, and the
// texts those steps print.
struct AboutProgram
{
    QString name;
    QString version;
    QString summary;
    StartupTexts texts;
};

} // namespace vcl
