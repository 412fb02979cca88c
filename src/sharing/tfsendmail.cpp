/*
 * Builds the two mail dialogs and the size texts they show. TFSendMailGetText gathers the
 * recipient, copy, subject, message and packaging options. Its contact button opens TFRadiosSelect
 * on the same database and passes the chosen number to chooseContact. send() validates the fields
 * before accepting, and request() then turns the widgets into a MailSendRequest. TFSendMailMsg is
 * the progress window: showProgress redraws its labels and bars from a SendProgress, and its
 * cancel button emits cancelRequested once, staying disabled until reset() enables it again.
 * KilobytesText and SendSizeText format byte counts with the Portuguese (Portugal) locale.
 */
#include "sharing/tfsendmail.h"

#include "core/settings.h"
#include "sharing/contacts.h"
#include "sharing/sharingmessages.h"
#include "sharing/tfpartilhas.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {

namespace {

// Makes a bold caption label owned by parent; every field heading in both dialogs comes from here.
QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold"));
    return label;
}

} // namespace

QString KilobytesText(qint64 bytes)
{
    // Always one decimal in Kb with the Portuguese decimal comma: 1536 bytes gives "1,5 Kb".
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    return pt.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" Kb");
}

QString SendSizeText(qint64 bytes)
{
    // Switches unit at 1024 KB. 2621440 bytes is 2560 KB, so it prints "2,5 Mb"; 512000 bytes is
    // 500 KB and prints "500 Kb" with no decimals.
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    const double kb = bytes / 1024.0;
    return kb >= 1024 ? pt.toString(kb / 1024, 'f', 1) + QStringLiteral(" Mb")
                      : pt.toString(kb, 'f', 0) + QStringLiteral(" Kb");
}

TFSendMailGetText::TFSendMailGetText(const QString& settingsFile, QSqlDatabase db, bool photos,
                                     QWidget* parent)
    : QDialog(parent), mSettingsFile(settingsFile), mDb(std::move(db))
{
    setObjectName(QStringLiteral("FSendMailGetText"));
    setWindowTitle(QStringLiteral("Enviar e-mail"));
    setWindowIcon(
        style()->standardIcon(photos ? QStyle::SP_FileDialogContentsView : QStyle::SP_MediaVolume));
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(Caption(QStringLiteral("Para:"), this));
    auto* to = new QHBoxLayout;
    // The recipient opens with the last address a successful send() stored under Mail/LastMailSend
    // in the settings file.
    edEMail = new QLineEdit(
        ReadSetting(settingsFile, QStringLiteral("Mail"), QStringLiteral("LastMailSend")), this);
    edEMail->setObjectName(QStringLiteral("edEMail"));
    btContacts = new QToolButton(this);
    btContacts->setObjectName(QStringLiteral("btContacts"));
    btContacts->setArrowType(Qt::DownArrow);
    btContacts->setToolTip(QStringLiteral("Os meus Contactos"));
    to->addWidget(edEMail, 1);
    to->addWidget(btContacts);
    layout->addLayout(to);
    layout->addWidget(Caption(QStringLiteral("CC:"), this));
    edCC = new QLineEdit(this);
    edCC->setObjectName(QStringLiteral("edCC"));
    layout->addWidget(edCC);
    layout->addWidget(Caption(QStringLiteral("Sumário"), this));
    edSumario = new QLineEdit(this);
    edSumario->setObjectName(QStringLiteral("edSumario"));
    layout->addWidget(edSumario);
    layout->addWidget(Caption(QStringLiteral("Mensagem"), this));
    mText = new QTextEdit(this);
    mText->setObjectName(QStringLiteral("mText"));
    mText->setAcceptRichText(true);
    mText->clear();
    layout->addWidget(mText, 1);

    cbNoResize = new QCheckBox(QStringLiteral("Não redimensionar fotos"), this);
    cbNoResize->setObjectName(QStringLiteral("cbNoResize"));
    // The no-resize box only appears, already ticked, for photo sends when FavNet/SendResampled is
    // set. Otherwise it stays hidden and unticked, so request() reports withoutReduction false.
    const bool resampled = photos && ReadSettingFlag(settingsFile, QStringLiteral("FavNet"),
                                                     QStringLiteral("SendResampled"));
    cbNoResize->setVisible(resampled);
    cbNoResize->setChecked(resampled);
    layout->addWidget(cbNoResize);
    cbNoZIP = new QCheckBox(
        QStringLiteral("Enviar ficheiros sem compactar (não usar esta opção se enviar para um "
                       "utilizador do \"Vevez\")"),
        this);
    cbNoZIP->setObjectName(QStringLiteral("cbNoZIP"));
    layout->addWidget(cbNoZIP);
    auto* split = new QHBoxLayout;
    cbSplit = new QCheckBox(QStringLiteral("\"Cortar\" ficheiros se tiverem um tamanho superior a"),
                            this);
    cbSplit->setObjectName(QStringLiteral("cbSplit"));
    edSizeSplit = new QLineEdit(QStringLiteral("0,0"), this);
    edSizeSplit->setObjectName(QStringLiteral("edSizeSplit"));
    edSizeSplit->setMaximumWidth(60);
    split->addWidget(cbSplit);
    split->addWidget(edSizeSplit);
    split->addWidget(new QLabel(QStringLiteral("Mb, e enviar em e-mails separados."), this));
    split->addStretch(1);
    layout->addLayout(split);

    auto* buttons = new QHBoxLayout;
    btSend = new QPushButton(QStringLiteral("Enviar!"), this);
    btSend->setObjectName(QStringLiteral("btSend"));
    btSend->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btSend);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    setFixedSize(720, 500);

    connect(btSend, &QPushButton::clicked, this, &TFSendMailGetText::send);
    connect(btCancel, &QPushButton::clicked, this, &TFSendMailGetText::reject);
    // The chooser runs modally on the same database; cancelling it leaves every field untouched.
    connect(btContacts, &QToolButton::clicked, this, [this] {
        TFRadiosSelect chooser(mDb, this);
        if (chooser.exec() == QDialog::Accepted)
            chooseContact(chooser.selectedContact());
    });
}

