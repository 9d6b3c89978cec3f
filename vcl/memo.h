#pragma once

#include <QPlainTextEdit>
#include <QStringList>

namespace vcl {

// A multi-line text control in the classic memo's manner: its text is a list of
// display lines, each starting on a new line and wrapped at the control's
// width; it shows no scroll bars and draws its text from the top-left corner
// with no inner margin, so that a line as wide as the control fits it. Tab
// moves the focus on instead of being typed.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(Color color READ color WRITE setColor)
    Q_PROPERTY(QStringList lines READ lines WRITE setLines)

public:
    // Background: the window colour of edit fields, or the face colour of
    // buttons and dialogs.
    enum Color { clWindow, clBtnFace };
    Q_ENUM(Color)

    explicit TMemo(QWidget *parent = nullptr);

    Color color() const { return m_color; }
    void setColor(Color color);

    QStringList lines() const;
    void setLines(const QStringList &lines);

    // Replaces all lines by the given text.
    void setText(const QString &text) { setPlainText(text); }
    QString text() const { return toPlainText(); }

    // Height in pixels that the laid-out text needs at the current width.
    int contentHeight() const;
    // Number of display lines the text is broken into at the current width.
    int visualLineCount() const;

private:
    Color m_color = clWindow;
};

} // namespace vcl
