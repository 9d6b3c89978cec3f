// SPDX-License-Identifier: GPL-3.0-or-later
#include "flatcombobox.h"

#include "application.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionComboBox>
#include <QValidator>

#include <algorithm>

namespace vcl {

namespace {

// Keeps the field to one line: text put in with a line break or a NUL in it
// (pasted, dropped) stops there, as in a one-line field, and what the field
// held after it stays.
class OneLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        // Looked for by hand: the field validates its first text at start,
        // and a regular expression would page in its engine for it.
        const auto lineEnd = std::find_if(input.cbegin(), input.cend(), [](QChar c) {
            return c == u'\r' || c == u'\n' || c == u'\0';
        });
        if (lineEnd == input.cend())
            return Acceptable;
        const qsizetype end = lineEnd - input.cbegin();
        // The field held one line before, so the break came with what was
        // just put in, which ends at the caret.
        if (pos > end) {
            input.remove(end, pos - end);
        } else {
            input.truncate(end);
        }
        pos = int(end);
        return Acceptable;
    }
};

} // namespace

TmxFlatComboBox::TmxFlatComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setAttribute(Qt::WA_Hover);
    // QComboBox's own completer completes inline from the items.
    connect(this, &QComboBox::activated, this, &TmxFlatComboBox::onActivated);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TmxFlatComboBox::onTextEdited);
    setValidator(new OneLineValidator(this));
    // When editing ends (focus leaves the field, Enter, the list opens)
    // QComboBox selects the item matching the field's text: no item is
    // selected but by the user's pick.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
}

void TmxFlatComboBox::setFlat(bool on)
{
    m_flat = on;
    update();
}

void TmxFlatComboBox::setShowBorder(bool on)
{
    m_showBorder = on;
    update();
}

void TmxFlatComboBox::setBorderColor(Color color)
{
    m_borderColor = color;
    update();
}

void TmxFlatComboBox::setActivate(bool on)
{
    m_activate = on;
    update();
}

bool TmxFlatComboBox::drawsFlat() const
{
    if (!m_flat || !m_showBorder)
        return false;
    return !(m_activate && m_hovered && !m_popupOpen);
}

void TmxFlatComboBox::showPopup()
{
    m_popupOpen = true;
    update();
    QComboBox::showPopup();
}

void TmxFlatComboBox::hidePopup()
{
    QComboBox::hidePopup();
    m_popupOpen = false;
    updateHovered();
}

// While the list or an error box holds the pointer, the field hears of no
// pointer leaving it: once they are gone, where the pointer is tells.
void TmxFlatComboBox::updateHovered()
{
    m_hovered = rect().contains(mapFromGlobal(QCursor::pos()));
    update();
}

// Runs a QComboBox handler with the given source in force and fires the change
// event once afterwards if the handler changed the choice. Firing after the
// handler has returned means the field already shows its final text, and an
// exception from the change handler does not cut through QComboBox's own code.
template<typename Handler>
void TmxFlatComboBox::dispatch(Source source, Handler &&handler)
{
    Dispatch current{source};
    {
        QScopedValueRollback<Dispatch *> scope(m_dispatch, &current);
        handler();
    }
    if (current.changed)
        fireChange();
}

void TmxFlatComboBox::fireChange()
{
    callEventHandler(m_onChange);
    updateHovered();
}

void TmxFlatComboBox::onActivated()
{
    // Outside our own handlers the only source of activation left is a pick
    // from the open list.
    if (!m_dispatch)
        fireChange();
    else if (m_dispatch->source == Source::ListKeys)
        m_dispatch->changed = true;
}

void TmxFlatComboBox::onTextEdited()
{
    // Edits from outside a keystroke (the field's context menu, a drop) fire
    // at once.
    if (!m_dispatch)
        fireChange();
    else if (m_dispatch->source == Source::Typing)
        m_dispatch->changed = true;
}

void TmxFlatComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    if (!m_focusedBefore && lineEdit()) {
        m_focusedBefore = true;
        lineEdit()->selectAll();
    }
}

void TmxFlatComboBox::keyPressEvent(QKeyEvent *event)
{
    bool listKey = false;
    if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            listKey = true;
            break;
        default:
            break;
        }
    }
    // Enter in the field would make QComboBox select the matching item and
    // report it as activated; that is not a pick.
    dispatch(listKey ? Source::ListKeys : Source::Typing, [&] { QComboBox::keyPressEvent(event); });
}

void TmxFlatComboBox::inputMethodEvent(QInputMethodEvent *event)
{
    dispatch(Source::Typing, [&] { QComboBox::inputMethodEvent(event); });
}

void TmxFlatComboBox::focusOutEvent(QFocusEvent *event)
{
    // Leaving the field makes QComboBox select the item matching its text.
    dispatch(Source::Silent, [&] { QComboBox::focusOutEvent(event); });
}

void TmxFlatComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel does not change the choice.
    event->ignore();
}

void TmxFlatComboBox::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QComboBox::enterEvent(event);
}

void TmxFlatComboBox::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QComboBox::leaveEvent(event);
}

QColor TmxFlatComboBox::systemColor(Color) const
{
    // clBtnShadow, the one border colour there is, is the palette's dark
    // shade.
    return palette().color(QPalette::Dark);
}

void TmxFlatComboBox::paintEvent(QPaintEvent *event)
{
    if (drawsFlat())
        paintFlat();
    else
        QComboBox::paintEvent(event);
}

void TmxFlatComboBox::paintFlat()
{
    QPainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QColor own = palette().color(isEnabled() ? QPalette::Base : QPalette::Button);

    // Filled rather than stroked, so that each frame covers whole pixels on
    // scaled screens too.
    painter.fillRect(rect(), systemColor(m_borderColor));
    painter.fillRect(rect().adjusted(1, 1, -1, -1), own);

    // The drop-down button: the face colour and the arrow, no bevel.
    const QRect button = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    painter.fillRect(button, palette().color(QPalette::Button));
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = button;
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

} // namespace vcl
