#include "widgets/cornernotice.h"

#include <QApplication>
#include <QAudioOutput>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QRegion>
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

// The notice keeps its full height, so its texts and buttons are never squeezed into
// each other; only its top `shown` pixels are let through while it rises.
void PlaceAtHeight(QDialog* notice, int shown)
{
    const QRect screen = AvailableScreen(notice);
    notice->setFixedHeight(kFullHeight);
    notice->move(screen.right() - kRightMargin, screen.bottom() - shown - kBottomMargin);
    if (shown < kFullHeight)
        notice->setMask(QRegion(0, 0, notice->width(), shown));
    else
        notice->clearMask();
    // Painting is clipped to the mask: what changed under the part still hidden (the
    // texts set as the slide starts) is painted again as it comes into view.
    notice->update();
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
    // The content keeps the usual margins and spacing (the caption's line has none).
    auto* grid = new QGridLayout;
    grid->setContentsMargins(9, 6, 9, 9);
    grid->setSpacing(6);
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

CountNotice::CountNotice(int count, std::function<QString(int)> text,
                         std::function<QString()> sound, QWidget* parent)
    : QDialog(parent), mCount(count), mText(std::move(text)), mSound(std::move(sound))
{
}

void CountNotice::startTimers()
{
    TimerShow = new QTimer(this);
    TimerShow->setObjectName(QStringLiteral("TimerShow"));
    TimerShow->setInterval(500);
    TimerDown = new QTimer(this);
    TimerDown->setObjectName(QStringLiteral("TimerDown"));
    TimerDown->setInterval(10000);
    TimerDown->setSingleShot(true);
    connect(TimerShow, &QTimer::timeout, this, &CountNotice::rise);
    connect(TimerDown, &QTimer::timeout, this, &QDialog::accept);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btView, &QPushButton::clicked, this, [this] {
        mView = true;
        accept();
    });
}

void CountNotice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    mView = false;
    TimerDown->stop();
    PlaceNoticeLow(this);
    TimerShow->start();
}

void CountNotice::rise()
{
    if (mShown)
        return;
    mShown = true;
    TimerShow->stop();
    lbTot->setText(QString::number(mCount));
    lbTxt->setText(mText(mCount));
    SlideNoticeUp(this, [this] {
        PlayNoticeSound(this, mSound ? mSound() : QString());
        TimerDown->start();
    });
}

} // namespace vevez
