// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "resultlink.h"
#include "ui_form1.h"
#include "ui_results.h"

#include "backgroundstart.h"

#include <handoff/handoff.h>
#include <handoff/winereadying.h>
#include <vcl/application.h>
#include <vcl/memo.h>
#include <windowing/displaywindows.h>

#include <QCheckBox>

namespace {

// The link that makes a result the way to its correction set.
ResultLink *linkOf(const vcl::TMemo *rule)
{
    return rule->findChild<ResultLink *>(QString(), Qt::FindDirectChildrenOnly);
}

// The exercise program as the test starts it, its windows looked for on the
// X display.
handoff::ExerciseProgram exerciseProgram()
{
    handoff::ExerciseProgram program;
    program.setWindowSource(windowing::displayWindows);
    return program;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : vcl::TForm(parent)
    , ui(std::make_unique<Ui::Form1>())
    , m_wineReadying(std::make_unique<handoff::WineReadying>())
{
    setExerciseStart(std::make_unique<BackgroundExerciseStart>(this, exerciseProgram()));
    ui->setupUi(this);
    ui->Button1->setOnClick([this] { Button1Click(); });

    // Item N's answer box is CheckBox<N> and its sentence Memo<N>; its
    // rule, made later with the results panel, is Memo<N + ItemCount>.
    for (int n = 1; n <= ItemCount; ++n) {
        Item &item = m_items[n - 1];
        item.answer = findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(n));
        item.sentence = findChild<vcl::TMemo *>(QStringLiteral("Memo%1").arg(n));
        if (!item.answer || !item.sentence)
            qFatal("form1.ui lacks a control of item %d", n);
    }

    // What a screen reader says: the memos are numbered, and each answer box
    // is named with its item's number before its caption and carries the
    // sentence it judges.
    int number = 0;
    for (const Item &item : m_items) {
        ++number;
        item.sentence->setAccessibleName(QStringLiteral("Сказ %1").arg(number));
        item.answer->setAccessibleName(QStringLiteral("Сказ %1, %2").arg(number).arg(item.answer->text()));
        item.answer->setAccessibleDescription(item.sentence->lines().join(QString()));
    }

    QAccessible::installActivationObserver(this);
    accessibilityActiveChanged(QAccessible::isActive());
}

TForm1::~TForm1()
{
    QAccessible::removeActivationObserver(this);
}

const std::array<TForm1::Item, TForm1::ItemCount> &TForm1::items()
{
    makeResults();
    return m_items;
}

void TForm1::makeResults()
{
    if (m_results)
        return;
    m_results = std::make_unique<Ui::GroupBox2>();
    m_results->setupUi(ui->GroupBox2);
    int number = 0;
    QWidget *previous = ui->Button1;
    for (Item &item : m_items) {
        ++number;
        item.rule = ui->GroupBox2->findChild<vcl::TMemo *>(QStringLiteral("Memo%1").arg(number + ItemCount));
        if (!item.rule)
            qFatal("results.ui lacks the rule of item %d", number);
        item.rule->setAccessibleName(QStringLiteral("Вынік %1").arg(number));
        // Where the rules stand in the tab order once they are tab stops.
        setTabOrder(previous, item.rule);
        previous = item.rule;
        connect(new ResultLink(item.rule), &ResultLink::activated, this, &TForm1::startSet);
    }
    updateRuleTabStops();
}

void TForm1::setExerciseStart(std::unique_ptr<handoff::ExerciseStart> start)
{
    m_exerciseStart = std::move(start);
    m_exerciseStart->onBusyChanged = [this](bool busy) { showStartBusy(busy); };
    showStartBusy(m_exerciseStart->busy());
}

void TForm1::setWineReadying(std::unique_ptr<handoff::WineReadying> readying)
{
    m_wineReadying = std::move(readying);
}

void TForm1::startSet(int set)
{
    // A pick while a start is watched is dropped: the program started may
    // not have read "1.txt" yet.
    if (m_exerciseStart->busy())
        return;
    // The set as the launcher lists it: "№" and the digit.
    vcl::callEventHandler([this, set] { handoff::handOffSet(QStringLiteral("№%1").arg(set), *m_exerciseStart); });
}

void TForm1::showStartBusy(bool busy)
{
    if (!m_results)
        return;
    for (const Item &item : m_items)
        linkOf(item.rule)->showBusy(busy);
}

void TForm1::accessibilityActiveChanged(bool active)
{
    m_screenReader = active;
    // A screen reader finds the results panel whole, as it finds the rest of
    // the window, and hears of every text change: the rules lay their text
    // out now rather than while the learner moves among them after checking
    // (see Button1Click).
    if (active) {
        makeResults();
        for (const Item &item : m_items)
            item.rule->layOutNow();
    }
    updateRuleTabStops();
}

bool TForm1::resultsShown() const
{
    return !ui->GroupBox2->isHidden();
}

void TForm1::updateRuleTabStops()
{
    if (!m_results)
        return;
    for (const Item &item : m_items)
        item.rule->setTabStop(resultsShown() && (m_screenReader || linkOf(item.rule)->set()));
}

void TForm1::Button1Click()
{
    makeResults();
    if (m_screenReader) {
        // The first rule takes the focus before any rule's text changes, and
        // before the panel shows: when Orca hears of a memo's new text before
        // it hears that the focus moved to that memo, it takes the focus as
        // there already and does not read the memo.
        for (const Item &item : m_items)
            item.rule->setTabStop(true);
        m_items.front().rule->setFocus(Qt::OtherFocusReason);
    }
    for (const Item &item : m_items) {
        if (item.answer->isChecked())
            item.rule->setText(QStringLiteral("Адказ правільны"));
    }
    ui->Button1->setEnabled(false);
    ui->GroupBox2->setVisible(true);
    // Only now that the button is disabled: a disabled button hands its
    // focus on to the next control, which is to be an answer box, as before
    // results could take the focus, and not a result.
    bool setNamed = false;
    for (const Item &item : m_items) {
        linkOf(item.rule)->offer();
        setNamed = setNamed || linkOf(item.rule)->set().has_value();
    }
    updateRuleTabStops();
    if (setNamed)
        m_wineReadying->readyOnce();
}
