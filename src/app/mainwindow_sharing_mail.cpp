// Sending the selected photos or music by e-mail, the mail window and the background mail
// check, as the main window starts them. The network work runs on worker threads; the
// window stays responsive and closing the program abandons what is in flight.

#include "app/mainwindow.h"
#include "app/messages.h"
#include "browse/currentlisting.h"
#include "core/settings.h"
#include "sharing/mailsettings.h"
#include "sharing/sharenames.h"
#include "sharing/tfgetmail.h"
#include "sharing/tfhintcheckmail.h"
#include "sharing/tfsendmail.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>

namespace vevez {

bool SharingIsOnReceivedPage(TFMain& main);
QStringList SelectedReceivedFiles(TFMain& main);

namespace {

QString FourPartVersion()
{
    QStringList parts = QCoreApplication::applicationVersion().split(u'.');
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4).join(u'.');
}

// What runs in the background for the main window, stopped before the window goes.
class MailJobs : public QObject
{
public:
    // The main window is the Qt parent, so this object is deleted with the window, and mMain stays
    // valid for as long as this object lives.
    explicit MailJobs(TFMain& main) : QObject(&main), mMain(main) {}
    // mAbort is raised before waiting because the SMTP and POP3 settings and SendFiles all hold
    // its address; the running jobs can then stop early instead of running to the end while the
    // destructor blocks on both futures.
    ~MailJobs() override
    {
        mAbort = true;
        mSendWatcher.waitForFinished();
        mCheckWatcher.waitForFinished();
    }

    void send();
    // Sends the files that exist among candidates (music: no reduced copies); parent
    // owns the dialogs and questions on the way.
    void sendFiles(const QStringList& candidates, bool music, QWidget* parent);
    void readMail();
    void checkTick();
    // Packing a file shows in the status bar's progress bar while between 1 and 99 %;
    // -1: packing is over.
    void showPacking(int percent);

