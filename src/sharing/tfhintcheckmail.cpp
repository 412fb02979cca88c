/*
 * Builds the new-mail corner notice on CountNotice. The base is given the message count,
 * NewMailText for the wording, and a function that reads the FavNet "SoundChanged" setting from
 * the settings file. The constructor then adds an icon, the "Tem" line with the count label, the
 * text line and the two buttons to the frameless grid, fixes the width and starts the timers.
 */
#include "sharing/tfhintcheckmail.h"

#include "core/settings.h"
#include "widgets/cornernotice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace vevez {

QString NewMailText(int count)
{
    // Zero and any count above one take the plural.
    return count == 1 ? QStringLiteral("Mensagem de Correio nova!")
                      : QStringLiteral("Mensagens de Correio novas!");
}

TFHint_CheckMail::TFHint_CheckMail(const QString& settingsFile, int count, QWidget* parent)
    : CountNotice(
          count, NewMailText,
          [settingsFile] {
              // settingsFile is captured by value, so the function still works after the
              // constructor's argument is gone.
              return ReadSetting(settingsFile, QStringLiteral("FavNet"),
                                 QStringLiteral("SoundChanged"));
          },
          parent)
{
    setObjectName(QStringLiteral("FHint_CheckMail"));
    setWindowTitle(QStringLiteral("Aviso de Correio!"));
    QGridLayout* grid = FramelessNoticeLayout(this);
    // Looked up by name among the widgets FramelessNoticeLayout created; the result is null if no
    // QLabel of that name exists.
    lbCaption = findChild<QLabel*>(QStringLiteral("lbCaption"));
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    grid->addWidget(picture, 0, 0, 2, 1);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(new QLabel(QStringLiteral("Tem"), this));
    lbTot = new QLabel(this);
    lbTot->setObjectName(QStringLiteral("lbTot"));
    lbTot->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    line->addWidget(lbTot);
    line->addStretch(1);
    grid->addLayout(line, 0, 1);
    lbTxt = new QLabel(QStringLiteral("mensagens de correio novas!"), this);
    lbTxt->setObjectName(QStringLiteral("lbTxt"));
    grid->addWidget(lbTxt, 1, 1);
    auto* buttons = new QHBoxLayout;
    btView = new QPushButton(QStringLiteral("&Ver Correio"), this);
    btView->setObjectName(QStringLiteral("btView"));
    btOK = new QPushButton(QStringLiteral("&Ok"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    buttons->addStretch(1);
    buttons->addWidget(btView);
    buttons->addWidget(btOK);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setFixedWidth(293);
    // Started last, once every widget and the fixed width are in place.
    startTimers();
}

} // namespace vevez
