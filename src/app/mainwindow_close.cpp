#include "mainwindow.h"

#include "messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

namespace vevez {

bool TFMain::ConfirmClose()
{
    if (mSystemShutdown)
        return true;
    // Timers keep firing under a modal box; these three must not act meanwhile.
    QTimer* const paused[] = {TimerActRENAME, TTFavCheck, TimerContextMenu};
    bool wasActive[3] = {};
    for (int i = 0; i < 3; ++i) {
        wasActive[i] = paused[i]->isActive();
        paused[i]->stop();
    }
    QApplication::beep();
    const bool yes = ShowMessage(this, QMessageBox::Warning, QStringLiteral("Confirma saída?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!yes) {
        for (int i = 0; i < 3; ++i) {
            if (wasActive[i])
                paused[i]->start();
        }
    }
    return yes;
}

void TFMain::closeEvent(QCloseEvent* event)
{
    if (mClosing) {
        event->accept();
        return;
    }
    if (!ConfirmClose()) {
        event->ignore();
        return;
    }
    mClosing = true;
    OnClose();
    event->accept();
    // The tray icon would otherwise keep the program alive without a window.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TFMain::OnClose()
{
    TimerZoom->stop();
    TimerContextMenu->stop();
    TimerInicio->stop();
    mRequestList.clear();
}

void TFMain::SystemShutdown()
{
    mSystemShutdown = true;
    close();
}

} // namespace vevez
