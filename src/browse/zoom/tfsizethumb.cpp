/*
 * A small tool dialog whose slider maps positions 1 to 200 onto thumbnail cell sides of 61 to 260
 * pixels, reporting every move through cellSizeChanged. The stored value is handed in before
 * showing and pushed to the slider when the dialog shows. It is read back from the slider only
 * when Ok is pressed.
 */
#include "tfsizethumb.h"

#include "core/titlewidth.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vevez {

TFSizeThumb::TFSizeThumb(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSizeThumb"));
    setWindowTitle(QStringLiteral("Tamanho Miniaturas"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    tbSize = new QSlider(Qt::Horizontal, this);
    tbSize->setObjectName(QStringLiteral("tbSize"));
    tbSize->setRange(1, 200);
    tbSize->setTickPosition(QSlider::TicksBothSides);
    tbSize->setTickInterval(5);
    layout->addWidget(tbSize);
    auto* row = new QHBoxLayout;
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    row->addWidget(Label1, 1);
    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    row->addWidget(BitBtn1);
    layout->addLayout(row);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto* vevez = new QLabel(QStringLiteral("Vevez"), StatusBar1);
    vevez->setFixedWidth(100);
    vevez->setAlignment(Qt::AlignCenter);
    StatusBar1->addWidget(vevez);
    auto* second = new QLabel(StatusBar1);
    second->setFixedWidth(50);
    StatusBar1->addWidget(second);
    layout->addWidget(StatusBar1);
    // Fixed at 113 high and at least 219 wide, or wider when TitleFitWidth returns more for the
    // title.
    setFixedSize(std::max(219, TitleFitWidth(windowTitle())), 113);

    connect(tbSize, &QSlider::valueChanged, this, &TFSizeThumb::tbSizeChange);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        mValue = tbSize->value();
        accept();
    });
}

void TFSizeThumb::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // setValue emits valueChanged only when the value differs, so an unchanged slider calls the
    // handler directly. Either way, the label and the signal follow the stored value.
    if (tbSize->value() == mValue)
        tbSizeChange(mValue); // the label and view follow even when the slider did not move
    else
        tbSize->setValue(mValue);
}

void TFSizeThumb::tbSizeChange(int position)
{
    // The offset of 60 turns position 40, the default, into 100 pixels.
    Label1->setText(QString::number(position + 60));
    emit cellSizeChanged(position + 60);
}

} // namespace vevez
