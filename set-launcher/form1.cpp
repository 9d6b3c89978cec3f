// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "exercisestart.h"
#include "ui_form1.h"

#include <vcl/codepage.h>
#include <vcl/textfile.h>

TForm1::TForm1(QWidget *parent)
    : vcl::TForm(parent)
    , ui(std::make_unique<Ui::Form1>())
    , m_exerciseStart(std::make_unique<ExerciseStart>())
{
    ui->setupUi(this);
    ui->mxFlatComboBox1->setOnChange([this] { mxFlatComboBox1Change(); });
}

TForm1::~TForm1() = default;

void TForm1::setExerciseStart(std::unique_ptr<ExerciseStart> start)
{
    m_exerciseStart = std::move(start);
}

void TForm1::mxFlatComboBox1Change()
{
    vcl::TextFile F(QStringLiteral("1.txt"));
    F.Rewrite();
    // In the code page "№" is one character, so for "№1" … "№7" the second
    // character is the set's digit.
    const QByteArray text = vcl::toWindows1251(ui->mxFlatComboBox1->currentText());
    F.WriteLn(text.mid(1, 1));
    F.Close();
    m_exerciseStart->startExercise();
    m_exerciseStart->endLauncher();
}
