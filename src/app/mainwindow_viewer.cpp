// The full-size viewer, the hover zoom over the thumbnails and the thumbnail-size
// dialog, wired into the main window.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/thumbview.h"
#include "browse/viewer/tfview.h"
#include "browse/zoom/hoverzoom.h"
#include "browse/zoom/tfsizethumb.h"
#include "browse/zoom/tfzoomthumb.h"
#include "core/settings.h"
#include "core/utils.h"
#include "favourites/favourites.h"
#include "messages.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace vevez {
namespace {

// Follows the mouse over IVThumb and shows FZoomThumb by the hover-zoom rules.
class HoverZoomDriver : public QObject
{
public:
    explicit HoverZoomDriver(TFMain& main)
        : QObject(&main), mMain(main),
          mZoom([this] { return mClock.elapsed(); },
                [](const QString& f) { return !f.isEmpty() && QFileInfo::exists(f); },
                [this] { return mMain.mListingBusy; })
    {
        mClock.start();
        mWindow = new TFZoomThumb(&mMain);
        mTick.setSingleShot(true);
        connect(&mTick, &QTimer::timeout, this, [this] { tick(); });
        connect(mWindow, &TFZoomThumb::shown, this, [this] {
            mZoom.windowShown();
            arm();
        });
        // The folder view and the search results; the received photos of a contact
        // join them through addView.
        for (ThumbView* view : {mMain.IVThumb, mMain.IVThumbFExif}) {
            if (!view)
                continue;
            view->setMouseTracking(true);
            view->viewport()->setMouseTracking(true);
            view->viewport()->installEventFilter(this);
        }
        mMain.installEventFilter(this);
    }

    void applySettings()
    {
        const QString ini = mMain.SettingsFile();
        mZoom.applySettings(
            ReadSetting(ini, QStringLiteral("Thumbnails"), QStringLiteral("AutoZoom")),
            ReadSetting(ini, QStringLiteral("Thumbnails"), QStringLiteral("AutoZoomSec")));
        arm();
    }

    int delay() const { return mZoom.delay(); }

    void addView(ThumbView* view, std::function<QString(const QPoint&)> fileAt)
    {
        view->setMouseTracking(true);
        view->viewport()->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
        mOtherViews.insert(view->viewport(), std::move(fileAt));
    }

    void setActive(bool on)
    {
        mZoom.setActive(on);
        arm();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &mMain) {
            // The first show applies the settings; the options dialog applies them
            // again when it changes them (ApplyHoverZoomSettings).
            if (event->type() == QEvent::Show && !mSettingsApplied) {
                mSettingsApplied = true;
                applySettings();
            }
            return false;
        }
        const auto other = mOtherViews.constFind(watched);
        const bool results = (mMain.IVThumbFExif && watched == mMain.IVThumbFExif->viewport()) ||
                             other != mOtherViews.cend();
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QString file = other != mOtherViews.cend() ? (*other)(pos)
                                 : results                   ? resultAt(pos)
                                                             : fileAt(pos);
            if (mZoom.report(file, pos) && mWindow)
                mWindow->hide();
            arm();
        } else if (event->type() == QEvent::Leave && !results) {
            // The results and received-photos views keep the window when the mouse
            // leaves them; only the folder view forgets the zoom.
            mZoom.mouseLeft();
            if (mWindow)
                mWindow->hide();
        }
        return false;
    }

private:
    // A search hit's cell holds the photo's full path.
    QString resultAt(const QPoint& pos) const
    {
        const QModelIndex index = mMain.IVThumbFExif->indexAt(pos);
        return index.isValid() ? mMain.IVThumbFExif->thumbModel()->cell(index.row()).fileName
                               : QString();
    }

    QString fileAt(const QPoint& pos) const
    {
        const QModelIndex index = mMain.IVThumb->indexAt(pos);
        // Every cell carries its full path; internet favourites have none.
        return index.isValid() ? mMain.CellFile(index.row()) : QString();
    }

    void arm()
    {
        const qint64 wait = mZoom.msUntilTick();
        if (wait < 0)
            mTick.stop();
        else
            mTick.start(static_cast<int>(std::min<qint64>(wait, 24 * 3600 * 1000)));
    }

    void tick()
    {
        const std::optional<HoverZoom::Show> show = mZoom.tick();
        if (show && mWindow) {
            QWidget* page = mMain.PagC->currentWidget();
            const ZoomPage zoomPage = page == mMain.TSPastas     ? ZoomPage::Pastas
                                      : page == mMain.TSFav      ? ZoomPage::Favoritas
                                      : page == mMain.TSPartilha ? ZoomPage::Partilha
                                                                 : ZoomPage::Other;
            const int leftColumn = mMain.PanelDir->isVisible() ? mMain.PanelDir->width() : 0;
            const QSize screen =
                mMain.screen() ? mMain.screen()->geometry().size() : QSize(1280, 1024);
            mWindow->setFile(show->file);
            mWindow->LoadZoomPicture();
            mWindow->show(); // sets its size from the photo
            mWindow->move(ZoomWindowPosition(mMain.pos(), show->mouse, leftColumn, zoomPage,
                                             mWindow->pos(), mWindow->size(), screen));
            mWindow->raise();
        }
        arm();
    }

    TFMain& mMain;
    QElapsedTimer mClock;
    HoverZoom mZoom;
    bool mSettingsApplied = false;
    QPointer<TFZoomThumb> mWindow;
    QTimer mTick;
    QHash<QObject*, std::function<QString(const QPoint&)>> mOtherViews; // by viewport
};

