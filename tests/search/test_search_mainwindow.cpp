/*
 * Drives the search through a real main window. SetUp builds the window, writes three photos
 * straight into its catalogue, shows it and waits until the parameter tree has values. The tests
 * tick the tree and press start, then check which panels show, what the result cells draw and
 * read, and how the days view turns on and off. Search messages go into mMessages rather than a
 * dialog, so a test can check that none came.
 */
#include "app/mainwindow.h"
#include "browse/details/detailspanel.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "catalogue/photometadata.h"
#include "search/daychart.h"
#include "search/findexifresults.h"
#include "search/paramsfindpanel.h"
#include "search/searchmessages.h"

#include "searchfixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace vevez;
using namespace vevez::search;

namespace {

// The searches inside the real main window: the bar's tree filled at the first show, the
// results panel in place of the thumbnails, the chronological mode switched on and off.
class SearchInMainWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        // Keeps the application running while windows close between tests.
        QApplication::setQuitOnLastWindowClosed(false);
        SetSearchMessageSink([this](QMessageBox::Icon, const QString& text) { mMessages << text; });
        mWindow = std::make_unique<TFMain>(path("home"));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        const QString folder = path("fotos");
        QDir().mkpath(folder);
        int n = 0;
        // f1 and f2 are Canon on 2007-05-01, and f3 is NIKON on 2007-06-02; no row has a thumbnail
        // yet.
        for (const char* day : {"2007-05-01", "2007-05-01", "2007-06-02"}) {
            const QString name = QStringLiteral("f%1.jpg").arg(++n);
            // The first is a real photo, for the details column.
            if (n == 1)
                ASSERT_TRUE(
                    QFile::copy(VEVEZ_FIXTURES_DIR "/canon_hdr_NO.jpg", path("fotos/" + name)));
            else
                write("fotos/" + name, "x");
            QSqlQuery q(mWindow->catalogue().database());
            q.prepare("INSERT INTO AuxThumb (path, file, EXIF_Make, EXIF_DateTimeOriginal) VALUES "
                      "(?,?,?,?)");
            q.addBindValue(folder);
            q.addBindValue(name);
            q.addBindValue(n == 3 ? "NIKON" : "Canon");
            q.addBindValue(QString::fromLatin1(day));
            ASSERT_TRUE(q.exec());
        }
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        // The first show reads the parameter tree's values in the background.
        auto* tree = mWindow->findChild<QTreeWidget*>(QStringLiteral("JvParamsFind"));
        // Waits up to ten seconds for the first group to gain a child before any test starts.
        ASSERT_TRUE(QTest::qWaitFor(
            [tree] {
                return tree && tree->topLevelItemCount() > 0 &&
                       tree->topLevelItem(0)->childCount() > 0;
            },
            10000));
    }

    void TearDown() override
    {
        // The sink is cleared last because its lambda holds this fixture, which is gone after the
        // test.
        mWindow->mSystemShutdown = true;
        mWindow->close();
        mWindow.reset();
        SetSearchMessageSink({});
    }

    template <typename T> T* child(const char* name)
    {
        // A missing child fails the test without stopping it and yields null, so callers assert
        // before using it.
        T* found = mWindow->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    std::unique_ptr<TFMain> mWindow;
    QStringList mMessages;
};

TEST_F(SearchInMainWindowTest, TreeSearchShowsTheResultsInPlaceOfTheFolders)
{
    auto* tree = child<QTreeWidget>("JvParamsFind");
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2); // Canon, NIKON
    tree->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
    auto* start = child<QPushButton>("btStartFind");
    ASSERT_TRUE(start && start->isEnabled());
    start->click();
    EXPECT_TRUE(mMessages.isEmpty()) << mMessages.join('|').toStdString();
    // PanelFindEXIF replaces PanelDir, and the two Canon photos are the hits.
    EXPECT_TRUE(mWindow->PanelFindEXIF->isVisible());
    EXPECT_FALSE(mWindow->PanelDir->isVisible());
    EXPECT_EQ(mWindow->FindResults->count(), 2);

    // Selecting a hit shows it in the details column.
    mWindow->mShowExif = true;
    // mShowExif is set first; then making row 0 current puts f1.jpg's native path into the details
    // column.
    mWindow->IVThumbFExif->setCurrentIndex(mWindow->IVThumbFExif->model()->index(0, 0));
    EXPECT_EQ(mWindow->mDetails->currentFile(), QDir::toNativeSeparators(path("fotos/f1.jpg")));

    child<QPushButton>("btCloseFExif")->click();
    // Closing the results brings back the folders and empties the result list.
    EXPECT_FALSE(mWindow->PanelFindEXIF->isVisible());
    EXPECT_TRUE(mWindow->PanelDir->isVisible());
    EXPECT_EQ(mWindow->FindResults->count(), 0);
}

