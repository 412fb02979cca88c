/*
 * Drives the mail window. listMailbox runs ListMailbox on a QtConcurrent worker and puts the rows
 * it returns into the table. processMail passes the user's ticks to ReadAndFileMail on a worker,
 * reports the outcome and accepts the dialog. Both share one QFutureWatcher, whose finished
 * handler is swapped on each run, and the atomic mCancel, which the worker and the progress
 * callback poll. mBusy blocks new runs and turns a close into windDown; the window then shuts when
 * the worker's handler runs. Window geometry is restored at construction and written back in done.
 */
#include "sharing/tfgetmail.h"

#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "core/windowplacement.h"
#include "sharing/contacts.h"
#include "sharing/mailsettings.h"
#include "sharing/sharenames.h"
#include "sharing/sharingmessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace vevez {

namespace {

// Shown both when the window appears and when a listing is attempted with incomplete POP3
// settings.
const QString kPop3Incomplete =
    QStringLiteral("Verifique as configurações de e-mail POP3, nas opções.");

// An auto-raised button with a 32-pixel standard style icon. The name becomes its objectName, so
// the button can be found by name.
QToolButton* Tool(QWidget* parent, const char* name, const QString& hint,
                  QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    return b;
}

// The one-button form of SharingMessage; the returned button is dropped.
void Inform(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    SharingMessage(parent, icon, text);
}

} // namespace

QString MailSizeText(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("? Mb");
    // The Portuguese locale writes a decimal comma. Examples: 1536 bytes gives kb 1.5, so " 1,5
    // Kb". 3145728 bytes gives kb 3072, which is at least 1024, so " 3,0 Mb". Only the unknown
    // case has no leading space.
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    const double kb = bytes / 1024.0;
    return kb >= 1024 ? QStringLiteral(" %1 Mb").arg(pt.toString(kb / 1024, 'f', 1))
                      : QStringLiteral(" %1 Kb").arg(pt.toString(kb, 'f', 1));
}

TFGetMail::TFGetMail(const QString& settingsFile, const QString& home, Catalogue& catalogue,
                     QWidget* parent)
    : QDialog(parent), mSettingsFile(settingsFile), mHome(home), mCatalogue(catalogue)
{
    setObjectName(QStringLiteral("FGetMail"));
    setWindowTitle(QStringLiteral("Correio"));
    setMinimumSize(800, 300);
    resize(860, 420);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    btRead = Tool(this, "btRead", QStringLiteral("Ler caixa de correio"), QStyle::SP_BrowserReload);
    btProcessa = Tool(this, "btProcessa", QStringLiteral("Processar correio!"),
                      QStyle::SP_DialogApplyButton);
    btClose = Tool(this, "btClose", QStringLiteral("Sair"), QStyle::SP_DialogCloseButton);
    lbTransfer = new QLabel(QStringLiteral("Em leitura. Aguarde um momento por favor ..."), this);
    lbTransfer->setObjectName(QStringLiteral("lbTransfer"));
    lbTransfer->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lbTransfer->hide();
    for (QWidget* w : {static_cast<QWidget*>(btRead), static_cast<QWidget*>(btProcessa)})
        tools->addWidget(w);
    tools->addSpacing(20);
    tools->addWidget(lbTransfer);
    tools->addStretch(1);
    tools->addWidget(btClose);
    layout->addLayout(tools);

    // Starts with one empty row of seven columns until a listing fills the table.
    sgMail = new QTableWidget(1, 7, this);
    sgMail->setObjectName(QStringLiteral("sgMail"));
    sgMail->setHorizontalHeaderLabels({QStringLiteral(" Ler"), QStringLiteral(" Apagar"),
                                       QStringLiteral(" Status"), QStringLiteral(" Tamanho"),
                                       QStringLiteral(" Enviado por..."),
                                       QStringLiteral(" Assunto"), QStringLiteral(" Data")});
    // Column widths in header order; the last column (Data) also stretches to the window's width.
    const int widths[] = {78, 78, 90, 75, 245, 175, 81};
    for (int c = 0; c < 7; ++c)
        sgMail->setColumnWidth(c, widths[c]);
    sgMail->horizontalHeader()->setStretchLastSection(true);
    sgMail->verticalHeader()->hide();
    sgMail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgMail->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(sgMail, 1);

    cbDeleteProc = new QCheckBox(QStringLiteral("Apagar correio lido, do servidor"), this);
    cbDeleteProc->setObjectName(QStringLiteral("cbDeleteProc"));
    cbDeleteProc->setChecked(true);
    layout->addWidget(cbDeleteProc);

    SBMail = new QStatusBar(this);
    SBMail->setObjectName(QStringLiteral("SBMail"));
    SBMail->setSizeGripEnabled(false);
    // Three status panels: message count, connection state, and a free panel whose stretch factor
    // 1 takes the remaining width.
    const QString texts[] = {QStringLiteral(" Mensagens: 0"), QStringLiteral(" Desligado"),
                             QString()};
    for (int i = 0; i < 3; ++i) {
        mPanels[i] = new QLabel(texts[i], SBMail);
        mPanels[i]->setMinimumWidth(i == 2 ? 0 : 110);
        SBMail->addWidget(mPanels[i], i == 2 ? 1 : 0);
    }
    PBarMail = new QProgressBar(SBMail);
    PBarMail->setObjectName(QStringLiteral("PBarMail"));
    PBarMail->setMaximumWidth(200);
    PBarMail->hide();
    SBMail->addPermanentWidget(PBarMail);
    layout->addWidget(SBMail);

    // Processing stays off until a listing yields rows; from then on, setBusy switches both
    // buttons.
    btProcessa->setEnabled(false);
    connect(btRead, &QToolButton::clicked, this, &TFGetMail::listMailbox);
    connect(btProcessa, &QToolButton::clicked, this, &TFGetMail::processMail);
    connect(btClose, &QToolButton::clicked, this, &TFGetMail::close);
    // Keeps "Ler" and "Apagar" from both being ticked on one row.
    connect(sgMail, &QTableWidget::cellChanged, this, &TFGetMail::tickChanged);
    // Incomplete settings disable reading and the table; showEvent then reports why.
    if (!Pop3SettingsComplete(mSettingsFile)) {
        btRead->setEnabled(false);
        sgMail->setEnabled(false);
    }
    restorePlacement();
}

