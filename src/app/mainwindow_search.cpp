// The EXIF searches in the main window: the parameter tree of the "Pesquisar" bar, the
// results panel over the thumbnail area, the EXIF search window and the disk search.

#include "mainwindow.h"

#include "browse/currentlisting.h"
#include "browse/details/detailspanel.h"
#include "browse/details/photodetails.h"
#include "browse/thumbview.h"
#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "core/trace.h"
#include "core/utils.h"
#include "search/disksearchrun.h"
#include "search/findexifdialog.h"
#include "search/findexifresults.h"
#include "search/paramsfindpanel.h"
#include "search/searchflows.h"
#include "search/searchmessages.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtConcurrent>

namespace vevez {
namespace {

// Runs the first-show fill of the parameter tree once the catalogue is open and the
// window is on screen, without a step of its own in the start-up sequence.
class FirstShowFill : public QObject
{
public:
    // Parented to the window, so it is freed with it even if it never fires.
    FirstShowFill(TFMain* window, std::function<void()> fill)
        : QObject(window), mWindow(window), mFill(std::move(fill))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first Show counts: the filter removes itself, and the zero timer defers the
        // work until after the show event has been handled.
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { fillWhenShown(); });
        }
        // Returns false so the Show event still reaches the window.
        return false;
    }

private:
    // The first show runs its steps with events flowing; the fill waits for their end.
    void fillWhenShown()
    {
        // Retries every 20 ms until the first show has finished, then fills once and deletes
        // itself.
        if (mWindow->mFirstShowPending) {
            QTimer::singleShot(20, this, [this] { fillWhenShown(); });
            return;
        }
        mFill();
        deleteLater();
    }

    TFMain* mWindow;
    std::function<void()> mFill;
};

void putInto(QWidget* holder, QWidget* content, const char* name)
{
    content->setObjectName(QLatin1String(name));
    // A vertical layout is created if the holder has none; its margins are zeroed so the content
    // fills the holder.
    if (!holder->layout())
        new QVBoxLayout(holder);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    holder->layout()->addWidget(content);
}

} // namespace