TEST_F(SearchInMainWindowTest, HitsDrawTheThumbnailTheCatalogueHoldsWhenTheyAreShown)
{
    // Stores a solid 64×48 image as that file's catalogue thumbnail; true only when exactly one
    // row changed.
    auto storeThumbnail = [this](const char* file, Qt::GlobalColor colour) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        QSqlQuery q(mWindow->catalogue().database());
        q.prepare("UPDATE AuxThumb SET thumb=? WHERE file=?");
        q.addBindValue(EncodeThumbnail(picture));
        q.addBindValue(QString::fromLatin1(file));
        return q.exec() && q.numRowsAffected() == 1;
    };
    // Pixels of the colour inside a result cell, as drawn on the screen.
    auto pixelsOf = [this](int row, auto isColour) {
        ThumbView* view = mWindow->IVThumbFExif;
        const QImage shot = view->viewport()->grab().toImage();
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += isColour(shot.pixelColor(x, y)) ? 1 : 0;
        return count;
    };
    auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    auto blue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    auto search = [this] {
        auto* tree = child<QTreeWidget>("JvParamsFind");
        tree->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked); // Canon
        child<QPushButton>("btStartFind")->click();
        // The short wait lets the view draw before pixels are read.
        QTest::qWait(50);
    };
    ASSERT_TRUE(storeThumbnail("f2.jpg", Qt::red));

    search();
    ASSERT_EQ(mWindow->FindResults->count(), 2);
    ThumbModel* model = mWindow->IVThumbFExif->thumbModel();
    // The cells keep names only; the thumbnails are read as the cells are drawn.
    EXPECT_TRUE(model->cell(0).jpeg.isEmpty());
    EXPECT_TRUE(model->cell(1).jpeg.isEmpty());
    // Row 1 is f2.jpg, whose stored red thumbnail must appear once its cell is drawn.
    EXPECT_GT(pixelsOf(1, red), 100);
    // f1 has no stored thumbnail: its picture comes from the photo itself.
    const QImage fromFile = QImage::fromData(model->jpeg(0), "JPEG");
    ASSERT_FALSE(fromFile.isNull());
    // f1.jpg is a real JPEG with no stored thumbnail, so its picture is built from the file with
    // the longer side at 160.
    EXPECT_EQ(std::max(fromFile.width(), fromFile.height()), 160);

    // The photo is indexed again meanwhile with another thumbnail; the days view comes
    // and goes, and the same search shows the new one.
    ASSERT_TRUE(storeThumbnail("f2.jpg", Qt::blue));
    // Switching the days view on and off and reopening the search must not bring back the old red
    // picture.
    mWindow->btChart->click();
    ASSERT_TRUE(mWindow->mChronological);
    mWindow->btFolders->click();
    ASSERT_FALSE(mWindow->mChronological);
    child<QPushButton>("btCloseFExif")->click();
    search();
    ASSERT_EQ(mWindow->FindResults->count(), 2);
    EXPECT_GT(pixelsOf(1, blue), 100);
    EXPECT_EQ(pixelsOf(1, red), 0);
    // Drawing read the catalogue and wrote nothing to it or to the photos.
    QSqlQuery q(mWindow->catalogue().database());
    // length(thumb) is NULL where no thumbnail is stored, which reads as 0.
    ASSERT_TRUE(q.exec("SELECT file, length(thumb) FROM AuxThumb ORDER BY file"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u':' + QString::number(q.value(1).toInt() > 0);
    EXPECT_EQ(rows, QStringList({"f1.jpg:0", "f2.jpg:1", "f3.jpg:0"}));
    // f2.jpg is still the single byte written in SetUp.
    EXPECT_EQ(QFileInfo(path("fotos/f2.jpg")).size(), 1);
}

TEST_F(SearchInMainWindowTest, ChronologicalModeSwitchesOnAndOff)
{
    ASSERT_TRUE(mWindow->btChart->isEnabled());
    mWindow->btChart->click();
    EXPECT_TRUE(mWindow->mChronological);
    EXPECT_TRUE(mWindow->PanelDays->isVisible());
    EXPECT_TRUE(mWindow->PanelCalend->isVisible());
    EXPECT_FALSE(mWindow->PagC->isVisible());
    // The chart has one bar per distinct day, two here.
    ASSERT_EQ(mWindow->mChronoChart->bars().size(), 2u);
    // Bar 1 is 2007-05-01, which lists f1 and f2 and titles the panel with its day and file count.
    mWindow->mChronoChart->clickBar(1);
    EXPECT_EQ(mWindow->DayListed(), "2007-05-01");
    EXPECT_EQ(mWindow->IVThumb->thumbModel()->rowCount(), 2);
    EXPECT_EQ(mWindow->TitThumbs->text(), QStringLiteral("   2007-05-01 | 2 ficheiros"));

    mWindow->btFolders->click();
    EXPECT_FALSE(mWindow->mChronological);
    EXPECT_FALSE(mWindow->PanelDays->isVisible());
    EXPECT_TRUE(mWindow->PagC->isVisible());
}

} // namespace
