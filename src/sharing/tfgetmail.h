#pragma once

#include "sharing/mailreading.h"

#include <QDialog>
#include <QFutureWatcher>

#include <atomic>

class QCheckBox;
class QLabel;
class QProgressBar;
class QStatusBar;
class QTableWidget;
class QToolButton;

namespace vevez {

class Catalogue;

// The mail window: lists the POP3 mailbox (sender, subject, size, whether the sender is a
// contact), lets the user tick which messages to read and which to delete, and reads and
// files them. The server is only spoken to on a worker thread; the window stays
// responsive, and closing it stops the work and closes once the worker has stopped.
class TFGetMail : public QDialog
{
    Q_OBJECT

public:
    TFGetMail(const QString& settingsFile, const QString& home, Catalogue& catalogue,
              QWidget* parent = nullptr);
    ~TFGetMail() override;

    // What the last processing filed (for the caller and the tests).
    const ReadOutcome& lastOutcome() const { return mOutcome; }
    // Lists the mailbox (btRead).
    void listMailbox();
    // Reads and files the ticked messages (btProcessa).
    void processMail();
    bool busy() const { return mBusy; }
    // A close asked for while the worker runs: the window closes once it has stopped.
    bool closing() const { return mCloseWhenDone; }

    QToolButton *btRead = nullptr, *btProcessa = nullptr, *btClose = nullptr;
    QTableWidget* sgMail = nullptr;
    QCheckBox* cbDeleteProc = nullptr;
    QLabel* lbTransfer = nullptr;
    QStatusBar* SBMail = nullptr;
    QLabel* mPanels[3] = {};
    QProgressBar* PBarMail = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void done(int result) override;

private:
    // The window's placement in "quiramail.ini" of the home folder.
    QString placementFile() const;
    void restorePlacement();
    void fillRows(const QList<MailboxRow>& rows);
    void setBusy(bool busy);
    void tickChanged(int row, int column);
    // Asks a running worker to stop and the window to close after it; false when idle.
    bool windDown();

    QString mSettingsFile;
    QString mHome;
    Catalogue& mCatalogue;
    QList<MailboxRow> mRows;
    ReadOutcome mOutcome;
    std::atomic_bool mCancel = false;
    bool mBusy = false;
    bool mListedOnce = false;
    bool mCloseWhenDone = false;
    QFutureWatcher<void> mWatcher;
};

// The size text of the list: " 12,3 Kb", " 1,5 Mb", "? Mb".
QString MailSizeText(qint64 bytes);

} // namespace vevez