QPointer<TFView> gOpenViewer;
QPointer<HoverZoomDriver> gHoverZoom;

ViewerServices servicesFor(TFMain& main)
{
    ViewerServices services;
    services.photoFavouriteFolders = [&main] {
        QList<QPair<int, QString>> folders;
        for (const FavouriteFolder& f :
             ListFavouriteFolders(main.catalogue().database(), FavouriteKind::Photos))
            folders.append({f.starNumber, f.name});
        return folders;
    };
    services.addFavourite = [&main](int star, const QString& folder, const QString& name,
                                    QString* error) {
        return AddPhotoToFavouriteFolder(main.catalogue().database(), star, folder, name, error);
    };
    services.showProgress = [&main](int maximum, int position, const QString& text) {
        main.ShowStartProgress(maximum, position, text);
    };
    services.hideProgress = [&main] { main.HideStartProgress(); };
    services.wallpaperFolder = main.ProgramFolderPath();
    services.photoReadAgain = [&main](const QString& file) { main.ReadPhotoAgain(file, false); };
    return services;
}

void showViewer(TFMain& main, const QStringList& files, int position, bool fromOutside)
{
    TFView viewer(servicesFor(main), &main);
    viewer.IniFileName = main.SettingsFile();
    viewer.FileList = files;
    viewer.FileIndex = position;
    viewer.FileName = files.value(position);
    // Lists from the favourites tab or from a contact do not offer adding favourites.
    viewer.NoFavourites = !fromOutside && (main.PagC->currentWidget() == main.TSFav ||
                                           main.PagC->currentWidget() == main.TSPartilha);
    viewer.StayOnTop = fromOutside;
    viewer.FastRaw = main.mFastRaw;
    viewer.setErrorReporter(
        [&viewer](const QString& text) { ShowMessage(&viewer, QMessageBox::Critical, text); });
    gOpenViewer = &viewer;
    // However it was opened (the browser, the search results, a contact's photos), a
    // request from outside knows a viewer is open.
    const bool wasOpen = std::exchange(main.mViewerOpen, true);
    viewer.exec();
    main.mViewerOpen = wasOpen;
    gOpenViewer = nullptr;
}

void mnuMiniaturasClick(TFMain& main)
{
    const QString ini = main.SettingsFile();
    TFSizeThumb dialog(&main);
    dialog.setSizeValue(
        ReadSettingInt(ini, QStringLiteral("Sizes"), QStringLiteral("Thumbnails"), 40));
    QObject::connect(&dialog, &TFSizeThumb::cellSizeChanged, &main, [&main](int pixels) {
        main.IVThumb->setThumbnailSize(pixels - ThumbView::kCellExtra);
    });
    dialog.exec();
    // However the dialog is closed, the size the view shows is the one kept: it is
    // written before the view is listed again, so the listing takes it up.
    const int size = dialog.tbSize->value();
    // A failed write is told once by the settings watch (WatchSettingsWrites).
    WriteSetting(ini, QStringLiteral("Sizes"), QStringLiteral("Thumbnails"), QString::number(size));
    main.IVThumb->setThumbnailSize(size);
    if (main.IVThumbFExif)
        main.IVThumbFExif->setThumbnailSize(size);
    main.RefreshView();
}

} // namespace

void ApplyHoverZoomSettings(TFMain&)
{
    if (gHoverZoom)
        gHoverZoom->applySettings();
}

int HoverZoomDelay(TFMain&)
{
    return gHoverZoom ? gHoverZoom->delay() : -1;
}

void SetHoverZoomActive(TFMain&, bool on)
{
    if (gHoverZoom)
        gHoverZoom->setActive(on);
}

void AddHoverZoomView(TFMain&, ThumbView* view, std::function<QString(const QPoint&)> fileAt)
{
    if (gHoverZoom && view)
        gHoverZoom->addView(view, std::move(fileAt));
}

void BuildViewer(TFMain& main)
{
    // The editor opens through the same hook; keep whatever handles it.
    const auto previous = main.openPhotoHook;
    main.openPhotoHook = [&main, previous](const QStringList& files, int position, bool editor) {
        if (editor)
            return previous ? previous(files, position, editor) : false;
        SetHoverZoomActive(main, false);
        showViewer(main, files, position, false);
        SetHoverZoomActive(main, true);
        return false;
    };
    const auto previousClose = main.closeViewerHook;
    main.viewerHook = [&main](const QStringList& files) { showViewer(main, files, 0, true); };
    main.closeViewerHook = [previousClose] {
        // The viewer writes nothing, so it has nothing to ask before it closes.
        if (gOpenViewer)
            gOpenViewer->reject();
        return previousClose ? previousClose() : true;
    };
    QObject::connect(main.btView, &QToolButton::clicked, &main,
                     [&main] { main.OpenCurrent(false); });
    main.MarkCommandReady(main.btView);

    gHoverZoom = new HoverZoomDriver(main);
    QObject::connect(main.mnuMiniaturas, &QAction::triggered, &main,
                     [&main] { mnuMiniaturasClick(main); });
    main.MarkCommandReady(main.mnuMiniaturas);
}

} // namespace vevez
