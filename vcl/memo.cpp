// SPDX-License-Identifier: GPL-3.0-or-later
#include "memo.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vcl {

namespace {

// What screen readers see of a memo: a read-only text whose one line is the
// whole text. A memo holds a sentence or a rule of a few display lines, and
// the reader that reads "the line at the caret" when the memo takes the focus
// then reads all of it.
class MemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit MemoAccessible(TMemo *memo)
        : QAccessibleWidget(memo, QAccessible::EditableText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? plainText() : QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.readOnly = memo()->isReadOnly();
        st.editable = !st.readOnly;
        st.multiLine = true;
        st.selectableText = true;
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast moves the pointer to the second base class; a caller that gets a bare void
        // pointer could not adjust it itself.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        // There is at most one selection, index 0; another index, or no selection, gives the empty
        // range 0 to 0.
        const QTextCursor cursor = memo()->textCursor();
        const bool any = selectionIndex == 0 && cursor.hasSelection();
        *startOffset = any ? cursor.selectionStart() : 0;
        *endOffset = any ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return memo()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { select(startOffset, endOffset); }
    // Selecting from the caret to the caret clears the selection and leaves the caret where it is.
    void removeSelection(int) override { select(cursorPosition(), cursorPosition()); }
    void setSelection(int, int startOffset, int endOffset) override { select(startOffset, endOffset); }
    int cursorPosition() const override { return memo()->textCursor().position(); }
    void setCursorPosition(int position) override { select(position, position); }

    QString text(int startOffset, int endOffset) const override
    {
        return plainText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(plainText().size()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                         int *startOffset, int *endOffset) const override
    {
        // Line and paragraph both mean the whole text, whatever the offset; characters, words and
        // the other boundaries are left to Qt's default.
        if (boundaryType != QAccessible::LineBoundary && boundaryType != QAccessible::ParagraphBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
        *startOffset = 0;
        *endOffset = characterCount();
        return plainText();
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override
    {
        // The one line starts at 0, so nothing comes before it: an empty range at the start.
        if (boundaryType != QAccessible::LineBoundary && boundaryType != QAccessible::ParagraphBoundary)
            return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
        *startOffset = *endOffset = 0;
        return QString();
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override
    {
        // Likewise nothing follows the one line: an empty range at the end of the text.
        if (boundaryType != QAccessible::LineBoundary && boundaryType != QAccessible::ParagraphBoundary)
            return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
        *startOffset = *endOffset = characterCount();
        return QString();
    }

    QRect characterRect(int offset) const override
    {
        // A cursor of its own on the document, so that asking for a rectangle does not move the
        // memo's caret.
        QTextCursor cursor(memo()->document());
        cursor.setPosition(std::clamp(offset, 0, characterCount()));
        QRect rect = memo()->cursorRect(cursor);
        const QString character = plainText().mid(offset, 1);
        // cursorRect gives the caret's place and height, not the character's width. At the end of
        // the text the character is empty and its advance 0, so the width is kept at 1 or more.
        rect.setWidth(std::max(1, memo()->fontMetrics().horizontalAdvance(character)));
        return QRect(memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = memo()->viewport()->mapFromGlobal(point);
        // Checked first because cursorForPosition gives the nearest position even for a point
        // outside the text.
        if (!memo()->viewport()->rect().contains(local))
            return -1;
        return memo()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int, int) override
    {
        // A memo shows all its text; there is nothing to scroll.
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    TMemo *memo() const { return static_cast<TMemo *>(widget()); }
    // Goes through the memo's text(), so text still waiting to be laid out is read too.
    QString plainText() const { return memo()->text(); }
    void select(int startOffset, int endOffset)
    {
        QTextCursor cursor = memo()->textCursor();
        // The first setPosition sets anchor and caret, the second moves the caret alone: select(3,
        // 7) anchors at 3 and leaves the caret at 7, and equal offsets leave no selection.
        // Clamping matters because QTextCursor refuses a position outside the document.
        cursor.setPosition(std::clamp(startOffset, 0, characterCount()));
        cursor.setPosition(std::clamp(endOffset, 0, characterCount()), QTextCursor::KeepAnchor);
        memo()->setTextCursor(cursor);
    }
};

// Qt asks a factory with the name of the object's class and then of its base classes, so a class
// derived from TMemo gets this interface as well. Null leaves the object to other factories.
QAccessibleInterface *memoAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(TMemo::staticMetaObject.className()))
        return new MemoAccessible(static_cast<TMemo *>(object));
    return nullptr;
}

} // namespace

TMemo::TMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // The static's initialiser runs once, so the first memo installs the factory and later ones do
    // not add it again.
    static const bool accessibleInstalled = (QAccessible::installFactory(memoAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A word wider than the memo is broken inside; with no scroll bar its end could not be reached
    // otherwise.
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
    applyColors();
}

bool TMemo::tabStop() const
{
    // StrongFocus contains the Tab bit and ClickFocus does not, so the focus policy itself holds
    // this setting and no field is needed.
    return focusPolicy() & Qt::TabFocus;
}

void TMemo::setTabStop(bool on)
{
    // Turned off, it still takes the focus by a click. The colours depend on this setting too, so
    // they are brought up to date even while the memo has the focus.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
    applyColors();
}

void TMemo::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    applyColors();
}

void TMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    applyColors();
}

void TMemo::applyColors()
{
    const bool marked = hasFocus() && tabStop();
    if (marked) {
        viewport()->setBackgroundRole(QPalette::Highlight);
        QPalette selection = palette();
        // Text takes the highlighted-text colour in both groups, so that it stays legible on the
        // highlight background whether the window is active or not. Doing this again on an already
        // marked memo changes nothing.
        for (auto group : {QPalette::Active, QPalette::Inactive})
            selection.setColor(group, QPalette::Text, selection.color(group, QPalette::HighlightedText));
        setPalette(selection);
    } else {
        viewport()->setBackgroundRole(m_color == clBtnFace ? QPalette::Window : QPalette::Base);
        // An empty palette drops the text colour set while marked, and the memo inherits its
        // colours again.
        setPalette(QPalette());
    }
}

void TMemo::setText(const QString &text)
{
    // Before the layout a further call replaces the waiting text, so the last one given is laid
    // out.
    if (m_laidOut)
        setPlainText(text);
    else
        m_pendingText = text;
}

void TMemo::layOutNow()
{
    if (m_laidOut)
        return;
    // Still hidden, the memo has its size but not yet the viewport that goes
    // with it: lay that out first, as showing would, and only once.
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        // The invalid old size marks this as a first resize, there being none before it.
        QResizeEvent resize(size(), QSize());
        QCoreApplication::sendEvent(this, &resize);
        // Cleared so that showing the memo does not send the same resize a second time.
        setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    layOutPendingText();
}

void TMemo::layOutPendingText()
{
    // Set even when no text is waiting: from here on setText writes straight into the document.
    m_laidOut = true;
    // The exchange empties m_pendingText before setPlainText runs, so code that reacts to the text
    // change and calls text() or lines() already reads the document.
    if (m_pendingText)
        setPlainText(*std::exchange(m_pendingText, std::nullopt));
}

QString TMemo::text() const
{
    return m_pendingText ? *m_pendingText : toPlainText();
}

void TMemo::showEvent(QShowEvent *event)
{
    // Pending resize events have been delivered by now: the width is real.
    if (!m_laidOut)
        layOutPendingText();
    QPlainTextEdit::showEvent(event);
}

QStringList TMemo::lines() const
{
    // An empty waiting text splits into one empty line, just as an empty document has one empty
    // block.
    if (m_pendingText)
        return m_pendingText->split(QLatin1Char('\n'));
    QStringList result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result << block.text();
    return result;
}

void TMemo::setLines(const QStringList &lines)
{
    // The lines "a" and "b" become "a\nb", which lines() splits again. An empty list becomes an
    // empty text and reads back as one empty line.
    setText(lines.join(QLatin1Char('\n')));
}

// Measures the document, which does not hold waiting text yet: call layOutNow first if the memo
// has not been shown.
int TMemo::contentHeight() const
{
    qreal bottom = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        bottom = std::max(bottom, blockBoundingGeometry(block).bottom());
    // Rounded up, so that a bottom at 45.2 gives 46 and the last line is not cut.
    return int(std::ceil(bottom));
}

int TMemo::visualLineCount() const
{
    int count = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        blockBoundingGeometry(block); // lays the block out at the current width
        // Blocks broken into 3, 1 and 0 lines count 3 + 1 + 1 = 5: a block without lines or layout
        // still takes one.
        count += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    }
    return count;
}

} // namespace vcl
