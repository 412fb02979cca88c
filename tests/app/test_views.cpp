// Journeys through the real main window between its views (folder, favourites, search
// results, chronology): what the grid shows, what the commands act on, and what the
// catalogue and the disk hold afterwards.

#include "app/copyprogress.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "apptest.h"
#include "browse/currentlisting.h"
#include "browse/details/detailspanel.h"
#include "browse/details/detailswidgets.h"
#include "browse/folderdialog.h"
#include "browse/folderlisting.h"
#include "browse/foldertree.h"
#include "browse/thumbview.h"
#include "browse/zoom/tfsizethumb.h"
#include "core/settings.h"
#include "favourites/favourites.h"
#include "platform/changenotifier.h"
#include "search/chronologyview.h"
#include "search/findexifresults.h"
#include "search/paramsfindpanel.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <thread>

using namespace vevez;

namespace {

// Answers the next folder dialog with the folder, as the user would pick it.
void AnswerFolderDialog(const QString& folder)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, folder] {
        auto* dialog = qobject_cast<FolderDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("dcFolder"))
            return;
        poll->stop();
        poll->deleteLater();
        // Inside the folder with nothing typed: the folder itself is the one chosen.
        dialog->setDirectory(folder);
        dialog->accept(); // the dialog's own Ok
    });
    poll->start();
}

} // namespace

class ViewsTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        qputenv("XDG_DATA_HOME", path(QStringLiteral("share")).toUtf8());
        QDir().mkpath(path(QStringLiteral("share")));
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mShown << text;
                QWidget* modal = QApplication::activeModalWidget();
                mModalTitles << (modal ? modal->windowTitle() : QString());
                return mAnswer;
            });
        mHome = path(QStringLiteral("home"));
        mPhotos = path(QStringLiteral("Fotos d'Ana"));
        mOther = path(QStringLiteral("Outras"));
        // Two NIKON photos and a Canon one; another folder holds a same-named photo.
        write(QStringLiteral("Fotos d'Ana/a.jpg"), FixtureBytes("Reagan.jpg"));
        write(QStringLiteral("Fotos d'Ana/b.jpg"), FixtureBytes("Reagan.jpg"));
        write(QStringLiteral("Fotos d'Ana/c.jpg"), FixtureBytes("olympus_makernote_variant_4.jpg"));
        write(QStringLiteral("Outras/a.jpg"), FixtureBytes("iphone_hdr_NO.jpg"));
        QDir().mkpath(mHome);
        mIni = QDir(mHome).filePath(QStringLiteral("VEVEZ.INI"));
        WriteSetting(mIni, QStringLiteral("Path"), QStringLiteral("BaseDir"), mPhotos);
        WriteSetting(mIni, QStringLiteral("EXIF"), QStringLiteral("ShowEXIF"),
                     QStringLiteral("True"));
        WriteSetting(mIni, QStringLiteral("StartUp"), QStringLiteral("Tips"),
                     QStringLiteral("OFF"));

        mWindow = std::make_unique<TFMain>(mHome);
        mWindow->SetContextRequestFile(path(QStringLiteral("view_context.txt")));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !mWindow->mFirstShowPending; }, 10000));
        mWindow->TimerInicio->stop();
        // The deferred start, as the timer runs it: the start folder is listed.
        mWindow->TimerInicioTimer();
        ASSERT_TRUE(waitForCells(3))
            << mWindow->IVThumb->thumbModel()->rowCount() << " kind "
            << int(mWindow->mCurrentListing->kind()) << " "
            << mWindow->mCurrentListing->place().toStdString() << " running "
            << mWindow->mListing->isRunning() << " " << mWindow->StatusText(0).toStdString();
    }

    void TearDown() override
    {
        if (mWindow) {
            mWindow->mSystemShutdown = true;
            mWindow->close();
        }
        mWindow.reset();
        SetMessageHook({});
    }

    bool waitForCells(int count, ThumbView* view = nullptr)
    {
        view = view ? view : mWindow->IVThumb;
        return QTest::qWaitFor(
            [&] {
                return !mWindow->mListing->isRunning() && view->thumbModel()->rowCount() == count;
            },
            30000);
    }

    QStringList cellFiles(ThumbView* view = nullptr) const
    {
        view = view ? view : mWindow->IVThumb;
        QStringList files;
        for (const ThumbCell& cell : view->thumbModel()->cells())
            files << cell.fileName;
        return files;
    }

    void select(const QList<int>& rows, ThumbView* view = nullptr)
    {
        view = view ? view : mWindow->IVThumb;
        QItemSelectionModel* selection = view->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(view->thumbModel()->index(row), QItemSelectionModel::Select);
        if (!rows.isEmpty())
            selection->setCurrentIndex(view->thumbModel()->index(rows.first()),
                                       QItemSelectionModel::NoUpdate);
    }

    QStringList favouritesOf(int star)
    {
        QSqlQuery query = RunQuery(mWindow->catalogue().database(),
                                   QStringLiteral("SELECT path, file FROM Favoritas WHERE stars = "
                                                  "? ORDER BY path, file"),
                                   {star});
        QStringList rows;
        while (query.next())
            rows << QDir(query.value(0).toString()).filePath(query.value(1).toString());
        return rows;
    }

    int indexRows(const QString& file)
    {
        const QFileInfo info(file);
        QSqlQuery query =
            RunQuery(mWindow->catalogue().database(),
                     QStringLiteral("SELECT count(*) FROM AuxThumb WHERE path = ? AND file = ?"),
                     {info.absolutePath(), info.fileName()});
        return query.next() ? query.value(0).toInt() : -1;
    }

    QString mHome, mIni, mPhotos, mOther;
    std::unique_ptr<TFMain> mWindow;
    QStringList mShown;
    QStringList mModalTitles;
    QMessageBox::StandardButton mAnswer = QMessageBox::Yes;
};