void TFSendMailGetText::chooseContact(int number)
{
    // Splitting is cleared before the lookup, so an unknown number (FindContact giving number < 0)
    // still resets the split options while keeping the typed address.
    cbSplit->setChecked(false);
    edSizeSplit->setText(QStringLiteral("0,0"));
    const Contact c = FindContact(mDb, number);
    if (c.number < 0)
        return;
    edEMail->setText(c.address);
    cbSplit->setChecked(c.splitMail);
    if (c.splitMail)
        edSizeSplit->setText(QString::number(c.maxSplitMail));
}

MailSendRequest TFSendMailGetText::request() const
{
    MailSendRequest r;
    r.recipient = edEMail->text().trimmed();
    // CC is passed on only if it contains an "@"; anything else becomes empty.
    r.cc = edCC->text().contains(u'@') ? edCC->text().trimmed() : QString();
    r.subject = edSumario->text();
    r.body = mText->toPlainText();
    bool ok = false;
    const double size = edSizeSplit->text().trimmed().toDouble(&ok);
    // An unticked box or an unparsable, zero or negative size gives -1. For example, "2.5" with
    // the box ticked gives 2.5, and "0,0" gives -1.
    r.volumeMegabytes = cbSplit->isChecked() && ok && size > 0 ? size : -1;
    r.withoutZip = cbNoZIP->isChecked();
    r.withoutReduction = cbNoResize->isChecked();
    return r;
}

void TFSendMailGetText::send()
{
    bool ok = false;
    // "." is the decimal separator here, so the "0,0" the box opens with is refused.
    edSizeSplit->text().trimmed().toDouble(&ok);
    // Checks run in order, split size then address; the first failure shows a message, focuses its
    // field and keeps the dialog open.
    if (cbSplit->isChecked() && !ok) {
        SharingMessage(this, QMessageBox::Critical,
                       QStringLiteral("Deve indicar um valor superior a zero!"));
        edSizeSplit->setFocus();
        return;
    }
    // The address needs non-blank text containing an "@"; nothing else about it is checked.
    if (edEMail->text().trimmed().isEmpty() || !edEMail->text().contains(u'@')) {
        SharingMessage(this, QMessageBox::Critical,
                       QStringLiteral("Não indicou um e-mail válido!"));
        edEMail->setFocus();
        return;
    }
    // Stored only after both checks pass, so the next dialog opens with the last accepted
    // recipient.
    WriteSetting(mSettingsFile, QStringLiteral("Mail"), QStringLiteral("LastMailSend"),
                 edEMail->text().trimmed());
    accept();
}

