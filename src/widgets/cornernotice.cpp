#include "widgets/cornernotice.h"

#include <QApplication>
#include <QAudioOutput>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vevez {

namespace {

constexpr int kLowHeight = 30;
constexpr int kFullHeight = 150;
constexpr int kStep = 10;
constexpr int kRightMargin = 310; // from the screen's right edge to the notice's left
constexpr int kBottomMargin = 10;

QRect AvailableScreen(const QWidget* notice)
{
    const QScreen* screen = notice->screen() ? notice->screen() : QApplication::primaryScreen();
    return screen->availableGeometry();
}

void PlaceAtHeight(QDialog* notice, int height)
{
    const QRect screen = AvailableScreen(notice);
    notice->setFixedHeight(height);
    notice->move(screen.right() - kRightMargin, screen.bottom() - height - kBottomMargin);
}

} // namespace

QGridLayout* FramelessNoticeLayout(QDialog* notice)
{
    // No window buttons: window managers draw their own on any decorated window, so the
    // notice is frameless and draws its caption (the window title) itself.
    notice->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    notice->setStyleSheet(
        QStringLiteral("#%1 { background: palette(window); border: 1px solid palette(shadow); }")
            .arg(notice->objectName()));
    auto* outer = new QVBoxLayout(notice);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* caption = new QLabel(notice->windowTitle(), notice);
    caption->setObjectName(QStringLiteral("lbCaption"));
    caption->setStyleSheet(QStringLiteral("background: palette(highlight); "
                                          "color: palette(highlighted-text); "
                                          "font-weight: bold; padding: 2px 6px;"));
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(caption);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    return grid;
}

void PlaceNoticeLow(QDialog* notice)
{
    PlaceAtHeight(notice, kLowHeight);
}

void SlideNoticeUp(QDialog* notice, const std::function<void()>& risen)
{
    // A timer owned by the notice: closing the notice mid-slide ends the slide with it.
    auto* timer = new QTimer(notice);
    timer->setInterval(10);
    auto height = std::make_shared<int>(kLowHeight);
    QObject::connect(timer, &QTimer::timeout, notice, [notice, timer, height, risen] {
        *height = qMin(kFullHeight, *height + kStep);
        PlaceAtHeight(notice, *height);
        if (*height < kFullHeight)
            return;
        timer->stop();
        timer->deleteLater();
        if (risen)
            risen();
    });
    timer->start();
}

void PlayNoticeSound(QDialog* notice, const QString& soundFile)
{
    if (soundFile.isEmpty() || !QFileInfo(soundFile).isFile())
        return;
    auto* player = new QMediaPlayer(notice);
    player->setObjectName(QStringLiteral("MP"));
    player->setAudioOutput(new QAudioOutput(player));
    player->setSource(QUrl::fromLocalFile(soundFile));
    player->play();
}

} // namespace vevez