// Folder → "Favoritas" (while the folder is still being listed) → "Pastas" → star.
TEST_F(ViewsTest, FavouritesAndBackListTheFolderAgainAndTheStarStoresFullPaths)
{
    TFMain& w = *mWindow;
    const QSqlDatabase db = w.catalogue().database();
    const int praia = AddFavouriteFolder(db, FavouriteKind::Photos, QStringLiteral("Praia"));
    ASSERT_TRUE(AddPhotoToFavouriteFolder(db, praia, mOther, QStringLiteral("a.jpg")));
    const QString photoA = QDir(mPhotos).filePath(QStringLiteral("a.jpg"));
    const QString otherA = QDir(mOther).filePath(QStringLiteral("a.jpg"));
    EXPECT_TRUE(cellFiles().contains(photoA));
    EXPECT_TRUE(w.TitThumbs->text().contains(QStringLiteral("3 ficheiros")));

    // A folder whose listing is slow: "Favoritas" is chosen while it still runs.
    const QString slow = path(QStringLiteral("Lenta"));
    for (int i = 0; i < 6; ++i)
        write(QStringLiteral("Lenta/%1.jpg").arg(i), FixtureBytes("Reagan.jpg"));
    w.mListing->setDecodeObserver(
        [](const QString&) { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
    w.ShellTree->selectFolder(slow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.mListing->isRunning(); }, 5000));
    w.PagC->setCurrentWidget(w.TSFav);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.mListing->isRunning(); }, 20000));
    QTest::qWait(100);
    w.mListing->setDecodeObserver({});
    // Only the favourite is there, with its full path; the folder's title is gone.
    EXPECT_EQ(cellFiles(), QStringList{otherA});
    EXPECT_EQ(w.mCurrentListing->kind(), ViewKind::LocalFavourites);
    EXPECT_FALSE(w.TitThumbs->text().contains(QStringLiteral("ficheiros")));

    // Back to "Pastas": the folder chosen last is listed again, whole.
    w.PagC->setCurrentWidget(w.TSPastas);
    ASSERT_TRUE(waitForCells(6));
    EXPECT_TRUE(cellFiles().value(0).startsWith(slow + u'/'));
    // Clicking the same folder again after "Favoritas" lists it again too.
    w.PagC->setCurrentWidget(w.TSFav);
    ASSERT_TRUE(waitForCells(1));
    emit w.ShellTree->pressed(w.ShellTree->currentIndex());
    EXPECT_EQ(w.PagC->currentWidget(), w.TSPastas);
    ASSERT_TRUE(waitForCells(6));

    // The start folder again; two photos starred into "Praia" keep their own folder,
    // not the program's working folder nor the other folder's same-named photo.
    w.ShellTree->selectFolder(mPhotos);
    ASSERT_TRUE(waitForCells(3));
    select({0, 1});
    QMetaObject::invokeMethod(w.PopMnuFav, "aboutToShow");
    ASSERT_EQ(w.PopMnuFav->actions().size(), 1);
    w.PopMnuFav->actions()[0]->trigger();
    EXPECT_EQ(favouritesOf(praia),
              (QStringList{photoA, QDir(mPhotos).filePath(QStringLiteral("b.jpg")), otherA}));
}

