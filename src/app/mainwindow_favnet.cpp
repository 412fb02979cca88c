// Internet favourites in the main window: "Criar nova Favorita", the watcher that asks
// the pages' servers for their sizes on TTFavCheck, the change notice, the changed
// marks and the tray animation, and visiting pages in the browser window or the
// desktop's own browser.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/currentlisting.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "core/settings.h"
#include "favourites/browsenet/tfbrowsenet.h"
#include "favourites/favnet.h"
#include "favourites/favourites.h"
#include "favourites/favouritetab.h"
#include "favourites/tfhintfavnet.h"
#include "favourites/tfnewlink.h"
#include "messages.h"
#include "platform/httphead.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace vevez {

namespace {

// Checks internet favourites in the background and tells the user which pages changed.
// FavNetWatcher is a child of the main window that watcherOf finds by its object name. On each
// TTFavCheck tick it runs CheckInternetFavourites on a worker thread with a shared atomic cancel
// flag. When the run finishes, it restarts the timer, records the check time and, if pages
// changed, calls NotifyChangedFavourites, which shows the hint, marks the changes and can open
// TFBrowseNet. RefreshChangedMarks then updates the changed icons on the folder tree, the tray
// animation and the thumbnail marks. btNewLinkClick adds a favourite after a HEAD request for its
// size, and OpenInternetFavourite visits one and marks it seen.
class FavNetWatcher : public QObject
{
public:
    explicit FavNetWatcher(TFMain& main) : QObject(&main), m(main)
    {
        setObjectName(QStringLiteral("TThreadFavNet"));
        connect(&mRun, &QFutureWatcherBase::finished, this, [this] { runFinished(); });
    }
    ~FavNetWatcher() override
    {
        // Closing with a check in flight: its requests are abandoned at once.
        mCancel = true;
        // The worker holds a pointer to mCancel, so waiting here keeps it from reading the flag
        // after the watcher is gone.
        mRun.waitForFinished();
    }

    void TTFavCheckTimer()
    {
        // A tick is ignored while a run is in flight, once the start-only check has been done
        // (mDone), or with no catalogue open.
        if (mDone || mRun.isRunning() || !m.catalogue().isOpen())
            return;
        // The timer stays stopped during the run and runFinished restarts it, so ticks never
        // overlap; in once-at-start mode mDone turns true and later ticks start nothing.
        m.TTFavCheck->stop();
        mDone = m.mFavCheckOnceAtStart;
        // Cleared before each run so a cancel left from before does not stop the new one.
        mCancel = false;
        mRun.setFuture(QtConcurrent::run(
            [file = m.catalogue().fileName(), cancel = &mCancel, timeout = timeoutMs] {
                QThread::currentThread()->setPriority(QThread::LowPriority);
                return CheckInternetFavourites(file, cancel, timeout);
            }));
    }
    bool isRunning() const { return mRun.isRunning(); }
    void setDone(bool done) { mDone = done; }
    void wait() { mRun.waitForFinished(); }

    TFMain& m;
    bool mDone = false;
    // The request time limit in milliseconds; RunFavNetCheck overwrites it and the new value then
    // stays for later timer ticks as well.
    int timeoutMs = kHeadTimeoutMs;
    // The result of the latest finished run, cancelled runs included.
    FavNetRun lastRun;

private:
    void runFinished();

