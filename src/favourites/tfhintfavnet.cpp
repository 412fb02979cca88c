/*
 * Builds the corner notice for changed internet favourites on top of CountNotice. It hands
 * CountNotice the count, the sentence function and a supplier of the sound file. It then places an
 * icon, the count, the sentence and two buttons in the frameless layout, and starts the timers
 * last.
 */
#include "tfhintfavnet.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace vevez {

QString FavNetNoticeText(int count)
{
    // Only a count of exactly 1 takes the singular; 0 and anything above 1 take the plural.
    return count == 1 ? QStringLiteral("Favorita actualizada na Internet!")
                      : QStringLiteral("Favoritas actualizadas na Internet!");
}

TFHint_FavNet::TFHint_FavNet(int count, const QString& soundFile, QWidget* parent)
    : CountNotice(
          count, FavNetNoticeText, [soundFile] { return soundFile; }, parent)
{
    setObjectName(QStringLiteral("FHint_FavNet"));
    setWindowTitle(QStringLiteral("Favoritas Actualizadas!"));
    QGridLayout* grid = FramelessNoticeLayout(this);
    // The caption label is found by object name among the children the base and layout created.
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

    // Started only after every label and button exists.
    startTimers();
}

TFHint_FavNet::~TFHint_FavNet() = default;

} // namespace vevez