TFGetMail::~TFGetMail()
{
    // Closing waits for the worker without blocking (windDown); this is for a window
    // destroyed some other way while the worker still uses it.
    mCancel = true;
    mWatcher.waitForFinished();
}

// Both the warning and the first listing are queued, so they run after the window is on screen
// rather than inside the show event. The warning repeats on every show while the settings stay
// incomplete.
void TFGetMail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!Pop3SettingsComplete(mSettingsFile)) {
        QMetaObject::invokeMethod(
            this, [this] { Inform(this, QMessageBox::Critical, kPop3Incomplete); },
            Qt::QueuedConnection);
        return;
    }
    // btRead is off when the constructor found incomplete settings, so no automatic listing starts
    // then. mListedOnce limits the automatic listing to the first show.
    if (!mListedOnce && btRead->isEnabled()) {
        mListedOnce = true;
        QMetaObject::invokeMethod(this, &TFGetMail::listMailbox, Qt::QueuedConnection);
    }
}

// Reading is allowed only when idle with nothing listed; processing only when idle with rows
// listed. So once rows are shown, they must be processed before the mailbox can be read again.
void TFGetMail::setBusy(bool busy)
{
    mBusy = busy;
    lbTransfer->setVisible(busy);
    btRead->setEnabled(!busy && mRows.isEmpty());
    btProcessa->setEnabled(!busy && !mRows.isEmpty());
    mPanels[1]->setText(busy ? QStringLiteral(" Ligado") : QStringLiteral(" Desligado"));
}

