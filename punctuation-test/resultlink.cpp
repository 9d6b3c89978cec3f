// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultlink.h"

#include <vcl/memo.h>

#include <QKeyEvent>

#include <utility>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Turns a result memo into a link by filtering the events of the memo, which gets the keys, and of
// its viewport, which gets the mouse. offer() reads the set from the memo's text, and until it
// finds one the filter lets every event pass. After that, eventFilter() turns a left double click
// or a fresh Enter into activated().
ResultLink::ResultLink(vcl::TMemo *result)
    : QObject(result)
    , m_result(result)
    , m_viewport(result->viewport())
{
    m_result->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

std::optional<int> ResultLink::namedSet(const QString &text)
{
    // A last line ending in "№ 4" gives 4; "№ 8" or "№ 12" gives none.
    static const QRegularExpression setLine(u"(?:^|\\n)НАБОР ДЛЯ КАРЭКЦЫІ № ([1-7])$"_s);
    const QRegularExpressionMatch match = setLine.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

void ResultLink::offer()
{
    // Reads the text as it stands, so a right answer must have replaced the rule before this call.
    m_set = namedSet(m_result->text());
    if (!m_set)
        return;
    m_result->viewport()->setCursor(Qt::PointingHandCursor);
    m_result->setToolTip(u"Двойчы пстрыкніце, каб адкрыць карэкцыйны набор № %1."_s.arg(*m_set));
    m_result->setAccessibleDescription(u"Націсніце Enter, каб адкрыць карэкцыйны набор № %1."_s.arg(*m_set));
}

void ResultLink::showBusy(bool busy)
{
    // m_idleCursor is filled exactly while busy; a second showBusy(true) would otherwise save the
    // busy cursor as the one to restore.
    if (busy == m_idleCursor.has_value())
        return;
    QWidget *viewport = m_result->viewport();
    if (busy) {
        m_idleCursor = viewport->cursor();
        viewport->setCursor(Qt::BusyCursor);
    } else {
        viewport->setCursor(*std::exchange(m_idleCursor, std::nullopt));
    }
}

bool ResultLink::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_set)
        return false;
    if (watched == m_viewport && event->type() == QEvent::MouseButtonDblClick) {
        // The double click starts the set instead of selecting a word.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        Q_EMIT activated(*m_set);
        return true;
    }
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (watched != m_result || !keyEvent)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that one is ignored; Shift+Enter is left to the
    // memo.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (event->type() == QEvent::KeyRelease) {
        // A press with this same time counts as a repeat: release and press both at 1500 start
        // nothing, release at 1080 and press at 1200 start the set again.
        m_enterReleasedAt = key->timestamp();
        return true;
    }
    // X11 reports a held key's repeats as a release and a press at one
    // moment, which Qt marks as a repeat only when both are queued already.
    const bool repeat = key->isAutoRepeat() || (key->timestamp() != 0 && key->timestamp() == m_enterReleasedAt);
    if (!repeat)
        Q_EMIT activated(*m_set);
    return true;
}
