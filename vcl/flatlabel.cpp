// SPDX-License-Identifier: GPL-3.0-or-later
#include "flatlabel.h"

#include <QPainter>
#include <QStyle>

namespace vcl {

// Follows the mouse with one flag that the enter and leave handlers set, each asking for a
// repaint, and paintEvent picks the text colour from it.
TmxFlatLabel::TmxFlatLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TmxFlatLabel::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QLabel::enterEvent(event);
}

void TmxFlatLabel::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QLabel::leaveEvent(event);
}

void TmxFlatLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto role = m_hovered ? QPalette::HighlightedText : foregroundRole();
    // The flags carry only the alignment, so long text is not wrapped; in a right-to-left layout
    // visualAlignment turns left into right.
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), text(), role);
}

} // namespace vcl
