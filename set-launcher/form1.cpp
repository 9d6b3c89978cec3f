// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "launcherstart.h"
#include "ui_form1.h"

#include <handoff/handoff.h>

TForm1::TForm1(QWidget *parent)
    : vcl::TForm(parent)
    , ui(std::make_unique<Ui::Form1>())
    , m_exerciseStart(std::make_unique<LauncherStart>())
{
    ui->setupUi(this);
    ui->mxFlatComboBox1->setOnChange([this] { mxFlatComboBox1Change(); });
}

TForm1::~TForm1() = default;

void TForm1::setExerciseStart(std::unique_ptr<LauncherStart> start)
{
    m_exerciseStart = std::move(start);
}

void TForm1::mxFlatComboBox1Change()
{
    // For "№1" … "№7" the hand-off writes the set's digit.
    handOffSet(ui->mxFlatComboBox1->currentText(), *m_exerciseStart);
    m_exerciseStart->endLauncher();
}