    std::atomic<bool> mCancel{false};
    QFutureWatcher<FavNetRun> mRun;
};

FavouriteTab* internetTab(TFMain& main)
{
    // The tab is looked up again on each call and given the current catalogue connection, because
    // the catalogue can open after the tab is made; returns null if TSFav_Net holds no tab.
    FavouriteTab* tab = main.TSFav_Net->findChild<FavouriteTab*>();
    if (tab && main.catalogue().isOpen())
        tab->setDatabase(main.catalogue().database());
    return tab;
}

FavNetWatcher* watcherOf(TFMain& main)
{
    return main.findChild<FavNetWatcher*>(QStringLiteral("TThreadFavNet"),
                                          Qt::FindDirectChildrenOnly);
}

void RefreshChangedMarks(TFMain& main)
{
    if (!main.catalogue().isOpen())
        return;
    const QSqlDatabase db = main.catalogue().database();
    if (FavouriteTab* tab = internetTab(main)) {
        for (int i = 0; i < tab->tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = tab->tree->topLevelItem(i);
            // A folder's star number is taken from its row position, so the tree's top-level order
            // must match the tab's star list.
            if (CountChangedInternetFavourites(db, tab->stars().starAt(i)) > 0) {
                node->setIcon(0, FavouriteChangedIcon());
            } else {
                // A folder with no changes gets the two FavouriteFolderIcon variants back, one for
                // the normal state and one for the selected state.
                QIcon icon;
                icon.addPixmap(FavouriteFolderIcon(false).pixmap(16), QIcon::Normal);
                icon.addPixmap(FavouriteFolderIcon(true).pixmap(16), QIcon::Selected);
                node->setIcon(0, icon);
            }
        }
    }
    // The tray animates while any internet folder still has a changed page, and stops otherwise.
    main.AnimateTray(CountAllChangedInternetFavourites(db) > 0);
    // The marks on the thumbnails of the folder shown.
    FavouriteTab* tab = internetTab(main);
    // Marks are set only while the view lists an internet folder, not search results; cells are
    // matched by description (bottomText), so favourites with the same description share a mark.
    if (tab && main.mCurrentListing->kind() == ViewKind::InternetFavourites &&
        !main.mCurrentListing->resultsShown()) {
        QSet<QString> changed;
        for (const InternetFavourite& f : ListInternetFavourites(db, tab->selectedStar()))
            if (f.changed)
                changed.insert(f.descricao);
        ThumbModel* model = main.IVThumb->thumbModel();
        for (int row = 0; row < model->rowCount(); ++row)
            model->setChangedMark(row, changed.contains(model->cell(row).bottomText));
    }
}

bool internetShown(TFMain& main)
{
    return main.mCurrentListing->kind() == ViewKind::InternetFavourites;
}

void NotifyChangedFavourites(TFMain& main, int count)
{
    // Started before the hint; RefreshChangedMarks below stops it again if no changed page remains
    // after marking.
    main.AnimateTray(true);
    bool view = false;
    {
        // Scoped so the hint is closed and destroyed before the catalogue is updated.
        TFHint_FavNet hint(count,
                           ReadSetting(main.SettingsFile(), QStringLiteral("FavNet"),
                                       QStringLiteral("SoundChanged")),
                           &main);
        hint.exec();
        view = hint.viewChosen();
    }
    QString error;
    // A negative count means failure; the listing and marks are still refreshed after the warning.
    if (MarkChangedInternetFavourites(main.catalogue().database(), &error) < 0)
        ShowMessage(&main, QMessageBox::Warning, error);
    if (internetShown(main))
        ShowFavouriteFolder(main);
    RefreshChangedMarks(main);
    // Visiting the changed pages can mark some of them as seen, so the listing and marks are
    // refreshed a second time.
    if (view) {
        TFBrowseNet browser(main.catalogue().database(), &main);
        browser.showChangedPages();
        browser.exec();
        if (internetShown(main))
            ShowFavouriteFolder(main);
        RefreshChangedMarks(main);
    }
}

void FavNetWatcher::runFinished()
{
    lastRun = mRun.result();
    // A cancelled run neither restarts the timer nor records a check time.
    if (lastRun.cancelled)
        return;
    // The timer restarts only in periodic mode with a non-zero interval.
    if (!m.mFavCheckOnceAtStart && m.TTFavCheck->interval() > 0)
        m.TTFavCheck->start();
    // The time of the check is written even when nothing changed.
    WriteSetting(m.SettingsFile(), QStringLiteral("FavNet"), QStringLiteral("LastCheck"),
                 LastCheckText(QDateTime::currentDateTime()));
    if (lastRun.changed > 0)
        NotifyChangedFavourites(m, lastRun.changed);
}

// A picture for a favourite made without a capture: its address on a plain card.
QByteArray AddressCard(const QString& url)
{
    // A 150×113 card with the host drawn inside a 6-pixel margin; wrapping anywhere keeps long
    // host names on the card, and an address with no host leaves it blank.
    QImage card(150, 113, QImage::Format_RGB32);
    card.fill(QColor(235, 240, 248));
    QPainter painter(&card);
    painter.setPen(QColor(40, 70, 130));
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(card.rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWrapAnywhere,
                     QUrl(url).host());
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    card.save(&buffer, "JPEG", 80);
    return bytes;
}

} // namespace

// Runs after the window's message and question callbacks are set and before exec, so it can
// replace them.
std::function<void(TFNewLink&)> newLinkHook;

