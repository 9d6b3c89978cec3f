// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what Designer's stand-ins declare (declaredInterface), each class
// after a line "class NAME", for the test that holds them to the layer.
#include "declared.h"
#include "standins.h"

#include <cstdio>

int main()
{
    for (const QMetaObject *meta : {&vcl::TForm::staticMetaObject, &vcl::TMemo::staticMetaObject,
                                    &vcl::TmxFlatComboBox::staticMetaObject, &vcl::TmxFlatLabel::staticMetaObject,
                                    &vcl::TButton::staticMetaObject}) {
        std::printf("class %s\n", meta->className());
        for (const QString &line : declaredInterface(*meta))
            std::printf("%s\n", qPrintable(line));
    }
    return 0;
}
