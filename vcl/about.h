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
    // Too few file descriptors; %2 is how many more are needed.
    QString tooFewDescriptors;
    // Too small an address-space limit; %2 is how many more MiB are needed.
    QString tooLittleMemory;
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
