// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qtwords.h"

#include <rtl/exception.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace vcl {

// Runs an event handler of one of the layer's controls. What the handler
// throws goes no further than here: the application object's
// HandleException reports it. No handler runs once the application has been
// terminated, nor while an error box is up, whatever route the event took.
void callEventHandler(const std::function<void()> &handler) noexcept;

// The application object: owns the forms it creates, runs the event loop, and
// reports every exception that leaves an event handler in an error message box
// captioned with the application title before returning to the event loop.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    // Sets the application font, style and fonts the windows are laid out in.
    void Initialize();

    // The application title: the caption of the error box and the text the
    // taskbar shows for the main form (its icon name).
    void setTitle(const QString &title);

    // Creates a form; the first one created becomes the main form.
    template<typename Form>
    Form *CreateForm()
    {
        auto form = std::make_unique<Form>();
        Form *raw = form.get();
        adoptForm(std::move(form));
        return raw;
    }

    // Shows the main form and runs the event loop until it is closed. After
    // an error that escaped every handler (see notify), shows its box once
    // the loop has ended.
    int Run();

    // Ends the process at once through the orderly shutdown: forms are
    // destroyed, no further event reaches a handler, and Run() returns
    // exitCode.
    void Terminate(int exitCode = 0);
    bool isTerminated() const { return m_terminated; }

    // Whether event handlers may run now: not after a terminate, nor while
    // an error box is up, nor while they are held.
    bool handlersEnabled() const { return !m_terminated && !m_reporting && m_holds == 0; }

    // The default handling of an exception that left an event handler: shows
    // the error box and returns once it is closed. Called while a box is up,
    // it returns at once, and its box follows that one.
    void HandleException(std::exception_ptr error);

    // Last resort for an exception that escaped the layer's handler wrapper
    // into Qt's event delivery: see EndAfterEscapedError.
    bool notify(QObject *receiver, QEvent *event) override;

    // What the last resort does with such an error: no box from inside Qt's
    // event delivery, and no going on after it has been cut short. Writes the
    // message to the error output and ends the program through the orderly
    // shutdown with exit code 1; Run() shows the error box once the event
    // loop has ended.
    void EndAfterEscapedError(std::exception_ptr error);

protected:
    // Shows the error box for an exception that left an event handler.
    virtual void showException(const QString &message);

private:
    friend class HandlerHold;

    void adoptForm(std::unique_ptr<QWidget> form);
    void showTitleOnTaskbar();
    // The window an error box is tied to and centred over.
    QWidget *boxOwner() const;
    // Waits, a second at most, until the window is exposed on the screen.
    static void waitUntilExposed(QWidget *window);

    // Qt's own words in Belarusian, for as long as the application lives.
    BelarusianQtWords m_qtWords;
    QString m_title;
    std::vector<std::unique_ptr<QWidget>> m_forms;
    QPointer<QWidget> m_mainForm;
    bool m_terminated = false;
    bool m_reporting = false;
    QStringList m_pendingErrors; // messages whose boxes are still to come
    int m_holds = 0; // HandlerHold guards alive
    int m_exitCode = 0;
    QString m_escapedError;
    bool m_finalBox = false;
};

// While a hold lives, no event handler runs and no input reaches a widget,
// as after a terminate: for a program that waits, its windows hidden, for
// something outside it before it goes on or ends. Holds nest; the last one
// to go releases the handlers. Without the layer's application object a hold
// does nothing.
class HandlerHold
{
public:
    explicit HandlerHold(TApplication *application);
    ~HandlerHold();
    HandlerHold(const HandlerHold &) = delete;
    HandlerHold &operator=(const HandlerHold &) = delete;

private:
    QPointer<TApplication> m_application;
};

} // namespace vcl