// Search → export: the results' files are exported, not the folder's underneath.
TEST_F(ViewsTest, ExportFromSearchResultsCopiesTheHitsOnAWorkerWithItsProgressWindow)
{
    TFMain& w = *mWindow;
    w.FillSearchParameterTree();
    QTreeWidget* tree = w.JvParamsFind->tree();
    QTreeWidgetItem* nikon = nullptr;
    for (int g = 0; g < tree->topLevelItemCount() && !nikon; ++g) {
        for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i) {
            if (tree->topLevelItem(g)->child(i)->text(0) == QLatin1String("NIKON CORPORATION"))
                nikon = tree->topLevelItem(g)->child(i);
        }
    }
    QStringList texts;
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i)
            texts << tree->topLevelItem(g)->child(i)->text(0);
    ASSERT_TRUE(nikon) << texts.join(u'|').toStdString();
    nikon->setCheckState(0, Qt::Checked);
    w.btStartFind->click();
    ASSERT_TRUE(w.PanelFindEXIF->isVisible());
    ASSERT_TRUE(waitForCells(2, w.IVThumbFExif));

    // The destination already holds a "b.jpg": the question comes over the progress
    // window, and "No" keeps the destination's own file.
    const QString target = path(QStringLiteral("Cópias"));
    const QString kept = write(QStringLiteral("Cópias/b.jpg"), "the user's own b");
    mAnswer = QMessageBox::No;
    select({0}, w.IVThumbFExif); // one selected: every hit goes
    AnswerFolderDialog(target);
    w.mnuExportar->trigger();
    EXPECT_EQ(read(QDir(target).filePath(QStringLiteral("a.jpg"))), FixtureBytes("Reagan.jpg"));
    EXPECT_EQ(read(kept), QByteArray("the user's own b"));
    EXPECT_FALSE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("c.jpg"))));
    ASSERT_EQ(mModalTitles.size(), 1) << mShown.join(u'|').toStdString();
    EXPECT_EQ(mModalTitles[0],
              QStringLiteral("A copiar ficheiros, de \"Pesquisa por dados EXIF\" para \"") +
                  QDir::toNativeSeparators(target) + u'"');

    // Closed, the folder view is what "Exportar" takes again: its three photos.
    w.FindResults->findChild<QPushButton*>()->click();
    ASSERT_FALSE(w.PanelFindEXIF->isVisible());
    const QString second = path(QStringLiteral("Todas"));
    QDir().mkpath(second);
    AnswerFolderDialog(second);
    w.btCopiar->setEnabled(true);
    w.mnuExportar->trigger();
    EXPECT_EQ(QDir(second).entryList(QDir::Files).size(), 3);
}

