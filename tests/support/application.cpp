// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace support {

// Lets tests meet error boxes without a user: texts are normally just collected, and while a
// RealErrorBoxes lives, the real box opens and is answered through an event filter on the
// application. The two classes share the m_realBoxes flag, which showException reads at each
// error.
Application::Application(int &argc, char **argv)
    : vcl::TApplication(argc, argv)
{
}

QStringList Application::takeErrorTexts()
{
    return std::exchange(m_errorTexts, {});
}

void Application::showException(const QString &text)
{
    if (m_realBoxes) {
        vcl::TApplication::showException(text);
        return;
    }
    m_errorTexts.append(text);
}

Application *application()
{
    auto *app = dynamic_cast<Application *>(QCoreApplication::instance());
    if (!app)
        qFatal("support::application(): the test does not start with SUPPORT_TEST_MAIN");
    return app;
}

RealErrorBoxes::RealErrorBoxes(std::function<void()> whileShown)
    : m_whileShown(std::move(whileShown))
{
    // The flag is a plain bool, not a count, so of two overlapping instances the first destroyed
    // turns real boxes off for both.
    application()->m_realBoxes = true;
    qApp->installEventFilter(this);
}

RealErrorBoxes::~RealErrorBoxes()
{
    qApp->removeEventFilter(this);
    application()->m_realBoxes = false;
}

QList<ErrorBox> RealErrorBoxes::take()
{
    return std::exchange(m_shown, {});
}

bool RealErrorBoxes::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QMessageBox *>(watched);
    if (box && event->type() == QEvent::Show) {
        // Read and answered once the box's own event loop runs, when it has
        // taken its final size.
        QMetaObject::invokeMethod(
            box,
            [this, box = QPointer<QMessageBox>(box)] {
                if (!box)
                    return;
                // Recorded before the callback runs, so a take() inside it already includes this
                // box.
                m_shown.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->size(),
                                box->minimumSize(), box->maximumSize(), box->windowFlags(), box->parentWidget()});
                if (m_whileShown)
                    m_whileShown();
                // The callback may have destroyed the box; the QPointer is then null.
                if (!box)
                    return;
                if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->reject();
            },
            Qt::QueuedConnection);
    }
    // False lets the Show event go on to the box.
    return false;
}

} // namespace support
