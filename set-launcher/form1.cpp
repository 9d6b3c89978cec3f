// SPDX-License-Identifier: GPL-3.0-or-later
#include "form1.h"

#include "launcherstart.h"
#include "ui_form1.h"

#include <handoff/handoff.h>
#include <handoff/winereadying.h>
#include <windowing/displaywindows.h>

#include <QTimer>

namespace {

// The exercise program as the launcher starts it, its windows looked for on
// the X display.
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
    , m_exerciseStart(std::make_unique<LauncherStart>(exerciseProgram()))
    , m_wineReadying(std::make_unique<handoff::WineReadying>())
{
    ui->setupUi(this);
    ui->mxFlatComboBox1->setOnChange([this] { mxFlatComboBox1Change(); });
}

// Defined here, where the types the header only forward-declares are complete, as the unique_ptr
// members need for deletion.
TForm1::~TForm1() = default;

void TForm1::setExerciseStart(std::unique_ptr<LauncherStart> start)
{
    m_exerciseStart = std::move(start);
}

void TForm1::setWineReadying(std::unique_ptr<handoff::WineReadying> readying)
{
    m_wineReadying = std::move(readying);
}

void TForm1::paintEvent(QPaintEvent *event)
{
    vcl::TForm::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    // The zero timer fires once control is back in the event loop, so the readying does not hold
    // up this paint. The member is read only then, so a replacement set meanwhile is the one used.
    QTimer::singleShot(0, this, [this] { m_wineReadying->readyOnce(); });
}

void TForm1::mxFlatComboBox1Change()
{
    // For "№1" … "№7" the hand-off writes the set's digit.
    handoff::handOffSet(ui->mxFlatComboBox1->currentText(), *m_exerciseStart);
    // An exception from the hand-off or the start skips this line, so the launcher stays for
    // another pick.
    m_exerciseStart->endLauncher();
}
