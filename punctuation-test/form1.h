// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vcl/form.h>

#include <QAccessible>

#include <array>
#include <memory>

class QCheckBox;
namespace vcl {
class TMemo;
}

namespace Ui {
class TForm1;
}

// The test window: ten sentences with a "Правільна" box each, and the results
// panel that checking reveals.
//
// For a learner who uses a screen reader, each box is named with its item's
// number and describes its sentence; while a screen reader is running, the
// rules in the results panel are tab stops after the boxes, and checking
// moves the focus to the first rule so that the results are read at once.
class TForm1 : public vcl::TForm, private QAccessible::ActivationObserver
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

public Q_SLOTS:
    // Checks the answers: the rule of every ticked item gives way to
    // "Адказ правільны", the others keep their rule and correction set; then
    // the button is disabled and the results panel shown.
    void Button1Click();

private:
    void accessibilityActiveChanged(bool active) override;
    // The rules take the focus by Tab while a screen reader is running and
    // the results are shown.
    void updateRuleTabStops();
    bool resultsShown() const;

    // One test item: its answer box, its sentence and its rule.
    struct Item {
        QCheckBox *answer;
        vcl::TMemo *sentence;
        vcl::TMemo *rule;
    };
    std::array<Item, 10> items() const;

    std::unique_ptr<Ui::TForm1> ui;
    bool m_screenReader = false;
};
