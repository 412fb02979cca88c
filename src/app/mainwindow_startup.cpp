#include "mainwindow.h"

#include "core/logging.h"
#include "core/settings.h"
#include "core/utils.h"
#include "dialogs.h"
#include "mainrules.h"
#include "messages.h"
#include "progressinic.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace vevez {

void TFMain::ShowStartProgress(int maximum, int position, const QString& text)
{
    FProgressInic->maximum = maximum;
    FProgressInic->position = position;
    FProgressInic->text = text;
    FProgressInic->Refresh();
    FProgressInic->show();
}

void TFMain::HideStartProgress()
{
    FProgressInic->hide();
}

void TFMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    if (mFirstShowPending)
        FirstShow();
    mFirstShowPending = false;
    mHidden = false;
    if (mStartFailed)
        return;
    if (!mReShow)
        TimerInicio->start();
    mReShow = false;
}

void TFMain::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (!event->spontaneous())
        mHidden = true;
}

void TFMain::setVisible(bool visible)
{
    if (visible && mFirstShowPending && !isVisible())
        RestoreMainGeometry();
    QMainWindow::setVisible(visible);
}

void TFMain::RestoreMainGeometry()
{
    // Applied before the window first reaches the screen: only then does the window
    // manager take the position as the frame's, which is what the size handler saves.
    // Once the window is on screen a move would place the client area there instead,
    // and every session would start a title bar higher than the last.
    const SavedGeometry saved = ReadMainSize(mSettingsFile);
    const QSize size(saved.width.value_or(width()), saved.height.value_or(height()));
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    }
    // The frame is not known before the first showing; the margins of a frame already
    // drawn (a window shown before) count when there are any.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    resize(size);
    move(PlaceOnScreens(QPoint(saved.left, saved.top), size, frameExtra.expandedTo({0, 0}), areas));
}

void TFMain::FirstShow()
{
    ShowStartProgress(8, 1, QStringLiteral("A inicializar variáveis..."));

    // The saved geometry was applied just before this showing (RestoreMainGeometry).

    if (!QDir().mkpath(mTempFolder)) {
        // Without tmpdir nothing can be sent, imported or burnt: stop here, before the
        // user starts work that could not be kept.
        HideStartProgress();
        ShowMessage(this, QMessageBox::Critical, TempFolderErrorText());
        mStartFailed = true;
        mSystemShutdown = true; // no exit question after a fatal error
        QTimer::singleShot(0, this, [this] {
            close();
            QCoreApplication::exit(1);
        });
        return;
    }

    // The details column waits folded until a photo is selected.
    const QList<int> sizes = SplitEXIF->sizes();
    SplitEXIF->setSizes({sizes.value(0) + sizes.value(1) - 1, 1});

    ShowStartProgress(8, 2, QStringLiteral("A inicializar variáveis..."));
    PanelHist->setVisible(mShowHist);
    const QString editor =
        ReadSetting(mSettingsFile, QStringLiteral("ExternalProg"), QStringLiteral("PS"));
    mExternalEditor = !editor.isEmpty() && QFileInfo::exists(editor);

    SIMTray->show();
    mHidden = false;
    PageFav->setCurrentWidget(TSFav_Locais);

    // The checks themselves connect to these timers; here only their rhythm is set.
    const int fav =
        ReadSettingInt(mSettingsFile, QStringLiteral("FavNet"), QStringLiteral("Timer"), 0);
    TTFavCheck->setInterval(FavCheckIntervalMs(fav));
    mFavCheckOnceAtStart = fav == 1;
    if (FavCheckIntervalMs(fav) > 0)
        TTFavCheck->start();
    const int mail =
        ReadSettingInt(mSettingsFile, QStringLiteral("CheckMail"), QStringLiteral("Timer"), 0);
    TTCheckMail->setInterval(MailCheckIntervalMs(mail));
    mMailCheckOnceAtStart = mail == 1;
    if (MailCheckIntervalMs(mail) > 0)
        TTCheckMail->start();

    ShowStartProgress(8, 3, QStringLiteral("A inicializar ficheiros Partilhados..."));
    // The calendars would clear the pending flag here; from this point on the trees
    // may react to selections.
    mFirstShowPending = false;
    HideStartProgress();

    SetStandardFormats();

    TimerZoom->stop();
    if (ReadSettingFlag(mSettingsFile, QStringLiteral("Thumbnails"), QStringLiteral("AutoZoom"))) {
        const int seconds = ReadSettingInt(mSettingsFile, QStringLiteral("Thumbnails"),
                                           QStringLiteral("AutoZoomSec"), -1);
        TimerZoom->setInterval(qMax(1, seconds) * 1000);
        if (seconds > 0)
            TimerZoom->start();
    }
}

