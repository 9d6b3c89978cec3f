// SPDX-License-Identifier: GPL-3.0-or-later
// Designer's stand-ins for the layer's widgets (tools/designer/standins.h)
// declare the same properties, in the same order and with the same types and
// keys, and the same signals as the layer's classes: a property added to the
// layer and not to its stand-in fails here.
#include <vcl/button.h>
#include <vcl/flatcombobox.h>
#include <vcl/flatlabel.h>
#include <vcl/form.h>
#include <vcl/memo.h>

#include "declared.h"

#include <support/testmain.h>

#include <QMap>
#include <QProcess>
#include <QTest>

class DesignerStandInsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameInterface_data();
    void sameInterface();

private:
    QMap<QString, QStringList> standIns;
};

// What the stand-ins declare, class by class, as their own program prints it.
void DesignerStandInsTest::initTestCase()
{
    QProcess printer;
    printer.start(QStringLiteral(STANDIN_INTERFACES), {});
    QVERIFY2(printer.waitForFinished(30'000), qPrintable(printer.errorString()));
    QCOMPARE(printer.exitCode(), 0);
    QString current;
    for (const QString &line : QString::fromUtf8(printer.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("class "))) {
            current = line.mid(6);
            standIns[current];
        } else
            standIns[current] << line;
    }
}

void DesignerStandInsTest::sameInterface_data()
{
    QTest::addColumn<const QMetaObject *>("layer");
    for (const QMetaObject *meta : {&vcl::TForm::staticMetaObject, &vcl::TMemo::staticMetaObject,
                                    &vcl::TmxFlatComboBox::staticMetaObject, &vcl::TmxFlatLabel::staticMetaObject,
                                    &vcl::TButton::staticMetaObject})
        QTest::newRow(meta->className()) << meta;
}

void DesignerStandInsTest::sameInterface()
{
    QFETCH(const QMetaObject *, layer);
    const QString name = QString::fromLatin1(layer->className());
    QVERIFY2(standIns.contains(name), qPrintable(QStringLiteral("no stand-in for ") + name));
    // As text, so that a failure shows both lists whole.
    QCOMPARE(standIns.value(name).join(u'\n'), declaredInterface(*layer).join(u'\n'));
}

SUPPORT_GUILESS_TEST_MAIN(DesignerStandInsTest)

#include "tst_designerstandins.moc"
