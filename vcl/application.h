// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

namespace vcl {

// The text the default exception handler shows for an error message: the
// message with a full stop appended when its last character sorts above the
// full stop (letters and digits do; "." and "!" do not).
QString exceptionMessageText(const QString &message);

// The application object: owns the forms it creates, runs the event loop, and
// catches every exception that leaves an event handler, reporting it in an
// error message box captioned with the application title before returning to
// the event loop.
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
    QString Title() const { return m_title; }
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

    QWidget *mainForm() const { return m_mainForm; }

    // Shows the main form and runs the event loop until it is closed.
    int Run();

    // Ends the process at once through the orderly shutdown: forms are
    // destroyed, no further event reaches a handler, and Run() returns
    // exitCode.
    void Terminate(int exitCode = 0);
    bool isTerminated() const { return m_terminated; }

    bool notify(QObject *receiver, QEvent *event) override;

Q_SIGNALS:
    // Emitted with the shown text right before the error box opens.
    void exceptionRaised(const QString &text);

protected:
    // Shows the error box for an exception that left an event handler.
    virtual void showException(const QString &message);

private:
    void adoptForm(std::unique_ptr<QWidget> form);
    void showTitleOnTaskbar();
    void handleException(std::exception_ptr error);

    QString m_title;
    std::vector<std::unique_ptr<QWidget>> m_forms;
    QPointer<QWidget> m_mainForm;
    bool m_terminated = false;
    int m_exitCode = 0;
};

} // namespace vcl