void btNewLinkClick(TFMain& main)
{
    FavouriteTab* tab = internetTab(main);
    // With no internet tab, or no folder selected (-1), nothing happens.
    const int star = tab ? tab->selectedStar() : -1;
    if (star < 0)
        return;
    // TFNewLink gets this path; if no readable file is there afterwards, AddressCard draws the
    // picture instead.
    const QString thumbFile = QDir(main.TempFolder()).filePath(QStringLiteral("newfav-net.jpg"));
    QString url, description;
    {
        // Scoped so the window is destroyed before the slow request below starts.
        TFNewLink window(thumbFile, &main);
        window.setMessageSink(
            [&window](const QString& text) { ShowMessage(&window, QMessageBox::Warning, text); });
        window.setAsk([&window](const QString& text) {
            return ShowMessage(&window, QMessageBox::Question, text,
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        });
        if (newLinkHook)
            newLinkHook(window);
        if (window.exec() != QDialog::Accepted)
            return;
        url = window.url();
        description = window.description();
    }
    QFile thumb(thumbFile);
    const QByteArray jpeg = thumb.open(QIODevice::ReadOnly) ? thumb.readAll() : AddressCard(url);
    thumb.close();
    // The page's size now, without holding the window still while the server answers.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QFutureWatcher<HeadResult> request;
    QEventLoop loop;
    // The local event loop keeps the window responsive while HeadRequest runs on a worker; the
    // loop is entered only while the request is still running.
    QObject::connect(&request, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    request.setFuture(QtConcurrent::run([url] { return HeadRequest(url); }));
    if (!request.isFinished())
        loop.exec();
    QApplication::restoreOverrideCursor();
    const HeadResult head = request.result();
    // A failed HEAD request aborts the add, and the warning says the favourite was not added.
    if (!head.ok) {
        ShowMessage(&main, QMessageBox::Warning,
                    head.error + QStringLiteral("\nA Favorita não foi adicionada."));
        return;
    }
    QString error;
    // The size from the HEAD answer is stored with the new favourite.
    if (!AddInternetFavourite(main.catalogue().database(), star, description, url, jpeg, head.size,
                              &error)) {
        ShowMessage(&main, QMessageBox::Critical, error);
        return;
    }
    ShowFavouriteFolder(main);
    // Removed after the add so a later new link does not pick up this picture.
    QFile::remove(thumbFile);
}

void OpenInternetFavourite(TFMain& main, int row, bool systemBrowser)
{
    const ThumbCell cell = main.IVThumb->thumbModel()->cell(row);
    if (cell.fileName.isEmpty())
        return;
    // The place of an internet listing is the folder's star number as text, as ShowFavouriteFolder
    // sets it.
    const int star = main.mCurrentListing->place().toInt();
    if (systemBrowser) {
        main.RunShell(cell.fileName);
    } else {
        TFBrowseNet browser(main.catalogue().database(), &main);
        browser.showPage(cell.bottomText, cell.fileName);
        browser.exec();
    }
    // Marked seen after either kind of visit, matched by description, and then all marks are
    // redrawn.
    MarkInternetFavouriteSeen(main.catalogue().database(), star, cell.bottomText);
    RefreshChangedMarks(main);
}

void BuildInternetFavourites(TFMain& main)
{
    // Owned by the main window through its QObject parent.
    auto* watcher = new FavNetWatcher(main);
    QObject::connect(main.TTFavCheck, &QTimer::timeout, watcher,
                     [watcher] { watcher->TTFavCheckTimer(); });
    if (FavouriteTab* tab = internetTab(main)) {
        QObject::connect(tab->btNewLink, &QPushButton::clicked, &main,
                         [&main] { btNewLinkClick(main); });
        // Creating a link needs a selected folder; the button is re-checked when the tree
        // selection or the favourites sub-tab changes.
        auto enable = [&main, tab] { tab->btNewLink->setEnabled(tab->selectedStar() >= 0); };
        QObject::connect(tab, &FavouriteTab::selectionChanged, &main, enable);
        QObject::connect(main.PageFav, &QTabWidget::currentChanged, &main, enable);
    }
    main.openInternetFavouriteHook = [&main](int row) { OpenInternetFavourite(main, row, false); };
    main.mnuOpenFavNetBrowser = new QAction(QStringLiteral("Abrir no Browser pré-definido"), &main);
    main.mnuOpenFavNetBrowser->setObjectName(QStringLiteral("OpenFavNetBrowser"));
    QObject::connect(main.mnuOpenFavNetBrowser, &QAction::triggered, &main, [&main] {
        // Ignored unless an internet folder is listed and a thumbnail is current.
        if (internetShown(main) && main.IVThumb->currentRow() >= 0)
            OpenInternetFavourite(main, main.IVThumb->currentRow(), true);
    });
    main.MarkCommandReady(main.mnuOpenFavNetBrowser);
}

void RunFavNetCheck(TFMain& main, int timeoutMs)
{
    // Does nothing before BuildInternetFavourites has made the watcher; otherwise the same guards
    // as a tick apply, so a run in flight or a finished start-only check ignores the call.
    if (FavNetWatcher* watcher = watcherOf(main)) {
        watcher->timeoutMs = timeoutMs;
        watcher->TTFavCheckTimer();
    }
}

bool FavNetCheckRunning(TFMain& main)
{
    FavNetWatcher* watcher = watcherOf(main);
    return watcher && watcher->isRunning();
}

// A stopped timer marks checks as done, so both ticks and RunFavNetCheck are ignored; an active
// timer lets runs start again.
void FavNetTimerSettingApplied(TFMain& main)
{
    // After the options: checks are due again exactly while the timer runs.
    if (FavNetWatcher* watcher = watcherOf(main))
        watcher->setDone(!main.TTFavCheck->isActive());
}

} // namespace vevez
