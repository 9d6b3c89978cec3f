// SPDX-License-Identifier: GPL-3.0-or-later
#include <vcl/flatcombobox.h>
#include <vcl/memo.h>

#include <support/testmain.h>

#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The texts of a menu and its submenus, each without the key shortcut Qt
// writes after a tab; separators left out.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text().section(u'\t', 0, 0);
        if (action->menu())
            texts << menuTexts(action->menu());
    }
    return texts;
}

// The menu a right-click on the widget opens (Qt pops it up and returns),
// closed again: its texts, or nothing when no menu opened within a second.
QStringList rightClickMenu(QWidget *widget)
{
    const QPoint at(3, 3);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &click);
    QDeadlineTimer deadline(1000);
    while (!QApplication::activePopupWidget() && !deadline.hasExpired())
        QTest::qWait(10);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return {};
    const QStringList texts = menuTexts(menu);
    menu->close();
    return texts;
}

} // namespace

// The right-click menus a learner can open, in the launcher's field and in the
// test's texts, say Qt's words in Belarusian.
class QtWordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rightClickMenus_data();
    void rightClickMenus();
};

void QtWordsTest::rightClickMenus_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QStringList>("texts");
    const QStringList editing{u"&Адрабіць"_s,   u"&Паўтарыць"_s, u"&Выразаць"_s,    u"&Капіраваць"_s,
                              u"&Уставіць"_s,   u"Выдаліць"_s,   u"Вылучыць усё"_s};
    QTest::newRow("the launcher's field") << u"combo"_s << editing;
    QTest::newRow("an edit field") << u"line"_s << editing;
    QTest::newRow("a memo the learner may edit") << u"memo"_s << editing;
    QTest::newRow("a read-only memo") << u"read-only memo"_s << QStringList{u"&Капіраваць"_s, u"Вылучыць усё"_s};
}

void QtWordsTest::rightClickMenus()
{
    QFETCH(QString, widget);
    QFETCH(QStringList, texts);
    QWidget window;
    window.resize(200, 100);
    QWidget *target = nullptr;
    if (widget == u"combo"_s) {
        auto *combo = new vcl::TmxFlatComboBox(&window);
        combo->addItems({u"№1"_s, u"№2"_s});
        target = combo->lineEdit();
    } else if (widget == u"line"_s) {
        auto *line = new QLineEdit(u"слова"_s, &window);
        line->selectAll();
        target = line;
    } else {
        auto *memo = new vcl::TMemo(&window);
        memo->resize(180, 60);
        memo->setText(u"Правільна"_s);
        memo->setReadOnly(widget == u"read-only memo"_s);
        memo->selectAll();
        target = memo->viewport();
    }
    QVERIFY(target);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList shown = rightClickMenu(target);
    QCOMPARE(shown, texts);
    for (const QString &text : shown)
        QVERIFY2(!text.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(text));
}

SUPPORT_TEST_MAIN(QtWordsTest)
#include "tst_qtwords.moc"
