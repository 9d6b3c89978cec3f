// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Designer's view of the layer's widgets: each has the real class's name and
// its properties, in the same order, and keeps every value exactly as loaded
// (the real combo box, for one, would select its first item once the items
// are in, and Designer would save that). The test vcl.designer-standins holds
// them to vcl/: a property or signal the layer adds fails it until it is here.

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace vcl {

class TForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPoint designedPos READ designedPos WRITE setDesignedPos)
    Q_PROPERTY(Position position READ position WRITE setPosition)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
    enum Position { poDesigned, poScreenCenter };
    Q_ENUM(Position)

    explicit TForm(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

    QPoint designedPos() const { return m_designedPos; }
    void setDesignedPos(QPoint pos) { m_designedPos = pos; }
    Position position() const { return m_position; }
    void setPosition(Position position) { m_position = position; }
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }

private:
    QPoint m_designedPos;
    Position m_position = poDesigned;
    bool m_autoSize = false;
};

class TMemo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(Color color READ color WRITE setColor)
    Q_PROPERTY(QStringList lines READ lines WRITE setLines)
    Q_PROPERTY(bool tabStop READ tabStop WRITE setTabStop)

public:
    enum Color { clWindow, clBtnFace };
    Q_ENUM(Color)

    explicit TMemo(QWidget *parent = nullptr)
        : QPlainTextEdit(parent)
    {
    }

    Color color() const { return m_color; }
    void setColor(Color color) { m_color = color; }
    QStringList lines() const { return m_lines; }
    void setLines(const QStringList &lines)
    {
        m_lines = lines;
        setPlainText(lines.join(QLatin1Char('\n')));
    }
    bool tabStop() const { return m_tabStop; }
    void setTabStop(bool on) { m_tabStop = on; }

private:
    Color m_color = clWindow;
    QStringList m_lines;
    bool m_tabStop = true;
};

class TmxFlatComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
    Q_PROPERTY(bool flat READ flat WRITE setFlat)
    Q_PROPERTY(bool showBorder READ showBorder WRITE setShowBorder)
    Q_PROPERTY(Color borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(bool activate READ activate WRITE setActivate)

public:
    enum Color { clBtnShadow };
    Q_ENUM(Color)

    explicit TmxFlatComboBox(QWidget *parent = nullptr)
        : QComboBox(parent)
    {
        setEditable(true);
    }

    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int index) { m_itemIndex = index; }
    bool flat() const { return m_flat; }
    void setFlat(bool on) { m_flat = on; }
    bool showBorder() const { return m_showBorder; }
    void setShowBorder(bool on) { m_showBorder = on; }
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(Color color) { m_borderColor = color; }
    bool activate() const { return m_activate; }
    void setActivate(bool on) { m_activate = on; }

private:
    int m_itemIndex = -1;
    bool m_flat = true;
    bool m_showBorder = true;
    Color m_borderColor = clBtnShadow;
    bool m_activate = true;
};

class TmxFlatLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TmxFlatLabel(QWidget *parent = nullptr)
        : QLabel(parent)
    {
    }
};

class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr)
        : QPushButton(parent)
    {
    }
};

} // namespace vcl

// The windows' own class: Designer opens a form only as the class its
// description names. Its event handlers are connected in its code.
class TForm1 : public vcl::TForm
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr)
        : vcl::TForm(parent)
    {
    }
};