void TFMain::BuildSearch()
{
    JvParamsFind = new search::ParamsFindPanel(PanelFindParams);
    putInto(PanelFindParams, JvParamsFind, "ParamsFindContent");
    // The panel brings its own buttons; the bar's stand-ins give way to them.
    delete btStartFind;
    delete BitBtn1;
    btStartFind = JvParamsFind->findChild<QPushButton*>(QStringLiteral("btStartFind"));
    BitBtn1 = JvParamsFind->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    connect(JvParamsFind, &search::ParamsFindPanel::searchRequested, this,
            &TFMain::btStartFindClick);
    connect(JvParamsFind, &search::ParamsFindPanel::nodeSelected, this,
            [this](int index) { SetStatusText(0, QString::number(index)); });

    FindResults = new search::FindExifResults(PanelFindEXIF);
    putInto(PanelFindEXIF, FindResults, "FindExifContent");
    IVThumbFExif = FindResults->view();
    mCurrentListing->setResultsView(IVThumbFExif->thumbModel(), IVThumbFExif->selectionModel());
    // Hits of a disk search arrive after the panel is shown; the file commands follow.
    for (ThumbView* view : {IVThumb, IVThumbFExif}) {
        QAbstractItemModel* cells = view->model();
        connect(cells, &QAbstractItemModel::rowsInserted, this, &TFMain::UpdateFileCommands);
        connect(cells, &QAbstractItemModel::rowsRemoved, this, &TFMain::UpdateFileCommands);
        connect(cells, &QAbstractItemModel::modelReset, this, &TFMain::UpdateFileCommands);
    }
    connect(FindResults, &search::FindExifResults::closeRequested, this,
            [this] { ShowFindResults(false); });
    connect(FindResults, &search::FindExifResults::hitSelected, this,
            &TFMain::IVThumbFExifImageSelect);
    connect(FindResults, &search::FindExifResults::hitActivated, this,
            [this](const QStringList& files, int index) {
                if (openPhotoHook)
                    openPhotoHook(files, index, false);
            });

    // While a disk search runs, the stop button is shown and the results panel opens; finishing
    // hides the stop button again.
    mDiskSearch = new search::DiskSearchRun(this, FindResults, this);
    connect(mDiskSearch, &search::DiskSearchRun::started, this, [this] {
        SetToolVisible(btStopEXIF, true);
        ShowFindResults(true);
    });
    connect(mDiskSearch, &search::DiskSearchRun::folderText, this,
            [this](const QString& text) { SetStatusText(0, text); });
    connect(mDiskSearch, &search::DiskSearchRun::finished, this,
            [this] { SetToolVisible(btStopEXIF, false); });
    connect(btStopEXIF, &QToolButton::clicked, mDiskSearch, &search::DiskSearchRun::stop);
    connect(btFindEXIF, &QToolButton::clicked, this, [this] { OpenExifSearch(-1, {}); });

    // The EXIF grid's menu: a search preset with the row under the mouse.
    if (auto* grid = PanelEXIF->findChild<QTableWidget*>(QStringLiteral("sgEXIF"))) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
            // A right-click first moves the current cell under the mouse, so the menu's preset
            // uses that row.
            const QModelIndex under = grid->indexAt(at);
            if (under.isValid())
                grid->setCurrentCell(under.row(), under.column());
            popMnuEXIF->popup(grid->viewport()->mapToGlobal(at));
        });
    }
    connect(popMnuEXIF, &QMenu::aboutToShow, this, [this] {
        popMnuEXIF->clear();
        auto* grid =
            PanelEXIF ? PanelEXIF->findChild<QTableWidget*>(QStringLiteral("sgEXIF")) : nullptr;
        // row is 1-based and 0 without a grid or a current row: current row 4 gives preset row 5,
        // while the cells are read from index 4.
        const int row = grid ? grid->currentRow() + 1 : 0;
        QString name;
        QString value;
        if (grid && row >= 1 && grid->item(row - 1, 0) && grid->item(row - 1, 1)) {
            name = grid->item(row - 1, 0)->text();
            value = grid->item(row - 1, 1)->text();
            while (value.endsWith(u' '))
                value.chop(1);
        }
        // Without a name the entry opens an unpreset search (row -1).
        const bool preset = !name.isEmpty();
        QAction* entry = popMnuEXIF->addAction(
            preset ? QStringLiteral("Procurar fotos com %1 = \"%2\"").arg(name, value)
                   : QStringLiteral("Procurar fotos por dados EXIF..."));
        entry->setObjectName(QStringLiteral("mnuProcurarFotosEXIF"));
        connect(entry, &QAction::triggered, this,
                [this, preset, row, value] { OpenExifSearch(preset ? row : -1, value); });
    });

    // The end of every index update lists the values it may have brought.
    exifParamsRefillHook = [this] { FillSearchParameterTree(); };

    BuildChronology();
    // Once the window is shown and the first show has finished, calendar days are marked and the
    // parameter tree is filled off the main thread.
    new FirstShowFill(this, [this] {
        if (mChronoCalendars)
            MarkCalendarDays();
        FillSearchParameterTreeInBackground();
    });
    // The casts give the initializer list a single element type.
    for (QObject* control : {static_cast<QObject*>(btStartFind), static_cast<QObject*>(BitBtn1),
                             static_cast<QObject*>(btFindEXIF), static_cast<QObject*>(btStopEXIF)})
        MarkCommandReady(control);
}

void TFMain::IVThumbFExifImageSelect(const QString& file)
{
    if (clearDetailsHook)
        clearDetailsHook();
    // The details are cleared first, so a hit that cannot be shown leaves nothing stale behind.
    if (file.isEmpty() || !mShowExif || !mDetails || !QFileInfo::exists(file))
        return;
    // A column under 10 pixels wide counts as closed and reopens at the saved width: sizes 700 and
    // 0 with width 250 become 450 and 250.
    if (PanelEXIF->width() < 10) {
        // The column opens at its remembered width the first time a photo is shown.
        PageMeta->setCurrentWidget(TEXIF);
        const int width = MetadataColumnWidth(
            ReadSetting(mSettingsFile, QStringLiteral("EXIF"), QStringLiteral("LengthEXIF")));
        const QList<int> sizes = SplitEXIF->sizes();
        SplitEXIF->setSizes({std::max(1, sizes.value(0) + sizes.value(1) - width), width});
    }
    mDetails->setFastRaw(mFastRaw);
    mDetails->setShowHistogram(mShowHist);
    mDetails->showPhoto(file);
}

void TFMain::FillSearchParameterTree()
{
    if (mFirstShowPending || !mCatalogue.isOpen())
        return;
    // Raising the generation makes a background fill's result and progress updates be ignored.
    ++mParameterFill; // a fill still reading in the background is overtaken
    mParameterFillRunning = false;
    SetStandardFormats();
    search::ParameterGroups groups;
    QString error;
    const bool ok =
        search::LoadParameterGroups(mCatalogue.database(), &groups, &error, [&](int group) {
            // Progress is reported per group, numbered 1 to kGroupCount.
            ShowStartProgress(search::kGroupCount, group + 1, groups[size_t(group)].progressText);
        });
    // Groups are set even when loading failed, and the error only goes to the warning log.
    HideStartProgress();
    JvParamsFind->setGroups(groups);
    if (!ok)
        qWarning("EXIF parameter tree: %s", qPrintable(error));
}

