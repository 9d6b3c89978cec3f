// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

#include <functional>

namespace vcl {

// A push button in the classic desktop's manner: besides Space, Enter presses
// the button that has the keyboard focus, also where it is not a dialog's
// default button.
//
// OnClick is its click event. The handler runs through callEventHandler: what
// it throws is reported by the application object and never passes through
// Qt's code, and it does not run once the application has been terminated
// or while an error box is up.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

    // The click event's handler (none by default).
    void setOnClick(std::function<void()> handler) { m_onClick = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onClick;
};

} // namespace vcl
