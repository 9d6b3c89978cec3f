// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vcl/form.h>

#include <QAccessible>

#include <array>
#include <memory>

class QCheckBox;
class ResultLink;
namespace handoff {
class ExerciseStart;
class WineReadying;
}
namespace vcl {
class TMemo;
}

namespace Ui {
class Form1;
class GroupBox2;
}

// The test window: ItemCount sentences with a "Правільна" box each, and the results
// panel that checking reveals.
//
// The results panel's memos are made when they are first needed (checking, a
// screen reader, items()), not at start: ten more text controls are a good
// part of what the window would otherwise do before it first shows.
//
// After checking, a result that names a correction set starts that set (a
// double click, or Enter while it has the focus) through the hand-off:
// "1.txt" in the working folder, then "drill.exe". While that start is
// watched, the pointer over the results is busy and further picks are
// dropped. The test stays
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
    // The number of test items. The window's description has as many of each
    // kind of control (CheckBox1…, Memo1… for the sentences and the rules
    // after them); everything else that counts items, the tests included,
    // goes by this number or by items().
    static constexpr int ItemCount = 10;

    // One test item: its answer box, its sentence and its rule.
    struct Item {
        QCheckBox *answer = nullptr;
        vcl::TMemo *sentence = nullptr;
        vcl::TMemo *rule = nullptr;
    };
    // The items in their order on screen. Their rules are made if they were
    // not yet.
    const std::array<Item, ItemCount> &items();

    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Replaces what starts the exercise program once "1.txt" is written.
    void setExerciseStart(std::unique_ptr<handoff::ExerciseStart> start);
    // Replaces what makes Wine ready for the exercise program once the
    // results first name a correction set.
    void setWineReadying(std::unique_ptr<handoff::WineReadying> readying);

    // The button's click event (its OnClick handler): checks the answers. The
    // rule of every ticked item gives way to "Адказ правільны", the others
    // keep their rule and correction set; then the button is disabled and the
    // results panel shown. When a result names a set, Wine is made ready for
    // a Windows drill.exe while the learner reads.
    void Button1Click();

private:
    void accessibilityActiveChanged(bool active) override;
    // Makes the results panel's memos, once, and fills in the items' rules.
    void makeResults();
    // Once the results are shown, those that name a set take the focus by
    // Tab, and while a screen reader is running all of them do.
    void updateRuleTabStops();
    // Hands the set to the exercise program; a failure is told in the
    // application's error box.
    void startSet(int set);
    // Over the results the pointer shows that a start is being watched.
    void showStartBusy(bool busy);
    bool resultsShown() const;

    std::unique_ptr<Ui::Form1> ui;
    std::unique_ptr<Ui::GroupBox2> m_results;
    std::array<Item, ItemCount> m_items;
    std::unique_ptr<handoff::ExerciseStart> m_exerciseStart;
    std::unique_ptr<handoff::WineReadying> m_wineReadying;
    bool m_screenReader = false;
};