// Chronological day → trash → the cells are gone.
TEST_F(ViewsTest, RecyclingInTheChronologicalViewTakesTheCellsAway)
{
    TFMain& w = *mWindow;
    w.btChart->click();
    ASSERT_TRUE(w.mChronological);
    const auto& bars = w.mChronology->pager().bars();
    const auto day = std::find_if(bars.begin(), bars.end(), [](const auto& bar) {
        return bar.day.startsWith(QLatin1String("2004-06-21"));
    });
    ASSERT_NE(day, bars.end());
    w.ShowPhotosOfDay(day->day);
    ASSERT_TRUE(waitForCells(2));
    EXPECT_TRUE(w.TitThumbs->text().contains(QStringLiteral("2004-06-21")));

    select({1});
    const QString binned = cellFiles()[1];
    w.RecycleBin_Click();
    ASSERT_TRUE(waitForCells(1));
    EXPECT_NE(cellFiles()[0], binned);
    EXPECT_FALSE(QFileInfo::exists(binned));
    EXPECT_EQ(indexRows(binned), 0);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("share/Trash/files/")) +
                                  QFileInfo(binned).fileName()));
    EXPECT_TRUE(w.mChronological);

    // Back to folders: the folder is listed, once, without the trashed photo.
    QSignalSpy listings(w.mListing, &FolderListing::started);
    w.btFolders->click();
    ASSERT_TRUE(waitForCells(2));
    EXPECT_FALSE(cellFiles().contains(binned));
    EXPECT_EQ(w.mCurrentListing->kind(), ViewKind::Folder);
    QTest::qWait(100);
    EXPECT_EQ(listings.count(), 1);
}

// Turning a photo in the details column turns its cell where it is shown, and the view
// stays what it was (favourites here, the day in the chronological view).
TEST_F(ViewsTest, RotatingTurnsTheCellInFavouritesAndInTheDayWithoutLeavingTheView)
{
    TFMain& w = *mWindow;
    const QSqlDatabase db = w.catalogue().database();
    const int praia = AddFavouriteFolder(db, FavouriteKind::Photos, QStringLiteral("Praia"));
    ASSERT_TRUE(AddPhotoToFavouriteFolder(db, praia, mPhotos, QStringLiteral("b.jpg")));
    w.PagC->setCurrentWidget(w.TSFav);
    ASSERT_TRUE(waitForCells(1));
    const QSize before = QImage::fromData(w.IVThumb->thumbModel()->cell(0).jpeg).size();
    ASSERT_FALSE(before.isEmpty());
    select({0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.btRotateRight->isEnabled(); }, 10000));
    w.btRotateRight->click();
    QTest::qWait(50);
    EXPECT_EQ(w.mCurrentListing->kind(), ViewKind::LocalFavourites);
    ASSERT_EQ(w.IVThumb->thumbModel()->rowCount(), 1);
    EXPECT_EQ(QImage::fromData(w.IVThumb->thumbModel()->cell(0).jpeg).size(), before.transposed());
    // Listed again, the favourite keeps the turned thumbnail.
    const QList<PhotoFavourite> stored = ListPhotoFavourites(db, praia);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(QImage::fromData(stored[0].thumb).size(), before.transposed());

    // The chronological view: the day's cell turns, the day stays listed.
    w.btChart->click();
    w.ShowPhotosOfDay(QStringLiteral("2004-06-21"));
    ASSERT_TRUE(waitForCells(2));
    const QSize dayBefore = QImage::fromData(w.IVThumb->thumbModel()->cell(0).jpeg).size();
    select({0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.btRotateLeft->isEnabled(); }, 10000));
    w.btRotateLeft->click();
    QTest::qWait(50);
    EXPECT_EQ(w.mCurrentListing->kind(), ViewKind::Chronology);
    ASSERT_EQ(w.IVThumb->thumbModel()->rowCount(), 2);
    EXPECT_EQ(QImage::fromData(w.IVThumb->thumbModel()->cell(0).jpeg).size(),
              dayBefore.transposed());
}

