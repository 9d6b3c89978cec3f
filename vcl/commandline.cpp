// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace vcl {
namespace {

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

QString helpText(const QString &program, const QString &summary, const QList<QCommandLineOption> &options)
{
    QString text = QStringLiteral("Выкарыстанне: %1 [ПАРАМЕТР]\n%2\n\n"
                                  "Без параметраў праграма адкрывае сваё акно.\n\nПараметры:\n")
                       .arg(program, summary);
    qsizetype width = 0;
    for (const QCommandLineOption &option : options)
        width = std::max(width, spelled(option).size());
    for (const QCommandLineOption &option : options)
        text += QStringLiteral("  %1  %2\n").arg(spelled(option).leftJustified(width), option.description());
    return text + QStringLiteral("\nПадрабязней: man %1\n").arg(program);
}

// Whether the parser takes these arguments as options only.
bool acceptable(QCommandLineParser &parser, const QStringList &arguments)
{
    return parser.parse(arguments) && parser.positionalArguments().isEmpty();
}

// The first argument, as typed, that the parser does not take on its own.
QString rejectedArgument(QCommandLineParser &parser, const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        if (!acceptable(parser, {arguments.constFirst(), argument}))
            return argument;
    }
    return arguments.constLast();
}

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[], const char *programName, const QString &summary)
{
    if (argc <= 1)
        return std::nullopt;
    const QString program = QString::fromLocal8Bit(programName);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Паказаць гэтую даведку і выйсці."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Паказаць нумар версіі і выйсці."));
    QCommandLineParser parser;
    parser.addOptions({help, version});

    if (!acceptable(parser, arguments)) {
        print(stderr, QStringLiteral("%1: невядомы параметр «%2»; спіс параметраў: %1 --help\n")
                          .arg(program, rejectedArgument(parser, arguments)));
        return 2;
    }
    if (parser.isSet(help))
        print(stdout, helpText(program, summary, {help, version}));
    else
        print(stdout, QStringLiteral("%1 %2\n").arg(program, QStringLiteral(VCL_PACKAGE_VERSION)));
    return 0;
}

} // namespace vcl