TFSendMailMsg::TFSendMailMsg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSendMailMsg"));
    setWindowTitle(QStringLiteral("Envio de e-mail..."));
    // Kept above other windows so the progress stays visible during a send.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Adds a bold caption in column 0 and a named value label in column 1, storing that label in
    // the member passed in.
    auto row = [&](int r, const QString& caption, QLabel** value, const char* name) {
        grid->addWidget(Caption(caption, this), r, 0);
        *value = new QLabel(this);
        (*value)->setObjectName(QLatin1String(name));
        grid->addWidget(*value, r, 1);
    };
    row(0, QStringLiteral("Destinatário..."), &lbSendTo, "lbSendTo");
    row(1, QStringLiteral("Ficheiro........"), &lbSendingFile, "lbSendingFile");
    layout->addLayout(grid);
    pbarFile = new QProgressBar(this);
    pbarFile->setObjectName(QStringLiteral("pbarFile"));
    pbarTotal = new QProgressBar(this);
    pbarTotal->setObjectName(QStringLiteral("pbarTotal"));
    layout->addWidget(pbarFile);
    layout->addWidget(pbarTotal);
    auto* totals = new QGridLayout;
    totals->addWidget(Caption(QStringLiteral("Total a enviar."), this), 0, 0);
    lbTotalToSend = new QLabel(this);
    lbTotalToSend->setObjectName(QStringLiteral("lbTotalToSend"));
    totals->addWidget(lbTotalToSend, 0, 1);
    totals->addWidget(Caption(QStringLiteral("Enviado..."), this), 1, 0);
    lbTotalSend = new QLabel(this);
    lbTotalSend->setObjectName(QStringLiteral("lbTotalSend"));
    totals->addWidget(lbTotalSend, 1, 1);
    btSair = new QPushButton(QStringLiteral("Cancelar"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    // The cancel button spans both total rows at the right.
    totals->addWidget(btSair, 0, 2, 2, 1, Qt::AlignRight);
    layout->addLayout(totals);
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    SB->addWidget(new QLabel(QStringLiteral("Vevez"), SB));
    mStatus = new QLabel(SB);
    SB->addWidget(mStatus, 1);
    layout->addWidget(SB);
    setFixedSize(460, 230);
    reset();
    // Disabling the button makes cancellation fire once per send; only reset() enables it again.
    connect(btSair, &QPushButton::clicked, this, [this] {
        btSair->setEnabled(false);
        mStatus->setText(QStringLiteral(" Cancelado! A concluir o envio do ficheiro actual..."));
        emit cancelRequested();
    });
}

void TFSendMailMsg::reset()
{
    btSair->setEnabled(true);
    mStatus->setText(QStringLiteral("  A enviar ficheiros. Aguarde um momento..."));
    // An empty SendProgress clears the labels and leaves both bars at 0 of 1.
    showProgress({});
}

void TFSendMailMsg::showProgress(const SendProgress& p)
{
    lbSendTo->setText(p.recipient);
    lbSendingFile->setText(p.fileText);
    // The bars count kilobytes: a 100 MB send overflows an int in bytes.
    pbarFile->setRange(0, int(qMax<qint64>(1, p.partSize / 1024)));
    // Done is clamped to the size so the bar never passes its end. A 3145728-byte part gives a
    // range of 3072, while a 500-byte part still gets a range of 1 rather than 0.
    pbarFile->setValue(int(qMin(p.partDone, p.partSize) / 1024));
    pbarTotal->setRange(0, int(qMax<qint64>(1, p.totalToSend / 1024)));
    pbarTotal->setValue(int(qMin(p.totalSent, p.totalToSend) / 1024));
    // The labels show the unclamped totals with one decimal, even when the bars are clamped.
    lbTotalToSend->setText(KilobytesText(p.totalToSend));
    lbTotalSend->setText(KilobytesText(p.totalSent));
}

} // namespace vevez
