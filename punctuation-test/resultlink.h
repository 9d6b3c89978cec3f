// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QObject>

#include <optional>

namespace vcl {
class TMemo;
}

// A result that names a correction set, made the way to that set once the
// answers are checked: over it the pointer is the pointing hand and a tooltip
// says that a double click starts the set, and a screen reader hears that
// Enter starts it. A double click on it, or Enter while it has the focus,
// reports activated() once: the two clicks of a double click are one
// activation, and the repeats of a held key are none. Until offer() finds a
// set in the result's text, the result is left as it is.
class ResultLink : public QObject
{
    Q_OBJECT

public:
    // Watches the result; a child of it.
    explicit ResultLink(vcl::TMemo *result);

    // The correction set a result's text names: the digit at the end of its
    // last line, "НАБОР ДЛЯ КАРЭКЦЫІ № N". None for "Адказ правільны".
    static std::optional<int> namedSet(const QString &text);

    // Offers the set the result names now, if it names one.
    void offer();
    // The set on offer.
    std::optional<int> set() const { return m_set; }

    // While a start is being watched the pointer over the result says so;
    // after it, it is what it was before.
    void showBusy(bool busy);

Q_SIGNALS:
    void activated(int set);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    vcl::TMemo *m_result;
    // The result's viewport, as it was made: while the result is being
    // destroyed, events still come, and it is no longer a memo to ask.
    QObject *m_viewport;
    std::optional<int> m_set;
    // The pointer over the result while it shows a start being watched.
    std::optional<QCursor> m_idleCursor;
    // When Enter was last let go, as the key events tell the time.
    std::optional<quint64> m_enterReleasedAt;
};