void TFGetMail::listMailbox()
{
    if (mBusy)
        return;
    if (!Pop3SettingsComplete(mSettingsFile)) {
        Inform(this, QMessageBox::Critical, kPop3Incomplete);
        btProcessa->setEnabled(false);
        sgMail->setEnabled(false);
        return;
    }
    // While the worker runs, the table drops back to one blank row.
    sgMail->setRowCount(1);
    for (int c = 0; c < 7; ++c)
        sgMail->setItem(0, c, new QTableWidgetItem);
    mRows.clear();
    MailServer server = ReadMailSettings(mSettingsFile).pop3;
    // The mail layer gets the same cancel flag that windDown sets.
    server.abort = &mCancel;
    // Contact addresses go to the worker trimmed and upper-cased, as a set.
    QSet<QString> contacts;
    for (const Contact& c : ListContacts(mCatalogue.database()))
        contacts.insert(c.address.trimmed().toUpper());
    PBarMail->hide();
    setBusy(true);
    // Cleared after setBusy and before the worker starts, so a stop asked for by an earlier run
    // does not end this one at once.
    mCancel = false;
    // The results are held in shared pointers, so the worker writes them and the finished handler
    // reads them without touching window members from the worker thread.
    auto rows = std::make_shared<QList<MailboxRow>>();
    auto error = std::make_shared<QString>();
    auto ok = std::make_shared<bool>(false);
    // Drops the handler of the previous run (listing or processing), so only this run's handler
    // fires when its future finishes.
    mWatcher.disconnect(this);
    connect(&mWatcher, &QFutureWatcher<void>::finished, this, [this, rows, error, ok] {
        // A close asked for during the listing ends the window without showing any results or
        // errors.
        if (mCloseWhenDone) {
            setBusy(false);
            close();
            return;
        }
        mRows = *rows;
        setBusy(false);
        mPanels[0]->setText(QStringLiteral(" Mensagens: %1").arg(mRows.size()));
        // On failure the rows are cleared and setBusy runs again, this time with mRows empty, so
        // btRead is re-enabled for another try.
        if (!*ok) {
            mRows.clear();
            setBusy(false);
            Inform(this, QMessageBox::Critical, *error);
            return;
        }
        if (mRows.isEmpty()) {
            Inform(this, QMessageBox::Information, QStringLiteral("Não tem correio..."));
            setBusy(false);
            return;
        }
        fillRows(mRows);
    });
    // The worker gets copies of the server, contacts and home. It reaches mCancel through this,
    // which the destructor keeps valid by waiting for the future.
    mWatcher.setFuture(QtConcurrent::run([server, contacts, rows, error, ok, home = mHome, this] {
        *ok = ListMailbox(server, contacts, home, rows.get(), error.get(), {}, &mCancel);
    }));
}

void TFGetMail::fillRows(const QList<MailboxRow>& rows)
{
    // Signals are blocked, so setting the check states below does not run tickChanged.
    const QSignalBlocker block(sgMail);
    sgMail->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const MailboxRow& m = rows[r];
        auto* read = new QTableWidgetItem;
        auto* remove = new QTableWidgetItem;
        for (QTableWidgetItem* tick : {read, remove})
            tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Mail from a contact is read; mail from anybody else is offered for deletion.
        const bool blank = m.from.trimmed().isEmpty();
        // Example: a contact's mail gets "Ler" ticked and status " Contacto". A stranger's mail
        // gets "Apagar" ticked and " Novo". A blank sender gets neither tick and no status.
        read->setCheckState(!blank && m.contact ? Qt::Checked : Qt::Unchecked);
        remove->setCheckState(!blank && !m.contact ? Qt::Checked : Qt::Unchecked);
        sgMail->setItem(r, 0, read);
        sgMail->setItem(r, 1, remove);
        const QString status = blank       ? QString()
                               : m.contact ? QStringLiteral(" Contacto")
                                           : QStringLiteral(" Novo");
        // These five texts fill columns 2 to 6, after the two tick columns.
        const QString texts[] = {status, MailSizeText(m.size), u' ' + m.from, u' ' + m.subject,
                                 m.date};
        for (int c = 0; c < 5; ++c)
            sgMail->setItem(r, c + 2, new QTableWidgetItem(texts[c]));
    }
}

void TFGetMail::tickChanged(int row, int column)
{
    // Only column 0 (read) and column 1 (delete) carry ticks. Ticking one unticks the other, while
    // unticking leaves both clear; the blocker stops that second change from calling back here.
    if (column > 1)
        return;
    QTableWidgetItem* changed = sgMail->item(row, column);
    QTableWidgetItem* other = sgMail->item(row, 1 - column);
    if (changed && other && changed->checkState() == Qt::Checked) {
        const QSignalBlocker block(sgMail);
        other->setCheckState(Qt::Unchecked);
    }
}

