#include "app/mainwindow.h"
#include "browse/details/detailspanel.h"
#include "browse/thumbview.h"
#include "search/daychart.h"
#include "search/findexifresults.h"
#include "search/paramsfindpanel.h"
#include "search/searchmessages.h"

#include "searchfixture.h"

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
        QApplication::setQuitOnLastWindowClosed(false);
        SetSearchMessageSink([this](QMessageBox::Icon, const QString& text) { mMessages << text; });
        mWindow = std::make_unique<TFMain>(path("home"));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        const QString folder = path("fotos");
        QDir().mkpath(folder);
        int n = 0;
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
        ASSERT_TRUE(QTest::qWaitFor(
            [tree] {
                return tree && tree->topLevelItemCount() > 0 &&
                       tree->topLevelItem(0)->childCount() > 0;
            },
            10000));
    }

    void TearDown() override
    {
        mWindow->mSystemShutdown = true;
        mWindow->close();
        mWindow.reset();
        SetSearchMessageSink({});
    }

    template <typename T> T* child(const char* name)
    {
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
    EXPECT_TRUE(mWindow->PanelFindEXIF->isVisible());
    EXPECT_FALSE(mWindow->PanelDir->isVisible());
    EXPECT_EQ(mWindow->FindResults->count(), 2);

    // Selecting a hit shows it in the details column.
    mWindow->mShowExif = true;
    mWindow->IVThumbFExif->setCurrentIndex(mWindow->IVThumbFExif->model()->index(0, 0));
    EXPECT_EQ(mWindow->mDetails->currentFile(), QDir::toNativeSeparators(path("fotos/f1.jpg")));

    child<QPushButton>("btCloseFExif")->click();
    EXPECT_FALSE(mWindow->PanelFindEXIF->isVisible());
    EXPECT_TRUE(mWindow->PanelDir->isVisible());
    EXPECT_EQ(mWindow->FindResults->count(), 0);
}

TEST_F(SearchInMainWindowTest, ChronologicalModeSwitchesOnAndOff)
{
    ASSERT_TRUE(mWindow->btChart->isEnabled());
    mWindow->btChart->click();
    EXPECT_TRUE(mWindow->mChronological);
    EXPECT_TRUE(mWindow->PanelDays->isVisible());
    EXPECT_TRUE(mWindow->PanelCalend->isVisible());
    EXPECT_FALSE(mWindow->PagC->isVisible());
    ASSERT_EQ(mWindow->mChronoChart->bars().size(), 2u);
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
