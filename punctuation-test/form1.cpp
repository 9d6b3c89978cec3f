#include "form1.h"

#include "ui_form1.h"

#include <array>

TForm1::TForm1(QWidget *parent)
    : vcl::TForm(parent)
    , ui(std::make_unique<Ui::TForm1>())
{
    // The window icon lives in this library's resources.
    Q_INIT_RESOURCE(punctest);
    ui->setupUi(this);
}

TForm1::~TForm1() = default;

void TForm1::Button1Click()
{
    // Each item's answer box decides the text of the rule memo beside it.
    const std::array<std::pair<QCheckBox *, vcl::TMemo *>, 10> items{{
        {ui->CheckBox1, ui->Memo11},
        {ui->CheckBox2, ui->Memo12},
        {ui->CheckBox3, ui->Memo13},
        {ui->CheckBox4, ui->Memo14},
        {ui->CheckBox5, ui->Memo15},
        {ui->CheckBox6, ui->Memo16},
        {ui->CheckBox7, ui->Memo17},
        {ui->CheckBox8, ui->Memo18},
        {ui->CheckBox9, ui->Memo19},
        {ui->CheckBox10, ui->Memo20},
    }};
    for (const auto &[answer, rule] : items) {
        if (answer->isChecked())
            rule->setText(QStringLiteral("Адказ правільны"));
    }
    ui->Button1->setEnabled(false);
    ui->GroupBox2->setVisible(true);
}