void TFMain::TimerInicioTimer()
{
    TimerInicio->stop();
    ShowStartProgress(2, 1, QStringLiteral("A ler pastas de fotos..."));
    if (!mStartFolder.isEmpty() && QFileInfo(mStartFolder).isDir()) {
        SetStatusText(0, ShortenPath(mStartFolder));
        emit startPhotoFolderReady(mStartFolder);
    }
    ShowStartProgress(2, 2, QStringLiteral("A ler pastas de músicas..."));
    if (!mMusicFolder.isEmpty() && QFileInfo(mMusicFolder).isDir())
        emit startMusicFolderReady(mMusicFolder);
    HideStartProgress();

    // A question about the catalogue's backup copy that came before the window was up.
    AskAboutFullerBackup();

    if (TipsShownAtStart(
            ReadSetting(mSettingsFile, QStringLiteral("StartUp"), QStringLiteral("Tips"))))
        ShowTipDialog();
}

void TFMain::ShowTipDialog()
{
    if (!JvTip) {
        JvTip = new TJvTip(TipTexts(), this);
        // Written after every showing, however the dialog was closed.
        connect(JvTip, &QDialog::finished, this, [this] {
            WriteSetting(mSettingsFile, QStringLiteral("StartUp"), QStringLiteral("Tips"),
                         JvTip->cbShowOnStart->isChecked() ? QStringLiteral("ON")
                                                           : QStringLiteral("OFF"));
        });
    }
    JvTip->cbShowOnStart->setChecked(true);
    JvTip->open();
}

void TFMain::TimerContextMenuTimer()
{
    if (!QFileInfo::exists(mContextRequestFile))
        return;
    const std::optional<QStringList> request = TakeContextRequest(mContextRequestFile);
    if (!request || request->isEmpty())
        return;
    ServeOpenRequest(*request);
}

void TFMain::ServeOpenRequest(const QStringList& files)
{
    if (files.isEmpty()) {
        // Nothing to open: whatever the user has open stays as it is.
        BringToFront();
        return;
    }
    if (!mViewerOpen) {
        OpenRequestedFiles(files);
        return;
    }
    // Requests that come while one waits join it: every file handed over is shown.
    const bool waiting = !mWaitingRequest.isEmpty();
    mWaitingRequest += files;
    if (waiting)
        return;
    // The viewer closes at once; the editor asks first about unsaved changes, and
    // "Cancelar" there keeps it open and the request goes.
    if (!closeViewerHook || !closeViewerHook()) {
        mWaitingRequest.clear();
        BringToFront();
        return;
    }
    OpenWhenViewerClosed();
}

void TFMain::OpenWhenViewerClosed()
{
    // The closed window's modal loop returns only once the loop serving this request has
    // given way; opening the files inside it would stack one viewer in another.
    if (mViewerOpen) {
        QTimer::singleShot(50, this, [this] { OpenWhenViewerClosed(); });
        return;
    }
    const QStringList files = std::exchange(mWaitingRequest, {});
    if (!files.isEmpty())
        OpenRequestedFiles(files);
}

void TFMain::OpenRequestedFiles(const QStringList& files)
{
    mRequestList = files;
    if (!files.isEmpty() && viewerHook) {
        mViewerOpen = true;
        viewerHook(mRequestList);
        mViewerOpen = false;
    }
    // Hidden in the tray, the window comes back as from a fresh start: its folders are
    // listed again (no mReShow).
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TFMain::BringToFront()
{
    if (isHidden())
        mReShow = true;
    // showNormal() would also undo a maximised window; only the minimising goes.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // A viewer or editor open over the window stays above it, and gets the keyboard.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
}

bool TFMain::RunShell(const QString& program, const QStringList& parameters)
{
    const QFileInfo info(program);
    if (parameters.isEmpty() && !(info.isFile() && info.isExecutable())) {
        // A document, a folder or an address: the desktop chooses the program.
        const QUrl url = QUrl::fromUserInput(program, QDir::currentPath(), QUrl::AssumeLocalFile);
        if (url.isValid() && QDesktopServices::openUrl(url))
            return true;
        qCWarning(lcApp) << "desktop could not open" << program;
        return false;
    }
    if (!QProcess::startDetached(program, parameters)) {
        qCWarning(lcApp) << "could not start" << program;
        return false;
    }
    return true;
}

} // namespace vevez
