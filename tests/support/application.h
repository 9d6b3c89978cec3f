// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vcl/application.h>

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace support {

// An error box as it was shown.
struct ErrorBox
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QSize size;
    QSize minimumSize;
    QSize maximumSize;
    Qt::WindowFlags flags;
    // The window it is tied to (its parent): the window manager keeps it
    // over that window, and it is centred there.
    QPointer<QWidget> owner;
};

// The programs' application object, with its error box answered at once: the
// text of an exception that reaches the default handler is recorded here
// instead of opening a modal box, and the handler returns to the event loop
// as after OK.
class Application : public vcl::TApplication
{
public:
    Application(int &argc, char **argv);

    // The texts of the error boxes answered so far, oldest first; the list
    // is emptied.
    QStringList takeErrorTexts();

protected:
    void showException(const QString &text) override;

private:
    friend class RealErrorBoxes;
    bool m_realBoxes = false;
    QStringList m_errorTexts;
};

// The application object of the running test.
Application *application();

// While it lives, the application shows its real error box; each one is
// answered with OK as soon as it is on screen and its event loop runs, after
// what it shows has been recorded and whileShown has run (inside the box's
// event loop). When no box appears, nothing waits.
class RealErrorBoxes : public QObject
{
public:
    explicit RealErrorBoxes(std::function<void()> whileShown = {});
    ~RealErrorBoxes() override;

    // The boxes shown so far, oldest first; the list is emptied.
    QList<ErrorBox> take();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_whileShown;
    QList<ErrorBox> m_shown;
};

} // namespace support
