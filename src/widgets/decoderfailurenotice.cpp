#include "decoderfailurenotice.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vevez {

DecoderFailureNotice::DecoderFailureNotice(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelDecoderFailure"));
    // As tall as its text, whatever room the photo beside it leaves.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QBoxLayout(
        orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(6, 4, 6, 4);
    mText = new QLabel(this);
    mText->setObjectName(QStringLiteral("lbDecoderFailure"));
    mText->setWordWrap(true);
    layout->addWidget(mText, 1);
    mButton = new QPushButton(QStringLiteral("Tentar ler de novo"), this);
    mButton->setObjectName(QStringLiteral("btReadAgain"));
    layout->addWidget(mButton, 0, orientation == Qt::Vertical ? Qt::AlignLeft : Qt::Alignment());
    connect(mButton, &QPushButton::clicked, this, [this] {
        // One read at a time: the outcome shows the notice again, or takes it away.
        mButton->setEnabled(false);
        emit readAgainClicked();
    });
    hide();
}

void DecoderFailureNotice::showReason(const QString& text)
{
    mText->setText(text);
    mButton->setEnabled(true);
    show();
}

} // namespace vevez
