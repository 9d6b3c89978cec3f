// SPDX-License-Identifier: GPL-3.0-or-later
#include "button.h"

#include "application.h"

#include <QKeyEvent>

namespace vcl {

// Funnels mouse and keyboard clicks into one signal, whose handler is read at click time.
TButton::TButton(QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] { callEventHandler(m_onClick); });
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Auto-repeats of a held key go on to QPushButton, not into another animated click.
    if (enter && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
        animateClick();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace vcl
