// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vcl/form.h>

#include <array>
#include <memory>

class QCheckBox;
namespace vcl {
class TMemo;
}

namespace Ui {
class Form1;
}

// The test window: ten sentences with a "Правільна" box each, and the results
// panel that checking reveals.
class TForm1 : public vcl::TForm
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
    // One test item: its answer box, its sentence and its rule.
    struct Item {
        QCheckBox *answer;
        vcl::TMemo *sentence;
        vcl::TMemo *rule;
    };
    std::array<Item, 10> items() const;

    std::unique_ptr<Ui::Form1> ui;
};