void TFGetMail::processMail()
{
    if (mBusy || mRows.isEmpty())
        return;
    QList<MailChoice> choices;
    qint64 total = 0;
    for (int r = 0; r < mRows.size(); ++r) {
        // A missing item counts as unticked.
        const auto ticked = [&](int c) {
            return sgMail->item(r, c) && sgMail->item(r, c)->checkState() == Qt::Checked;
        };
        choices.append(
            {mRows[r].number, mRows[r].uid, mRows[r].size, ticked(0), ticked(1), mRows[r].date});
        total += ticked(0) ? qMax<qint64>(0, mRows[r].size) : 0;
    }
    MailServer server = ReadMailSettings(mSettingsFile).pop3;
    server.abort = &mCancel;
    const bool deleteRead = cbDeleteProc->isChecked();
    // Progress is shown in thousandths, so small and large totals move the bar the same way.
    PBarMail->setRange(0, 1000);
    PBarMail->setValue(0);
    PBarMail->show();
    setBusy(true);
    btRead->setEnabled(false);
    mCancel = false;
    auto outcome = std::make_shared<ReadOutcome>();
    mWatcher.disconnect(this);
    // The outcome is copied into mOutcome so lastOutcome can return it after the dialog has
    // closed.
    connect(&mWatcher, &QFutureWatcher<void>::finished, this, [this, outcome] {
        mOutcome = *outcome;
        setBusy(false);
        PBarMail->hide();
        // What filing refused is said even when the user stopped the reading: refused
        // files are gone or put aside, and this is the one time they are named. The
        // error of a transfer the user stopped is no news.
        QStringList problems = mOutcome.filing.problems;
        const bool failed = !mOutcome.ok && !mCancel;
        if (failed)
            problems.prepend(mOutcome.error);
        if (!mOutcome.filing.putAside.isEmpty())
            problems.append(QStringLiteral("Os pacotes recusados ficam %1 dias na pasta \"%2\".")
                                .arg(kRefusedKeptDays)
                                .arg(QDir::toNativeSeparators(RefusedFolder(mHome))));
        // A blank line between the messages: each names its own file.
        if (!problems.isEmpty())
            Inform(this, failed ? QMessageBox::Critical : QMessageBox::Warning,
                   problems.join(QStringLiteral("\r\r")));
        // Accepted after every processing run, cancelled or not, so the window closes once its
        // report has been shown.
        accept();
    });
    mWatcher.setFuture(QtConcurrent::run([this, server, choices, deleteRead, outcome] {
        // Runs on the worker thread. Example: done 512 of all 2048 gives 250; done*1000/all is
        // capped at 1000, and all of zero gives 0. The bar is updated through a queued call into
        // the GUI thread. Returning false once mCancel is set asks the reading to stop.
        const MailProgress progress = [this](qint64 done, qint64 all) {
            const int value = all > 0 ? int(qMin<qint64>(1000, done * 1000 / all)) : 0;
            QMetaObject::invokeMethod(
                PBarMail, [bar = PBarMail, value] { bar->setValue(value); }, Qt::QueuedConnection);
            return !mCancel;
        };
        *outcome = ReadAndFileMail(server, choices, deleteRead, mHome, mCatalogue.database(),
                                   progress, &mCancel);
        // Called on the worker thread after filing has used the catalogue database there.
        mCatalogue.closeThreadConnection();
    }));
}

bool TFGetMail::windDown()
{
    // Busy until the worker's end has been handled, so that its report is not lost.
    if (!mBusy)
        return false;
    // Work in flight stops at the next file or block (a transfer within a second); what
    // was read is filed, nothing is half-kept. The window closes when the worker is done.
    mCancel = true;
    // The listing's finished handler checks this flag and closes the window; the processing
    // handler accepts anyway.
    mCloseWhenDone = true;
    lbTransfer->setText(QStringLiteral("A terminar. Aguarde um momento por favor ..."));
    lbTransfer->show();
    return true;
}

void TFGetMail::closeEvent(QCloseEvent* event)
{
    if (windDown()) {
        // The close is refused, and the window stays open until the worker's finished handler
        // closes it.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFGetMail::reject()
{
    // Escape and other rejections go through windDown too, so they also wait for the worker.
    if (!windDown())
        QDialog::reject();
}

QString TFGetMail::placementFile() const
{
    return QDir(mHome).filePath(QStringLiteral("quiramail.ini"));
}

void TFGetMail::restorePlacement()
{
    const std::optional<WindowPlacement> kept = ReadWindowPlacement(placementFile(), objectName());
    if (!kept)
        return; // the first time: where the window manager puts it
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // A placement left on a screen that is gone comes back onto one that is there.
    setGeometry(PlaceOnScreens(kept->geometry, screens));
    if (kept->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFGetMail::done(int result)
{
    // Kept however the window closes; a failed write is reported by the settings layer.
    WriteWindowPlacement(placementFile(), objectName(), {normalGeometry(), isMaximized()});
    QDialog::done(result);
}

} // namespace vevez
