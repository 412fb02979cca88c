/*
 * Builds the main window's tray icon and its context menu, restores the window from that menu or a
 * double click, and animates the tray icon with a timer. BuildTray must run first, because
 * Maximizar's callers, AnimateTray and TrayAnimationStep use the icon, the timer and the saved
 * icon that it creates. AnimateTray(true) starts the timer from frame zero, each 250 ms tick shows
 * the next frame, and AnimateTray(false) stops the timer and puts the saved icon back.
 */
#include "mainwindow.h"

#include "icons.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace vevez {

void TFMain::BuildTray()
{
    SIMTray = new QSystemTrayIcon(this);
    SIMTray->setObjectName(QStringLiteral("SIMTray"));
    SIMTray->setToolTip(QStringLiteral("Vevez"));
    SIMTray->setIcon(ProgramIcon());
    // Animation ends by putting back exactly the icon that was there before.
    mTrayIconCopy = SIMTray->icon();

    LMDPopupMenu1 = new QMenu(this);
    LMDPopupMenu1->setObjectName(QStringLiteral("LMDPopupMenu1"));
    LMDPopupMenu1->setTitle(QStringLiteral("Vevez"));
    LMDPopupMenu1->addSection(QStringLiteral("Vevez"));
    trayAcerca = AddMenuItem(LMDPopupMenu1, "trayAcerca", QStringLiteral("&Acerca do Vevez"));
    LMDPopupMenu1->addSeparator();
    traySkins = AddMenuItem(LMDPopupMenu1, "traySkins", QStringLiteral("&Skins"));
    trayOpcoes = AddMenuItem(LMDPopupMenu1, "trayOpcoes", QStringLiteral("&Opções"));
    trayCorrigir = AddMenuItem(LMDPopupMenu1, "trayCorrigir",
                               QStringLiteral("&Corrigir ligações de Favoritas"));
    trayPastasFav =
        AddMenuItem(LMDPopupMenu1, "trayPastasFav", QStringLiteral("&Pastas Favoritas"));
    LMDPopupMenu1->addSeparator();
    trayMaximizar = AddMenuItem(LMDPopupMenu1, "trayMaximizar", QStringLiteral("&Maximizar"));
    trayFechar = AddMenuItem(LMDPopupMenu1, "trayFechar", QStringLiteral("&Fechar"));
    SIMTray->setContextMenu(LMDPopupMenu1);

    connect(trayAcerca, &QAction::triggered, this, &TFMain::AcercaClick);
    connect(trayMaximizar, &QAction::triggered, this, &TFMain::Maximizar);
    connect(trayFechar, &QAction::triggered, this, &TFMain::btExitClick);
    // These three actions are handled in this file, so they are recorded in mReadyCommands and
    // enabled here; the other tray items keep the state AddMenuItem gave them.
    for (QAction* own : {trayAcerca, trayMaximizar, trayFechar}) {
        mReadyCommands.insert(own);
        own->setEnabled(true);
    }
    connect(SIMTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    Maximizar();
            });

    mTrayAnimation = new QTimer(this);
    mTrayAnimation->setInterval(250);
    connect(mTrayAnimation, &QTimer::timeout, this, &TFMain::TrayAnimationStep);
}

void TFMain::Maximizar()
{
    // Set before showNormal so that the flag is already true during any show event that call
    // causes.
    mReShow = true;
    showNormal();
    raise();
    activateWindow();
    // Shown already: no show event will clear the flag.
    if (!mHidden)
        mReShow = false;
}

void TFMain::AnimateTray(bool on)
{
    if (on) {
        // A second start request while the timer runs is ignored, so the animation does not jump
        // back to the first frame.
        if (!mTrayAnimation->isActive()) {
            mTrayFrame = 0;
            mTrayAnimation->start();
        }
        return;
    }
    mTrayAnimation->stop();
    SIMTray->setIcon(mTrayIconCopy);
}

void TFMain::TrayAnimationStep()
{
    // Cycles 1, 2, …, kTrayFrames, 1: from kTrayFrames, the remainder is 0 and adding 1 gives 1,
    // so 0 is only the start value and never reaches ProgramIcon.
    mTrayFrame = mTrayFrame % kTrayFrames + 1;
    SIMTray->setIcon(ProgramIcon(mTrayFrame));
}

} // namespace vevez
