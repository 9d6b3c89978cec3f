// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace vcl {
namespace {

// Builds the argument list from argv, has the parser judge it as a whole, and turns the verdict
// into text and an exit code. A rejected list is parsed again, one argument at a time, to find
// which to name in the error line. Output is converted to the locale's encoding and flushed at
// once.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// "-h, --help": every name of the option with its dashes.
QString spelled(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return names.join(QStringLiteral(", "));
}

QString helpText(const AboutProgram &about, const QList<QCommandLineOption> &options)
{
    const StartupTexts &texts = about.texts;
    QString text = texts.usage.arg(about.name) + QLatin1Char('\n') + about.summary + QStringLiteral("\n\n")
                   + texts.withoutOptions + QStringLiteral("\n\n") + texts.optionsHeading + QLatin1Char('\n');
    // The widest spelling sets the column: "-v, --version" has 13 characters, so "-h, --help" with
    // 10 gets three spaces of padding.
    qsizetype width = 0;
    for (const QCommandLineOption &option : options)
        width = std::max(width, spelled(option).size());
    for (const QCommandLineOption &option : options)
        text += QStringLiteral("  %1  %2\n").arg(spelled(option).leftJustified(width), option.description());
    return text + QLatin1Char('\n') + texts.moreHelp.arg(about.name) + QLatin1Char('\n');
}

// Whether the parser takes these arguments as options only. "--", which
// ends the options for the parser, is no option of the programs.
bool acceptable(QCommandLineParser &parser, const QStringList &arguments)
{
    // The "--" test looks at the raw list, as the parser swallows that argument without reporting
    // it. Positional arguments can be read only after parse has run.
    return !arguments.mid(1).contains(QStringLiteral("--")) && parser.parse(arguments)
           && parser.positionalArguments().isEmpty();
}

// The first argument, as typed, that the parser does not take on its own.
QString rejectedArgument(QCommandLineParser &parser, const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        // For "-h foo", "-h" passes alone and "foo" is returned.
        if (!acceptable(parser, {arguments.constFirst(), argument}))
            return argument;
    }
    return arguments.constLast();
}

} // namespace

std::optional<int> answerCommandLine(const AboutProgram &about, int argc, char *argv[])
{
    if (argc <= 1)
        return std::nullopt;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, about.texts.helpOption);
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, about.texts.versionOption);
    QCommandLineParser parser;
    parser.addOptions({help, version});

    if (!acceptable(parser, arguments)) {
        // Both values go into one arg call, so a typed "%1" is printed as it stands.
        print(stderr, about.texts.unknownArgument.arg(about.name, rejectedArgument(parser, arguments))
                          + QLatin1Char('\n'));
        return 2;
    }
    // Acceptance with at least one argument leaves only these two options, so without help it is
    // version; given both, help wins.
    if (parser.isSet(help))
        print(stdout, helpText(about, {help, version}));
    else
        print(stdout, QStringLiteral("%1 %2\n").arg(about.name, about.version));
    return 0;
}

} // namespace vcl
