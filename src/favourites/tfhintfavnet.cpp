#include "tfhintfavnet.h"

#include <QApplication>
#include <QAudioOutput>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vevez {

QString FavNetNoticeText(int count)
{
    return count == 1 ? QStringLiteral("Favorita actualizada na Internet!")
                      : QStringLiteral("Favoritas actualizadas na Internet!");
}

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

TFHint_FavNet::TFHint_FavNet(int count, const QString& soundFile, QWidget* parent)
    : QDialog(parent), mCount(count), mSound(soundFile)
{
    setObjectName(QStringLiteral("FHint_FavNet"));
    setWindowTitle(QStringLiteral("Favoritas Actualizadas!"));
    QGridLayout* grid = FramelessNoticeLayout(this);
    lbCaption = findChild<QLabel*>(QStringLiteral("lbCaption"));
    imgHint = new QLabel(this);
    imgHint->setObjectName(QStringLiteral("imgHint"));
    imgHint->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    lbTot = new QLabel(this);
    lbTot->setObjectName(QStringLiteral("lbTot"));
    QFont bold = lbTot->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    lbTot->setFont(bold);
    lbTot->setStyleSheet(QStringLiteral("color: red;"));
    lbTxt = new QLabel(this);
    lbTxt->setObjectName(QStringLiteral("lbTxt"));
    lbTxt->setWordWrap(true);
    btView = new QPushButton(QStringLiteral("&Ver Favoritas"), this);
    btView->setObjectName(QStringLiteral("btView"));
    btOK = new QPushButton(QStringLiteral("&Ok"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    grid->addWidget(imgHint, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lbTot, 0, 1);
    grid->addWidget(lbTxt, 1, 1, 1, 2);
    grid->addWidget(btView, 2, 1);
    grid->addWidget(btOK, 2, 2);
    setFixedWidth(300);

    TimerShow = new QTimer(this);
    TimerShow->setObjectName(QStringLiteral("TimerShow"));
    TimerShow->setInterval(500);
    TimerDown = new QTimer(this);
    TimerDown->setObjectName(QStringLiteral("TimerDown"));
    TimerDown->setInterval(10000);
    TimerDown->setSingleShot(true);
    connect(TimerShow, &QTimer::timeout, this, &TFHint_FavNet::TimerShowTimer);
    connect(TimerDown, &QTimer::timeout, this, &QDialog::accept);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btView, &QPushButton::clicked, this, [this] {
        mView = true;
        accept();
    });
}

TFHint_FavNet::~TFHint_FavNet() = default;

void TFHint_FavNet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    mView = false;
    TimerDown->stop();
    const QRect screen =
        (this->screen() ? this->screen() : QApplication::primaryScreen())->availableGeometry();
    setFixedHeight(30);
    move(screen.right() - 310, screen.bottom() - 30);
    TimerShow->start();
}

void TFHint_FavNet::TimerShowTimer()
{
    if (mShown)
        return;
    mShown = true;
    TimerShow->stop();
    lbTot->setText(QString::number(mCount));
    lbTxt->setText(FavNetNoticeText(mCount));
    const QRect screen =
        (this->screen() ? this->screen() : QApplication::primaryScreen())->availableGeometry();
    // Slides up from the bottom of the screen.
    for (int height = 30; height <= 150; height += 10) {
        setFixedHeight(height);
        move(screen.right() - 310, screen.bottom() - height - 10);
        QApplication::processEvents();
        QThread::msleep(10);
    }
    if (!mSound.isEmpty() && QFileInfo(mSound).isFile()) {
        MP = new QMediaPlayer(this);
        MP->setObjectName(QStringLiteral("MP"));
        MP->setAudioOutput(new QAudioOutput(MP));
        MP->setSource(QUrl::fromLocalFile(mSound));
        MP->play();
    }
    TimerDown->start();
}

} // namespace vevez
