/*
 * Small frameless, always-on-top tool window with a label over a progress bar. Callers set
 * maximum, position and text and call Refresh. Showing the window centres it on the primary screen
 * and refreshes it once.
 */
#include "progressinic.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace vevez {

TFProgressInic::TFProgressInic(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FProgressInic"));
    setFixedSize(347, 41);
    setStyleSheet(
        QStringLiteral("#FProgressInic { background: #eef3fb; border: 1px solid #6b84aa; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 5);
    layout->setSpacing(2);

    text = QStringLiteral("A carregar plugins...");
    lb = new QLabel(text, this);
    lb->setObjectName(QStringLiteral("lb"));
    QFont small = lb->font();
    small.setPointSizeF(small.pointSizeF() - 1.0);
    lb->setFont(small);
    layout->addWidget(lb);

    g = new QProgressBar(this);
    g->setObjectName(QStringLiteral("g"));
    g->setTextVisible(false);
    g->setFixedHeight(12);
    layout->addWidget(g);
}

void TFProgressInic::Refresh()
{
    g->setMinimum(0);
    g->setMaximum(maximum);
    g->setValue(position);
    // Repaints at once instead of waiting for the event loop, which the start-up work is blocking.
    g->repaint();
    lb->setText(text);
    // User input is left queued, so clicks and keys are not handled in the middle of start-up
    // work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFProgressInic::showEvent(QShowEvent* event)
{
    // Centres on the available area: for the 347×41 window, rect().center() is (173, 20), which is
    // subtracted from the screen centre.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Refresh();
    QWidget::showEvent(event);
}

} // namespace vevez
