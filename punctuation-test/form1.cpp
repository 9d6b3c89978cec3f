// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "ui_form1.h"

TForm1::TForm1(QWidget *parent)
    : vcl::TForm(parent)
    , ui(std::make_unique<Ui::Form1>())
{
    ui->setupUi(this);

    // What a screen reader says: the memos are numbered, and each answer box
    // carries the sentence it judges.
    int number = 0;
    for (const Item &item : items()) {
        ++number;
        item.sentence->setAccessibleName(QStringLiteral("Сказ %1").arg(number));
        item.rule->setAccessibleName(QStringLiteral("Правіла %1").arg(number));
        item.answer->setAccessibleDescription(item.sentence->lines().join(QString()));
    }
}

TForm1::~TForm1() = default;

std::array<TForm1::Item, 10> TForm1::items() const
{
    return {{
        {ui->CheckBox1, ui->Memo1, ui->Memo11},
        {ui->CheckBox2, ui->Memo2, ui->Memo12},
        {ui->CheckBox3, ui->Memo3, ui->Memo13},
        {ui->CheckBox4, ui->Memo4, ui->Memo14},
        {ui->CheckBox5, ui->Memo5, ui->Memo15},
        {ui->CheckBox6, ui->Memo6, ui->Memo16},
        {ui->CheckBox7, ui->Memo7, ui->Memo17},
        {ui->CheckBox8, ui->Memo8, ui->Memo18},
        {ui->CheckBox9, ui->Memo9, ui->Memo19},
        {ui->CheckBox10, ui->Memo10, ui->Memo20},
    }};
}

void TForm1::Button1Click()
{
    for (const Item &item : items()) {
        if (item.answer->isChecked())
            item.rule->setText(QStringLiteral("Адказ правільны"));
    }
    ui->Button1->setEnabled(false);
    ui->GroupBox2->setVisible(true);
}
