// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace vcl {

// A label of plain text, drawn from its top-left corner, in the highlighted
// text colour while the mouse is over it and in its font colour otherwise.
class TmxFlatLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TmxFlatLabel(QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hovered = false;
};

} // namespace vcl
