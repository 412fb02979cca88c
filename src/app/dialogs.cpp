/*
 * Builds two small dialogs of the main window: an About box and a tip browser. TFIni shows the
 * program icon, name, application version and a selectable line naming the data folder; that line
 * stays empty until setSettingsFile is given the settings file path. TJvTip keeps its own copy of
 * the tip list and a current index: it opens on a random tip, "Seguinte" steps forward with
 * wraparound and "Fechar" accepts. Its show-on-start check box starts ticked, and the dialog never
 * reads it; the caller does.
 */
#include "dialogs.h"

#include "icons.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace vevez {

TFIni::TFIni(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FIni"));
    setWindowTitle(QStringLiteral("Acerca do Vevez"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setPixmap(ProgramIcon().pixmap(64, 64));
    top->addWidget(logo, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("Vevez"), this);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    name->setFont(big);
    text->addWidget(name);
    text->addWidget(
        new QLabel(QStringLiteral("Versão %1").arg(QCoreApplication::applicationVersion()), this));
    text->addWidget(new QLabel(QStringLiteral("Gestão pessoal de fotos e músicas."), this));
    mHome = new QLabel(this);
    mHome->setObjectName(QStringLiteral("lbHome"));
    // Selectable so the data folder path can be copied out of the window.
    mHome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mHome->setWordWrap(true);
    text->addWidget(mHome);
    top->addLayout(text, 1);
    layout->addLayout(top);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

void TFIni::setSettingsFile(const QString& file)
{
    // Only the folder of the file is shown: for "/x/y/vevez.ini" the label reads "Pasta de dados:
    // /x/y", with the platform's separators.
    mHome->setText(QStringLiteral("Pasta de dados: %1")
                       .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath())));
}

TJvTip::TJvTip(const QStringList& tips, QWidget* parent) : QDialog(parent), mTips(tips)
{
    setObjectName(QStringLiteral("JvTip"));
    setWindowTitle(QStringLiteral(" Notas..."));
    auto* layout = new QVBoxLayout(this);

    auto* body = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(ProgramIcon().pixmap(48, 48));
    body->addWidget(picture, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    auto* header = new QLabel(QStringLiteral("Sabia que..."), this);
    header->setObjectName(QStringLiteral("lbHeader"));
    header->setFont(QFont(QStringLiteral("Times New Roman"), 15, QFont::Bold));
    column->addWidget(header);
    lbTip = new QLabel(this);
    lbTip->setObjectName(QStringLiteral("lbTip"));
    lbTip->setWordWrap(true);
    lbTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbTip->setMinimumSize(340, 90);
    column->addWidget(lbTip, 1);
    body->addLayout(column, 1);
    layout->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    cbShowOnStart = new QCheckBox(QStringLiteral("&Mostrar notas ao iniciar"), this);
    cbShowOnStart->setObjectName(QStringLiteral("cbShowOnStart"));
    // Ticked by default; this dialog never reads the box, so whoever opens it has to read
    // cbShowOnStart afterwards.
    cbShowOnStart->setChecked(true);
    bottom->addWidget(cbShowOnStart);
    bottom->addStretch(1);
    btSeguinte = new QPushButton(QStringLiteral("&Seguinte"), this);
    btSeguinte->setObjectName(QStringLiteral("btSeguinte"));
    btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    // Default button, so Enter closes the dialog.
    btFechar->setDefault(true);
    bottom->addWidget(btSeguinte);
    bottom->addWidget(btFechar);
    layout->addLayout(bottom);

    // No bound check here: showTip wraps past the last tip back to the first.
    connect(btSeguinte, &QPushButton::clicked, this, [this] { showTip(mIndex + 1); });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::accept);
    // A different first tip each start, so that the user meets them all over time.
    showTip(mTips.isEmpty() ? 0 : int(QRandomGenerator::global()->bounded(mTips.size())));
}

void TJvTip::showTip(int index)
{
    // With no tips the label stays empty and mIndex keeps its value.
    if (mTips.isEmpty())
        return;
    // The double modulo also wraps negative indices: with 5 tips, -1 % 5 is -1, plus 5 gives 4,
    // and 4 % 5 is 4; index 5 gives 0.
    mIndex = ((index % int(mTips.size())) + int(mTips.size())) % int(mTips.size());
    lbTip->setText(mTips.at(mIndex));
}

} // namespace vevez
