#include "memo.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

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

QStringList TMemo::lines() const
{
    QStringList result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result << block.text();
    return result;
}

void TMemo::setLines(const QStringList &lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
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
