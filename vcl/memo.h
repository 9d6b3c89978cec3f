// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

#include <optional>

namespace vcl {

// A multi-line text control in the classic memo's manner: its text is a list of
// display lines, each starting on a new line and wrapped at the control's
// width; it shows no scroll bars and draws its text from the top-left corner
// with no inner margin, so that a line as wide as the control fits it. Tab
// moves the focus on instead of being typed.
//
// Text given before the memo is first shown is kept aside and laid out once,
// at the memo's real width, when it is shown (before that its size is not in
// force yet, and laying out at the default width would be done twice), or
// earlier when asked to (layOutNow).
//
// A memo takes the focus by a click; as a tab stop it also takes it by Tab,
// and while it has it, it shows in the selection colours so that the focus is
// plain to see even though a read-only memo shows no caret. Screen readers get
// its whole text as one line, so that they read all of it when the memo takes
// the focus instead of only the line at the caret.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(Color color READ color WRITE setColor)
    Q_PROPERTY(QStringList lines READ lines WRITE setLines)
    Q_PROPERTY(bool tabStop READ tabStop WRITE setTabStop)

public:
    // Background: the window colour of edit fields, or the face colour of
    // buttons and dialogs.
    enum Color { clWindow, clBtnFace };
    Q_ENUM(Color)

    explicit TMemo(QWidget *parent = nullptr);

    Color color() const { return m_color; }
    void setColor(Color color);

    bool tabStop() const;
    void setTabStop(bool on);

    QStringList lines() const;
    void setLines(const QStringList &lines);

    // Replaces all lines by the given text.
    void setText(const QString &text);
    // Lays the text out now, at the memo's size, though it is not shown yet.
    void layOutNow();
    QString text() const;

    // Height in pixels that the laid-out text needs at the current width.
    int contentHeight() const;
    // Number of display lines the text is broken into at the current width.
    int visualLineCount() const;

protected:
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Background and text colours: the memo's own, or the selection colours
    // while it has the focus as a tab stop.
    void applyColors();
    void layOutPendingText();

    Color m_color = clWindow;
    // Text waiting for the first show.
    std::optional<QString> m_pendingText;
    bool m_laidOut = false;
};

} // namespace vcl
