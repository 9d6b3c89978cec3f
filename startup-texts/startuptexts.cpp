// SPDX-License-Identifier: GPL-3.0-or-later
#include "startuptexts.h"

// Supplies the Belarusian wording for start-up, usage help and start-up errors, plus the package
// version string. The lines are templates: nothing is substituted here, so the %1, %2 and %3
// markers go out as they stand, and a reworded line has to keep the same markers with the same
// meanings. The two functions share no state and can be called in either order.
vcl::StartupTexts belarusianStartupTexts()
{
    vcl::StartupTexts texts;
    texts.usage = QStringLiteral("Выкарыстанне: %1 [ПАРАМЕТР]");
    texts.withoutOptions = QStringLiteral("Без параметраў праграма адкрывае сваё акно.");
    texts.optionsHeading = QStringLiteral("Параметры:");
    texts.helpOption = QStringLiteral("Паказаць гэтую даведку і выйсці.");
    texts.versionOption = QStringLiteral("Паказаць нумар версіі і выйсці.");
    texts.moreHelp = QStringLiteral("Падрабязней: man %1");
    // %1 stands here twice, as the prefix and in the suggested command; QString::arg replaces
    // every occurrence of a marker, so a single argument fills both.
    texts.unknownArgument = QStringLiteral("%1: невядомы параметр «%2»; спіс параметраў: %1 --help");
    // Adjacent literals are joined into one, so the space before the closing quote is what keeps
    // the two halves of the sentence apart.
    texts.noDisplay = QStringLiteral("%1: няма графічнага дысплея (зменная DISPLAY не зададзена або яе X-сервер не працуе); "
                                     "запусціце праграму ў сеансе працоўнага стала");
    texts.displayUnreachable = QStringLiteral("%1: няма графічнага дысплея: X-дысплей «%2» не адказвае; "
                                              "запусціце праграму ў сеансе працоўнага стала");
    texts.displayNameInvalid = QStringLiteral("%1: няма графічнага дысплея: назва X-дысплея «%2» у DISPLAY няправільная; "
                                              "запусціце праграму ў сеансе працоўнага стала");
    // %3 is the value of XAUTHORITY, kept in quotation marks so that an empty one still shows as
    // «».
    texts.displayRefused = QStringLiteral("%1: няма графічнага дысплея: X-дысплей «%2» адмовіў у доступе (XAUTHORITY: «%3»); "
                                          "запусціце праграму ад імя карыстальніка гэтага сеанса або ўкажыце ў XAUTHORITY "
                                          "файл ключоў гэтага сеанса");
    texts.screenMissing = QStringLiteral("%1: няма графічнага дысплея: у X-дысплея «%2» няма экрана %3; "
                                         "запусціце праграму ў сеансе працоўнага стала");
    texts.waylandWithoutPlugin = QStringLiteral("%1: сеанс прапануе толькі Wayland, а модуля Wayland для Qt няма; "
                                                "усталюйце пакет qt6-wayland");
    texts.unknownPlatform = QStringLiteral("%1: платформы «%2», названай у QT_QPA_PLATFORM, у Qt няма; "
                                           "выдаліце гэтую зменную або ўкажыце ў ёй xcb");
    // Unlike the line for a platform Qt lacks, this one advises only removing the variable, since
    // the program then chooses a platform itself.
    texts.platformWithoutSession = QStringLiteral("%1: платформа «%2», названая ў QT_QPA_PLATFORM, тут не працуе; "
                                                  "выдаліце гэтую зменную, і праграма выбера платформу сама");
    texts.noPlatformNamed = QStringLiteral("%1: у QT_QPA_PLATFORM («%2») не названа ніводнай платформы; "
                                           "выдаліце гэтую зменную або ўкажыце ў ёй xcb");
    texts.platformCannotStart = QStringLiteral("%1: платформа «%2», названая ў QT_QPA_PLATFORM, тут не можа запусціцца; "
                                               "выдаліце гэтую зменную, і праграма выбера платформу сама");
    // Does not blame QT_QPA_PLATFORM, so the advice is to use a desktop session, not to change the
    // variable.
    texts.platformFailed = QStringLiteral("%1: графічная платформа «%2» не запусцілася; "
                                          "запусціце праграму ў сеансе працоўнага стала");
    // %2 is how many more descriptors are needed, not the total limit to set.
    texts.tooFewDescriptors = QStringLiteral("%1: дазволена занадта мала файлавых дэскрыптараў (ulimit -n); "
                                             "патрэбна яшчэ не менш за %2");
    // %3 is a part of %2, not an addition: with 300 and 64 the line asks for 300 MB more, 64 of
    // them for thread stacks.
    texts.tooLittleMemory = QStringLiteral("%1: дазволена занадта мала памяці (ulimit -v); "
                                           "патрэбна яшчэ не менш за %2 МБ адраснай прасторы, з іх %3 МБ на стэкі патокаў (ulimit -s)");
    texts.tooFewThreads = QStringLiteral("%1: дазволена занадта мала працэсаў і патокаў (ulimit -u); "
                                         "патрэбна яшчэ не менш за %2");
    texts.threadFailed = QStringLiteral("%1: праграма не змагла запусціць свой паток: дазволена занадта мала памяці "
                                        "(ulimit -v, ulimit -s) або працэсаў і патокаў (ulimit -u)");
    return texts;
}

QString packageVersion()
{
    // PACKAGE_VERSION must expand to a string literal, because QStringLiteral builds the string at
    // compile time.
    return QStringLiteral(PACKAGE_VERSION);
}
