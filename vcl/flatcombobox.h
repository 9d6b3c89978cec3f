// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

#include <functional>

namespace vcl {

// The flat drop-down combo box: an editable field with an unsorted list of at
// most eight visible rows and inline completion from the items while typing.
//
// Looks: with flat and showBorder it is drawn with a one-pixel frame in
// borderColor and an inner one-pixel frame in its own colour in place of the
// sunken 3-D edge, and its drop-down button is flat; with activate the flat
// look is left off while the mouse is over the closed control, so the ordinary
// 3-D look shows on hover.
//
// OnChange is its change event. It fires only for what the user does:
//  - a pick from the open list (mouse or Enter in the list), also of the item
//    already shown in the field;
//  - the up/down/page keys in the closed field, once the field shows the newly
//    selected item;
//  - every edit of the text, once per keystroke, with the field's text as it
//    stands after the keystroke (completion included).
// Setting the control up, focus changes, Enter in the field and the mouse
// wheel fire nothing. The handler runs through callEventHandler: what it
// throws is reported by the application object and never passes through Qt's
// code, and nothing fires once the application has been terminated or while
// an error box is up. The handler is the event's only channel: there is no
// signal for it, whose slots would run outside the wrapper.
//
// The first time it takes the focus it selects its whole text, so the first
// keystroke replaces it; later focus changes leave the caret and selection as
// they were.
class TmxFlatComboBox : public QComboBox
{
    Q_OBJECT
    // Declared in the order the window descriptions set them: Qt Designer
    // writes a widget's properties in declaration order.
    //
    // The selected list item, -1 for none. Layouts set it in the widget's own
    // settings, before the items get their texts and the field its text, so
    // that the field can show a text while no item is selected.
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
    Q_PROPERTY(bool flat READ flat WRITE setFlat)
    Q_PROPERTY(bool showBorder READ showBorder WRITE setShowBorder)
    Q_PROPERTY(Color borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(bool activate READ activate WRITE setActivate)

public:
    // System colours a border can take (the one the launcher uses).
    enum Color { clBtnShadow };
    Q_ENUM(Color)

    explicit TmxFlatComboBox(QWidget *parent = nullptr);

    bool flat() const { return m_flat; }
    void setFlat(bool on);
    bool showBorder() const { return m_showBorder; }
    void setShowBorder(bool on);
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(Color color);
    bool activate() const { return m_activate; }
    void setActivate(bool on);

    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int index) { setCurrentIndex(index); }

    // Whether the flat frame is drawn now (false while the ordinary 3-D look
    // shows).
    bool drawsFlat() const;

    void showPopup() override;
    void hidePopup() override;

    // The change event's handler (none by default).
    void setOnChange(std::function<void()> handler) { m_onChange = std::move(handler); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the notifications QComboBox sends come from at the moment.
    enum class Source { ListKeys, Typing, Silent };
    struct Dispatch
    {
        Source source;
        bool changed = false;
    };
    template<typename Handler>
    void dispatch(Source source, Handler &&handler);
    void onActivated();
    void onTextEdited();
    void fireChange();
    void updateHovered();
    QColor systemColor(Color color) const;
    void paintFlat();

    bool m_flat = true;
    bool m_showBorder = true;
    Color m_borderColor = clBtnShadow;
    bool m_activate = true;
    bool m_hovered = false;
    bool m_popupOpen = false;
    bool m_focusedBefore = false;
    Dispatch *m_dispatch = nullptr;
    std::function<void()> m_onChange;
};

} // namespace vcl
