// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vcl/form.h>

#include <memory>

class LauncherStart;
namespace handoff {
class WineReadying;
}

namespace Ui {
class Form1;
}

// The launcher window: the learner picks one of the seven correction sets and
// the choice is handed to the exercise program.
class TForm1 : public vcl::TForm
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Replaces what happens after the hand-off file is written.
    void setExerciseStart(std::unique_ptr<LauncherStart> start);
    // Replaces what makes Wine ready for the exercise program once the
    // window has first been drawn.
    void setWineReadying(std::unique_ptr<handoff::WineReadying> readying);

    // The combo box's change event (its OnChange handler): writes the second
    // character of the field's text (Windows-1251) and CR LF to "1.txt" in the
    // working folder, starts "drill.exe" and ends the launcher. A file error
    // leaves as rtl::EInOutError, with nothing started and the window as it
    // is; a start that fails leaves as EExerciseStart, the file written and
    // the window as it is.
    void mxFlatComboBox1Change();

protected:
    // The first paint is followed by Wine being made ready for a Windows
    // drill.exe, while the learner reads the list: the window shows first.
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<Ui::Form1> ui;
    std::unique_ptr<LauncherStart> m_exerciseStart;
    std::unique_ptr<handoff::WineReadying> m_wineReadying;
    bool m_painted = false;
};
