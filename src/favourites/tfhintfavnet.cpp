#include "tfhintfavnet.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace vevez {

QString FavNetNoticeText(int count)
{
    return count == 1 ? QStringLiteral("Favorita actualizada na Internet!")
                      : QStringLiteral("Favoritas actualizadas na Internet!");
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
    PlaceNoticeLow(this);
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
    SlideNoticeUp(this, [this] {
        PlayNoticeSound(this, mSound);
        TimerDown->start();
    });
}

} // namespace vevez
