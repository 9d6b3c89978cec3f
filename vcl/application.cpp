// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include "fonts.h"
#include "form.h"
#include "messagebox.h"

#include <process/ownprocess.h>
#include <rtl/exception.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QWindow>
#include <QScopedValueRollback>
#include <QStyleFactory>
#include <QTimer>

#include <utility>

namespace vcl {

namespace {

QString errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const rtl::Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

} // namespace

void callEventHandler(const std::function<void()> &handler) noexcept
{
    if (!handler)
        return;
    auto *application = qobject_cast<TApplication *>(QCoreApplication::instance());
    if (application && !application->handlersEnabled())
        return;
    try {
        handler();
    } catch (...) {
        if (application)
            application->HandleException(std::current_exception());
        else
            qWarning("An event handler failed with no application object to report it");
    }
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    installTranslator(&m_qtWords);
}

TApplication::~TApplication()
{
    // Forms go before the application object they belong to.
    m_forms.clear();
}

void TApplication::Initialize()
{
    awaitFontConfiguration();
    registerClassicFonts(devicePixelRatio());
    setFont(classicFont(devicePixelRatio()));
    // The windows are drawn in the classic desktop look their pixel layout was
    // designed for.
    if (QStyle *classic = QStyleFactory::create(QStringLiteral("Windows")))
        setStyle(classic);
}

void TApplication::setTitle(const QString &title)
{
    m_title = title;
    showTitleOnTaskbar();
}

void TApplication::adoptForm(std::unique_ptr<QWidget> form)
{
    if (auto *classic = qobject_cast<TForm *>(form.get()))
        classic->AfterConstruction();
    if (!m_mainForm) {
        m_mainForm = form.get();
        showTitleOnTaskbar();
    }
    m_forms.push_back(std::move(form));
}

void TApplication::showTitleOnTaskbar()
{
    // The window's caption stays its own; the taskbar button reads the icon
    // name.
    if (m_mainForm)
        m_mainForm->setWindowIconText(m_title);
}

int TApplication::Run()
{
    int exitCode = m_exitCode;
    if (!m_terminated) {
        if (m_mainForm)
            m_mainForm->show();
        exitCode = exec();
    }
    if (!m_escapedError.isEmpty()) {
        // The forms are gone; the box takes input, and no handler runs.
        QScopedValueRollback<bool> finalBox(m_finalBox, true);
        showException(std::exchange(m_escapedError, {}));
    }
    return exitCode;
}

void TApplication::Terminate(int exitCode)
{
    if (m_terminated)
        return;
    m_terminated = true;
    m_exitCode = exitCode;
    for (auto &form : m_forms)
        form->hide();
    QCoreApplication::exit(exitCode);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // After a terminate, input no longer reaches any handler: the program is on
    // its way out (but for the box that says why it ends). Nor while handlers
    // are held.
    if ((m_terminated && !m_finalBox) || m_holds > 0) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
            return true;
        default:
            break;
        }
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        EndAfterEscapedError(std::current_exception());
        return true;
    }
}

void TApplication::EndAfterEscapedError(std::exception_ptr error)
{
    const QString text = rtl::exceptionMessageText(errorMessage(error));
    qCritical("%s", qPrintable(text));
    if (m_terminated)
        return;
    m_escapedError = text;
    Terminate(1);
}

void TApplication::HandleException(std::exception_ptr error)
{
    // One box at a time, and no handler runs while it is up: its own event
    // loop must not start another hand-off. An error reported meanwhile (by
    // something watched in the background) has its box after this one.
    m_pendingErrors.append(errorMessage(error));
    if (m_reporting)
        return;
    QScopedValueRollback<bool> reporting(m_reporting, true);
    // The box needs descriptors of its own, also when the error was running
    // out of them.
    process::releaseDescriptorReserve();
    while (!m_pendingErrors.isEmpty() && !m_terminated)
        showException(rtl::exceptionMessageText(m_pendingErrors.takeFirst()));
    m_pendingErrors.clear();
    process::restoreDescriptorReserve();
}

QWidget *TApplication::boxOwner() const
{
    // The active window; else, as when the window manager has not yet
    // activated a window shown again a moment ago (the launcher's, after a
    // start that failed), the main form or another shown form. A box
    // without an owner is tied to no window, and window managers place it
    // where they place new windows: in a corner, or mid-screen.
    if (QWidget *active = activeWindow())
        return active;
    if (m_mainForm && m_mainForm->isVisible())
        return m_mainForm;
    for (const auto &form : m_forms) {
        if (form->isVisible())
            return form.get();
    }
    return nullptr;
}

void TApplication::showException(const QString &text)
{
    QWidget *owner = boxOwner();
    waitUntilExposed(owner);
    TMessageBox box(QMessageBox::Critical, m_title, text, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("exceptionBox"));
    box.exec();
}

void TApplication::waitUntilExposed(QWidget *window)
{
    // The box is centred over its window: a window shown again a moment ago
    // (the launcher's, after a start that failed) is not where the window
    // manager puts it, in its frame, until it is exposed. Input waits for
    // the box; a window that is never exposed is not waited for long.
    QWindow *handle = window && window->isVisible() ? window->windowHandle() : nullptr;
    QElapsedTimer waited;
    waited.start();
    QTimer wake; // each wait for events ends within a moment
    wake.start(std::chrono::milliseconds(50));
    while (handle && !handle->isExposed() && !waited.hasExpired(1000))
        processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

HandlerHold::HandlerHold(TApplication *application)
    : m_application(application)
{
    if (m_application)
        ++m_application->m_holds;
}

HandlerHold::~HandlerHold()
{
    if (m_application)
        --m_application->m_holds;
}

} // namespace vcl
