// SPDX-License-Identifier: GPL-3.0-or-later
#include "memo.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace vcl {

TMemo::TMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    setViewportMargins(0, 0, 0, 0);
    setColor(m_color);
}

void TMemo::setColor(Color color)
{
    m_color = color;
    viewport()->setBackgroundRole(color == clBtnFace ? QPalette::Window : QPalette::Base);
}

void TMemo::setText(const QString &text)
{
    if (m_shown)
        setPlainText(text);
    else
        m_pendingText = text;
}

QString TMemo::text() const
{
    return m_pendingText ? *m_pendingText : toPlainText();
}

void TMemo::showEvent(QShowEvent *event)
{
    // Pending resize events have been delivered by now: the width is real.
    if (!m_shown) {
        m_shown = true;
        if (m_pendingText)
            setPlainText(*std::exchange(m_pendingText, std::nullopt));
    }
    QPlainTextEdit::showEvent(event);
}

QStringList TMemo::lines() const
{
    if (m_pendingText)
        return m_pendingText->split(QLatin1Char('\n'));
    QStringList result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result << block.text();
    return result;
}

void TMemo::setLines(const QStringList &lines)
{
    setText(lines.join(QLatin1Char('\n')));
}

int TMemo::contentHeight() const
{
    qreal bottom = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        bottom = std::max(bottom, blockBoundingGeometry(block).bottom());
    return int(std::ceil(bottom));
}

int TMemo::visualLineCount() const
{
    int count = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        blockBoundingGeometry(block); // lays the block out at the current width
        count += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    }
    return count;
}

} // namespace vcl
