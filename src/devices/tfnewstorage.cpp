#include "tfimportmedia.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vevez::devices {
namespace {

// The picture at the top: a memory card beside a camera, drawn so that no file is needed.
QPixmap DevicePicture()
{
    QPixmap picture(96, 56);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 60), 2));
    p.setBrush(QColor(94, 100, 157));
    p.drawRoundedRect(QRectF(4, 14, 52, 36), 6, 6);
    p.drawRect(QRectF(16, 8, 18, 8));
    p.setBrush(QColor(220, 220, 235));
    p.drawEllipse(QPointF(30, 32), 11, 11);
    p.setBrush(QColor(200, 60, 60));
    QPolygonF card{{66, 12}, {86, 12}, {92, 18}, {92, 50}, {66, 50}};
    p.drawPolygon(card);
    p.setPen(QPen(QColor(240, 200, 80), 2));
    for (int x = 70; x <= 86; x += 5)
        p.drawLine(QPointF(x, 15), QPointF(x, 22));
    return picture;
}

} // namespace

TFNewStorage::TFNewStorage(const QString& device, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FNewStorage"));
    setWindowTitle(QStringLiteral("Novo dispositivo"));
    // Above every other window from the start, so that the question is never left behind
    // the window the user was working in. (Raising it later by changing its flags would
    // hide it, and a hidden question ends as if it had been cancelled.)
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(443, 239);
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(DevicePicture());
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    for (const QString& text :
         {QStringLiteral("Foi detectado um novo dispositivo de armazenamento de dados."),
          QStringLiteral("Para importar as imagens para o seu computador clique em "
                         "\"Importar\".")}) {
        auto* label = new QLabel(text, this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    lbDevice = new QLabel(device, this);
    lbDevice->setObjectName(QStringLiteral("lbDevice"));
    lbDevice->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbDevice);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btCancela = new QPushButton(QStringLiteral("&Cancelar"), this);
    btCancela->setObjectName(QStringLiteral("btCancela"));
    btIniciar = new QPushButton(QStringLiteral("Importar"), this);
    btIniciar->setObjectName(QStringLiteral("btIniciar"));
    btIniciar->setDefault(true);
    buttons->addWidget(btCancela);
    buttons->addWidget(btIniciar);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(QStringLiteral("Vevez"), status));
    layout->addWidget(status);
    connect(btCancela, &QPushButton::clicked, this, &QDialog::reject);
    connect(btIniciar, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace vevez::devices