    TFMain& mMain;
    // Shared with the worker threads by address: set only by the destructor, and once set no
    // result message is shown.
    std::atomic_bool mAbort = false;
    // Set from the progress window's cancel button and cleared at the start of each send, so a
    // cancel from an earlier send cannot stop a new one.
    std::atomic_bool mCancel = false;
    QFutureWatcher<SendOutcome> mSendWatcher;
    QFutureWatcher<int> mCheckWatcher;
    // Made on the first send and reused by later ones; that first send is also the only one that
    // connects its cancel signal.
    TFSendMailMsg* FSendMailMsg = nullptr;
    // POP3 settings read on the first check tick and kept for every later check, with the abort
    // flag attached.
    MailServer mCheckServer;
    // True only when the saved POP3 host, a valid port, a user name (spaces removed) and a
    // password are all present; without them no check runs.
    bool mCheckComplete = false;
    bool mCheckLoaded = false;
    // Set after the first tick when the check is meant to run once at start, so every later tick
    // returns at once.
    bool mChecked = false;
    // Records that this code made the bar visible, so the -1 call hides the bar only if packing
    // had shown it.
    bool mPackingShown = false;
};

void MailJobs::showPacking(int percent)
{
    QProgressBar* bar = mMain.PBar;
    // Any negative value ends packing. For 0 or 100 the range and value are still set but the bar
    // is hidden; for 50 it shows at 50 %.
    if (percent < 0) {
        if (mPackingShown)
            bar->hide();
        mPackingShown = false;
        return;
    }
    mPackingShown = true;
    bar->setRange(0, 100);
    bar->setValue(percent);
    bar->setVisible(percent >= 1 && percent <= 99);
}

// Stops the mail check timer and puts it back as it was.
struct CheckPause
{
    // Remembers whether the timer was running before stopping it. restore() starts it again only
    // in that case, with a fresh full interval.
    explicit CheckPause(QTimer* t) : timer(t), wasActive(t->isActive()) { t->stop(); }
    void restore() const
    {
        if (wasActive)
            timer->start();
    }
    QTimer* timer;
    bool wasActive;
};

void MailJobs::send()
{
    TFMain& main = mMain;
    // Mode 1 of the left side is treated as music. With no musicFilesHook there are no candidates,
    // and sendFiles then reports that no files were found.
    const bool music = main.mLeftMode == 1;
    QStringList candidates;
    if (music)
        candidates = main.musicFilesHook ? main.musicFilesHook(false) : QStringList();
    else if (SharingIsOnReceivedPage(main))
        candidates = SelectedReceivedFiles(main);
    else
        candidates = main.mCurrentListing->selectedFiles();
    sendFiles(candidates, music, &main);
}

void MailJobs::sendFiles(const QStringList& candidates, bool music, QWidget* parent)
{
    TFMain& main = mMain;
    // A second request while a send runs is refused rather than queued.
    if (mSendWatcher.isRunning()) {
        // One send at a time: the progress window of the one under way is on the screen.
        ShowMessage(parent, QMessageBox::Information,
                    QStringLiteral("Aguarde o fim do envio de e-mail em curso."));
        return;
    }
    const QString settings = main.SettingsFile();
    QString own = ReadSetting(settings, QStringLiteral("Mail"), QStringLiteral("SMTPMail"));
    own.remove(u' ');
    if (own.isEmpty() || !own.contains(u'@')) {
        ShowMessage(
            parent, QMessageBox::Critical,
            QStringLiteral(
                "O seu endereço de e-mail não está correctamente configurado!\rConfigure nas "
                "\"Opções\" -> \"Internet\" -> \"Parâmetros de e-mail\" -> \"E-Mail do "
                "usuário\"."));
        return;
    }
    QStringList files;
    qint64 total = 0;
    // Only existing regular files are kept. Missing paths and folders are dropped without a word,
    // and their sizes do not count toward the total.
    for (const QString& f : std::as_const(candidates)) {
        const QFileInfo info(f);
        if (info.isFile()) {
            files.append(f);
            total += info.size();
        }
    }
    // Also true when every file found is empty, since only the summed size is tested.
    if (total <= 0) {
        ShowMessage(parent, QMessageBox::Information,
                    QStringLiteral("Não foram encontrados os ficheiros a enviar..."));
        return;
    }
    TFSendMailGetText dialog(settings, main.catalogue().database(), !music, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    MailSendRequest request = dialog.request();
    // Music always goes without reduced copies, whatever the dialog returned.
    if (music)
        request.withoutReduction = true;
    if (ShowMessage(
            parent, QMessageBox::Question,
            QStringLiteral("Confirma o envio dos ficheiros seleccionados?\r\rTotal a enviar:  ") +
                SendSizeText(total),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The server is checked only after the user has confirmed, so a bad host or port is reported
    // at the end of the questions.
    const MailSettings mail = ReadMailSettings(settings);
    if (mail.smtp.host.isEmpty() || !mail.smtpPortValid) {
        ShowMessage(parent, QMessageBox::Critical,
                    QStringLiteral(
                        "Verifique o servidor e a porta de envio de e-mail (SMTP), nas opções."));
        return;
    }
    SendSettings send;
    send.smtp = mail.smtp;
    // Closing the program raises this flag, which reaches the SMTP connection inside the worker.
    send.smtp.abort = &mAbort;
    send.fromAddress =
        ReadSetting(settings, QStringLiteral("Mail"), QStringLiteral("SMTPMail")).trimmed();
    send.fromName = mail.fromName;
    send.tempFolder = main.TempFolder();
    send.version = FourPartVersion();
    const QString net = QStringLiteral("FavNet");
    send.reduce.enabled = ReadSettingFlag(settings, net, QStringLiteral("SendResampled"));
    // When a setting is absent the defaults are 800×600 pixels, 72 DPI and JPEG quality 80.
    send.reduce.maxWidth = ReadSettingInt(settings, net, QStringLiteral("SendMaxWidth"), 800);
    send.reduce.maxHeight = ReadSettingInt(settings, net, QStringLiteral("SendMaxHeight"), 600);
    send.reduce.dpi = ReadSettingInt(settings, net, QStringLiteral("SendDPI"), 72);
    send.reduce.jpegQuality = ReadSettingInt(settings, net, QStringLiteral("SendJPEGQuality"), 80);
    send.reduce.copyright = ReadSettingFlag(settings, net, QStringLiteral("SendCopyright"));
    const QString text = ReadSetting(settings, net, QStringLiteral("SendCopyrightText"));
    // Text made only of blanks falls back to "(c) Vevez"; any other text is kept as written, with
    // its spaces.
    send.reduce.copyrightText = text.trimmed().isEmpty() ? QStringLiteral("(c) Vevez") : text;
    send.reduce.copyrightColor =
        CopyrightColor(ReadSettingInt(settings, net, QStringLiteral("SendCopyrightColor"), 0));

    // Stops the mail check for the whole send. It is held by shared_ptr so the finished handler
    // below keeps it alive until it restores the timer.
    auto pause = std::make_shared<CheckPause>(main.TTCheckMail);
    if (!FSendMailMsg) {
        FSendMailMsg = new TFSendMailMsg(&main);
        connect(FSendMailMsg, &TFSendMailMsg::cancelRequested, this, [this] { mCancel = true; });
    }
    FSendMailMsg->reset();
    SendProgress first;
    first.recipient = request.recipient;
    first.totalToSend = total;
    FSendMailMsg->showProgress(first);
    FSendMailMsg->show();
    mCancel = false;
    // Removes the finished handler left by the previous send, so only this send's handler, with
    // its own pause, runs when the future ends.
    mSendWatcher.disconnect(this);
    connect(&mSendWatcher, &QFutureWatcher<SendOutcome>::finished, this, [this, pause] {
        // The window is hidden, the bar cleared and the timer restored before the abort test, so
        // they happen even when the program is closing.
        FSendMailMsg->hide();
        showPacking(-1);
        pause->restore();
        const SendOutcome out = mSendWatcher.result();
        if (mAbort)
            return;
        const QString cancelled = QStringLiteral("Envio de e-mail cancelado!");
        if (out.cancelled)
            ShowMessage(&mMain, QMessageBox::Information,
                        out.error.isEmpty() ? cancelled : cancelled + u'\r' + out.error);
        else if (!out.ok)
            ShowMessage(&mMain, QMessageBox::Critical, out.error);
    });
    // The worker holds only a guarded pointer. If the progress window is destroyed, queued updates
    // find it null and do nothing.
    QPointer<TFSendMailMsg> window = FSendMailMsg;
    // Files, request and settings are captured by value, so the worker thread uses its own copies.
    mSendWatcher.setFuture(QtConcurrent::run([files, request, send, window, this] {
        return SendFiles(
            files, request, send,
            [window, this](const SendProgress& p) {
                // Progress comes from the worker thread and is posted to the window's thread as a
                // queued call; the window and the status bar are touched only there.
                QMetaObject::invokeMethod(
                    window,
                    [window, p, this] {
                        if (!window)
                            return;
                        window->showProgress(p);
                        showPacking(p.packPercent);
                    },
                    Qt::QueuedConnection);
            },
            &mCancel, &mAbort);
    }));
}

void MailJobs::readMail()
{
    // The check timer is stopped while the modal mail window is open and is restarted afterwards
    // only if it was running before.
    const CheckPause pause(mMain.TTCheckMail);
    TFGetMail window(mMain.SettingsFile(), mMain.ProgramFolderPath(), mMain.catalogue(), &mMain);
    window.exec();
    pause.restore();
}

void MailJobs::checkTick()
{
    if (mChecked || mCheckWatcher.isRunning())
        return;
    // The timer stays off while a check runs. The finished handler starts it again only after a
    // successful count, and only when checks repeat.
    mMain.TTCheckMail->stop();
    // When the check runs once at start, the first tick that gets this far is the only one.
    mChecked = mMain.mMailCheckOnceAtStart;
    if (!mCheckLoaded) {
        // Read once (the settings file is known only once the window is made): the check
        // uses these values until the program starts again, and never asks for a password.
        mCheckLoaded = true;
        const MailSettings mail = ReadMailSettings(mMain.SettingsFile(), false);
        mCheckServer = mail.pop3;
        mCheckServer.abort = &mAbort;
        QString user = mail.pop3.user;
        mCheckComplete = !mail.pop3.host.isEmpty() && mail.pop3PortValid &&
                         !user.remove(u' ').isEmpty() && !mail.pop3.password.isEmpty();
        // Copies the POP3 host, port and user into the main window's fields, even when the
        // settings are incomplete.
        mMain.mPop3Server = mail.pop3.host;
        mMain.mPop3Port = QString::number(mail.pop3.port);
        mMain.mPop3Username = mail.pop3.user;
    }
    if (!mCheckComplete)
        return; // nothing to count with: the check shows nothing and the timer stays off
    // Copied so the worker gets its own MailServer value.
    const MailServer server = mCheckServer;
    // Drops the previous check's handler so it does not run again.
    mCheckWatcher.disconnect(this);
    connect(&mCheckWatcher, &QFutureWatcher<int>::finished, this, [this] {
        const int count = mCheckWatcher.result();
        if (mAbort || count < 0)
            return; // a failed check ends silently, the timer staying off
        if (!mMain.mMailCheckOnceAtStart)
            mMain.TTCheckMail->start();
        if (count == 0)
            return;
        TFHint_CheckMail notice(mMain.SettingsFile(), count, &mMain);
        notice.exec();
        if (notice.viewChosen()) {
            // The timer is stopped before readMail, so readMail's own pause sees it inactive and
            // does not start it; the next line starts it.
            mMain.TTCheckMail->stop();
            readMail();
            mMain.TTCheckMail->start();
        }
    });
    // Each check opens its own Pop3Session on the worker thread. The error text is discarded and
    // any failure gives -1.
    mCheckWatcher.setFuture(QtConcurrent::run([server] {
        Pop3Session pop(server);
        int count = 0;
        QString error;
        return pop.count(&count, &error) ? count : -1;
    }));
}

// Becomes null once the window deletes MailJobs, which turns SendFilesByMail into a no-op; it is
// also null before BuildSharingMail runs.
QPointer<MailJobs> gMailJobs;

} // namespace

// Sends as photos, so reduced copies stay possible. The TFMain argument is not used.
void SendFilesByMail(TFMain&, const QStringList& files, QWidget* parent)
{
    if (gMailJobs)
        gMailJobs->sendFiles(files, false, parent);
}

void BuildSharingMail(TFMain& main)
{
    auto* jobs = new MailJobs(main);
    gMailJobs = jobs;
    // Routes password questions to a dialog over the main window. Keys starting with "SMTP" name
    // the sending server and every other key the reading server; cancelling returns an empty
    // string.
    SetPasswordPrompt([&main](const QString& key, const QString& account) {
        bool ok = false;
        const QString what = key.startsWith(QLatin1String("SMTP"))
                                 ? QStringLiteral("envio (SMTP)")
                                 : QStringLiteral("leitura (POP3)");
        const QString password = QInputDialog::getText(
            &main, QStringLiteral("Vevez"),
            QStringLiteral("Palavra-passe do servidor de %1\r%2:").arg(what, account),
            QLineEdit::Password, QString(), &ok);
        return ok ? password : QString();
    });
    // jobs is the receiver context, so these connections end when jobs is destroyed.
    QObject::connect(main.btSendMail, &QToolButton::clicked, jobs, [jobs] { jobs->send(); });
    QObject::connect(main.mnuEnviarFicheiros, &QAction::triggered, jobs, [jobs] { jobs->send(); });
    QObject::connect(main.btReadMail, &QToolButton::clicked, jobs, [jobs] { jobs->readMail(); });
    QObject::connect(main.mnuLerCorreio, &QAction::triggered, jobs, [jobs] { jobs->readMail(); });
    QObject::connect(main.TTCheckMail, &QTimer::timeout, jobs, [jobs] { jobs->checkTick(); });
    // The four mail commands become enabled only after their handlers are connected.
    for (QObject* control : std::initializer_list<QObject*>{
             main.btSendMail, main.mnuEnviarFicheiros, main.btReadMail, main.mnuLerCorreio})
        main.MarkCommandReady(control);
}

} // namespace vevez
