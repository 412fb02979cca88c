#pragma once

#include "sharing/mailsending.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTextEdit;
class QToolButton;

namespace vevez {

// The send dialog: recipient (with the contact chooser), copy, subject, message and the
// package options.
class TFSendMailGetText : public QDialog
{
    Q_OBJECT

public:
    // photos: the photo icon and the "do not reduce" option (when reduction is set).
    TFSendMailGetText(const QString& settingsFile, QSqlDatabase db, bool photos,
                      QWidget* parent = nullptr);

    MailSendRequest request() const;
    // Fills the recipient and volume options from the contact (as choosing it does).
    void chooseContact(int number);

    QLineEdit *edEMail = nullptr, *edCC = nullptr, *edSumario = nullptr, *edSizeSplit = nullptr;
    QToolButton* btContacts = nullptr;
    QTextEdit* mText = nullptr;
    QCheckBox *cbNoResize = nullptr, *cbNoZIP = nullptr, *cbSplit = nullptr;
    QPushButton *btSend = nullptr, *btCancel = nullptr;

private:
    void send();

    QString mSettingsFile;
    QSqlDatabase mDb;
};

// The progress window of a send: recipient, current file and part, two bars, totals and
// "Cancelar", which stops the send once the current file is wholly sent.
class TFSendMailMsg : public QDialog
{
    Q_OBJECT

public:
    explicit TFSendMailMsg(QWidget* parent = nullptr);
    void showProgress(const SendProgress& progress);
    void reset();

    QLabel *lbSendTo = nullptr, *lbSendingFile = nullptr, *lbTotalToSend = nullptr,
           *lbTotalSend = nullptr;
    QProgressBar *pbarFile = nullptr, *pbarTotal = nullptr;
    QStatusBar* SB = nullptr;
    QLabel* mStatus = nullptr;
    QPushButton* btSair = nullptr;

signals:
    void cancelRequested();
};

// "1.234,5 Kb": the totals of the progress window.
QString KilobytesText(qint64 bytes);
// The size in the confirmation: "#,##0.0 Mb" from 1024 KB on, else "#,##0 Kb".
QString SendSizeText(qint64 bytes);

} // namespace vevez