// A favourite whose disk is gone still shows what the catalogue keeps of it.
TEST_F(ViewsTest, MissingFavouriteShowsItsStoredThumbnailAndCompanionExif)
{
    TFMain& w = *mWindow;
    const QSqlDatabase db = w.catalogue().database();
    // The companion ".THM" of a camera: a small JPEG with the photo's EXIF.
    write(QStringLiteral("Outras/a.THM"), FixtureBytes("Reagan.jpg"));
    const int praia = AddFavouriteFolder(db, FavouriteKind::Photos, QStringLiteral("Praia"));
    ASSERT_TRUE(AddPhotoToFavouriteFolder(db, praia, mOther, QStringLiteral("a.jpg")));
    {
        // Gone unseen, like a disk unplugged: a delete the program sees removes the
        // favourites of what was deleted.
        const NotifierPause unseen(w.ChangedFolder);
        ASSERT_TRUE(QDir(mOther).removeRecursively());
    }

    w.PagC->setCurrentWidget(w.TSFav);
    ASSERT_TRUE(waitForCells(1));
    select({0});
    QTest::qWait(50);
    EXPECT_EQ(w.lbPreviewSize->text(), QStringLiteral("(Ficheiro não presente)"));
    auto* grid = w.PanelEXIF->findChild<QTableWidget*>(QStringLiteral("sgEXIF"));
    ASSERT_TRUE(grid);
    QStringList values;
    for (int row = 0; row < grid->rowCount(); ++row)
        values << grid->item(row, 1)->text();
    EXPECT_TRUE(values.contains(QStringLiteral("NIKON D1X"))) << values.join(u'|').toStdString();
    EXPECT_FALSE(w.mDetails->IEPreview->picture().isNull());

    // Opening it says why nothing opens.
    mShown.clear();
    w.OpenCurrent(false);
    ASSERT_EQ(mShown.size(), 1);
    EXPECT_TRUE(mShown[0].contains(QStringLiteral("não está presente"))) << mShown[0].toStdString();
}

// "Ver EXIF" off, another photo selected, "Ver EXIF" on: the new photo's details.
TEST_F(ViewsTest, DetailsFollowTheSelectionMadeWhileTheColumnWasHidden)
{
    TFMain& w = *mWindow;
    select({0});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.mDetails->currentFile() == cellFiles()[0] && !w.mDetails->isLoading(); },
        10000));
    w.mnuEXIF->trigger(); // off
    ASSERT_FALSE(w.mShowExif);
    select({2});
    w.mnuEXIF->trigger(); // on
    ASSERT_TRUE(w.mShowExif);
    EXPECT_EQ(w.mDetails->currentFile(), cellFiles()[2]);
}

// "Tamanho das Miniaturas": Ok keeps the new size through the listing that follows; the
// close box keeps the size last shown.
TEST_F(ViewsTest, ThumbnailSizeStaysAsShownAfterOkAndAfterTheCloseBox)
{
    TFMain& w = *mWindow;
    struct Case
    {
        int slider;
        bool ok;
    };
    for (const Case c : {Case{70, true}, Case{90, false}}) {
        QTimer::singleShot(50, [c] {
            auto* dialog = qobject_cast<TFSizeThumb*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->tbSize->setValue(c.slider);
            if (c.ok)
                dialog->BitBtn1->click();
            else
                dialog->close();
        });
        w.mnuMiniaturas->trigger();
        ASSERT_TRUE(waitForCells(3));
        EXPECT_EQ(w.IVThumb->cellSide(), c.slider + ThumbView::kCellExtra) << c.slider;
        EXPECT_EQ(ReadSettingInt(mIni, QStringLiteral("Sizes"), QStringLiteral("Thumbnails"), 0),
                  c.slider);
    }
}