void TFMain::FillSearchParameterTreeInBackground()
{
    if (mFirstShowPending || !mCatalogue.isOpen())
        return;
    SetStandardFormats();
    // This fill's generation is captured; only if it is still current when reading ends are its
    // groups shown.
    const int fill = ++mParameterFill;
    mParameterFillRunning = true;
    struct Loaded
    {
        search::ParameterGroups groups;
        QString error;
        bool ok = false;
    };
    auto loaded = std::make_shared<Loaded>();
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, loaded, fill] {
        watcher->deleteLater();
        if (fill != mParameterFill)
            return; // a later fill shows newer values
        mParameterFillRunning = false;
        TraceEvent("parameters-ready");
        HideStartProgress();
        JvParamsFind->setGroups(loaded->groups);
        if (!loaded->ok)
            qWarning("EXIF parameter tree: %s", qPrintable(loaded->error));
    });
    const QString source = mCatalogue.database().connectionName();
    QPointer<TFMain> self(this);
    // The worker reads through its own connection opened from the main connection's name, since a
    // QSqlDatabase connection may only be used in the thread that created it.
    const QFuture<void> reader = QtConcurrent::run([source, loaded, self, fill] {
        WithReadingConnection(
            source, QStringLiteral("vevez-parameters"), &loaded->error,
            [&](const QSqlDatabase& own) {
                loaded->ok = search::LoadParameterGroups(
                    own, &loaded->groups, &loaded->error, [self, fill](int group) {
                        // Progress is posted to the window's thread. The guarded pointer and the
                        // generation check drop it if the window is gone or the fill is overtaken.
                        // Texts come from EmptyParameterGroups because loaded->groups is still
                        // being written by the worker.
                        QMetaObject::invokeMethod(
                            self,
                            [self, fill, group] {
                                if (self && fill == self->mParameterFill)
                                    self->ShowStartProgress(
                                        search::kGroupCount, group + 1,
                                        search::EmptyParameterGroups()[size_t(group)].progressText);
                            },
                            Qt::QueuedConnection);
                    });
            });
    });
    KeepCatalogueReader(reader);
    watcher->setFuture(reader);
}

void TFMain::ShowFindResults(bool show)
{
    // The current listing learns of the switch before the panels change.
    mCurrentListing->setResultsShown(show);
    if (show) {
        if (clearDetailsHook)
            clearDetailsHook();
        PanelThumbView->hide();
        PanelFindEXIF->show();
        PanelDir->hide();
        PanelTitThumbs->hide();
        UpdateToolbar();
        return;
    }
    // Hiding the results stops any running disk search and empties the panel.
    if (mDiskSearch->isRunning())
        mDiskSearch->search()->stop();
    PanelDir->show();
    PanelFindEXIF->hide();
    PanelThumbView->show();
    FindResults->clear();
    if (clearDetailsHook)
        clearDetailsHook();
    // The thumbnail title returns only on the folders tab or in chronological view.
    PanelTitThumbs->setVisible(PagC->currentWidget() == TSPastas || mChronological);
    UpdateToolbar();
}

void TFMain::btStartFindClick()
{
    if (!mCatalogue.isOpen())
        return;
    SetStandardFormats();
    const search::SearchOutcome outcome =
        search::RunTreeSearch(this, mCatalogue.database(), *JvParamsFind, FindResults);
    if (outcome.showResults)
        ShowFindResults(true);
}

void TFMain::OpenExifSearch(int presetRow, const QString& presetValue)
{
    // No new search window opens while a disk search is running.
    if (mDiskSearch->isRunning())
        return;
    search::TFFindEXIF window(mSettingsFile, mProgramFolder, presetRow, presetValue, this);
    if (window.exec() != QDialog::Accepted)
        return;
    // A catalogue target runs at once against the database; any other target starts a disk search
    // with the subfolder flag and maximum.
    RunExifSearch(window.target() == search::SearchTarget::Catalogue, window.parametersFile(),
                  window.includeSubfolders(), window.maximum());
}

void TFMain::RunExifSearch(bool inCatalogue, const QString& parametersFile, bool subfolders,
                           int maximum)
{
    if (inCatalogue) {
        SetStandardFormats();
        const search::SearchOutcome outcome = search::RunCatalogueSearch(
            this, mCatalogue.database(), search::ReadSearchParameters(parametersFile), FindResults);
        if (outcome.showResults)
            ShowFindResults(true);
        return;
    }
    mDiskSearch->start(mSettingsFile, parametersFile, subfolders, maximum);
}

} // namespace vevez
