// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

namespace vcl {

// A push button in the classic desktop's manner: besides Space, Enter presses
// the button that has the keyboard focus, also where it is not a dialog's
// default button.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace vcl
