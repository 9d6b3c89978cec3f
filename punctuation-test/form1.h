// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vcl/form.h>

#include <QAccessible>

#include <array>
#include <memory>

class ExerciseStart;
class QCheckBox;
class ResultLink;
namespace vcl {
class TMemo;
}

namespace Ui {
class Form1;
}

// The test window: ten sentences with a "Правільна" box each, and the results
// panel that checking reveals.
//
// After checking, a result that names a correction set starts that set (a
// double click, or Enter while it has the focus) through the launcher's
// hand-off: "1.txt" in the working folder, then "drill.exe". The test stays
// open for the next set. These results are tab stops after the boxes.
//
// For a learner who uses a screen reader, each box is named with its item's
// number and describes its sentence; while a screen reader is running, all
// results are tab stops after the boxes, and checking moves the focus to the
// first one so that the results are read at once.
class TForm1 : public vcl::TForm, private QAccessible::ActivationObserver
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Replaces what starts the exercise program once "1.txt" is written.
    void setExerciseStart(std::unique_ptr<ExerciseStart> start);

public Q_SLOTS:
    // Checks the answers: the rule of every ticked item gives way to
    // "Адказ правільны", the others keep their rule and correction set; then
    // the button is disabled and the results panel shown.
    void Button1Click();

private:
    void accessibilityActiveChanged(bool active) override;
    // Once the results are shown, those that name a set take the focus by
    // Tab, and while a screen reader is running all of them do.
    void updateRuleTabStops();
    // Hands the set to the exercise program; a failure is told in the
    // application's error box.
    void startSet(int set);
    bool resultsShown() const;

    // One test item: its answer box, its sentence and its rule.
    struct Item {
        QCheckBox *answer;
        vcl::TMemo *sentence;
        vcl::TMemo *rule;
    };
    std::array<Item, 10> items() const;

    std::unique_ptr<Ui::Form1> ui;
    std::unique_ptr<ExerciseStart> m_exerciseStart;
    bool m_screenReader = false;
};
