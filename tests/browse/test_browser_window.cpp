#include "app/mainwindow.h"
#include "app/messages.h"
#include "browse/folderlisting.h"
#include "browse/foldertree.h"
#include "browse/thumbview.h"
#include "catalogue/catalogue.h"
#include "core/settings.h"
#include "core/utils.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace vevez;

namespace {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_browser_window";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
}

class BrowserWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mMessages.append(text);
                return QMessageBox::Ok;
            });
        mHome = path(QStringLiteral("home"));
        QDir().mkpath(mHome);
        mPhotos = path(QStringLiteral("Fotos d'Ana"));
        mOther = path(QStringLiteral("Outras"));
        QDir().mkpath(mPhotos);
        QDir().mkpath(mOther);
        for (const char* name : {"Reagan.jpg", "canon_hdr_NO.jpg", "exiv2-empty.jpg", "MP3.mp3"})
            QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name),
                        mPhotos + u'/' + QLatin1String(name));
        QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/Reagan.jpg"), mOther + "/só.jpg");
        mIni = mHome + QStringLiteral("/VEVEZ.INI");
        // Written by hand, with a trailing separator: still the folder the tree selects.
        WriteSetting(mIni, QStringLiteral("Path"), QStringLiteral("BaseDir"), mPhotos + u'/');

        mWindow = std::make_unique<TFMain>(mHome);
        mWindow->SetContextRequestFile(path(QStringLiteral("view_context.txt")));
        QString error;
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
        mWindow->TimerInicio->stop();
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

    bool waitForListing() const
    {
        return QTest::qWaitFor([this] { return !mWindow->mListingBusy; }, 60000);
    }

    QStringList cellNames() const
    {
        QStringList names;
        for (const ThumbCell& cell : mWindow->IVThumb->thumbModel()->cells())
            names.append(cell.bottomText);
        return names;
    }

    QString mHome, mIni, mPhotos, mOther;
    std::unique_ptr<TFMain> mWindow;
    QStringList mMessages;
};

TEST_F(BrowserWindowTest, DeferredStartListsTheStartFolderWithTheWindowLockedMeanwhile)
{
    TFMain& w = *mWindow;
    QSignalSpy listings(w.mListing, &FolderListing::started);
    // A small folder may be listed before the deferred start returns (it lets events
    // run), so the locked state is looked at while the listing is known to be running.
    bool lockedSeen = false;
    QObject::connect(w.mListing, &FolderListing::started, &w, [&] {
        lockedSeen = true;
        // While the listing runs the toolbar and six menus are off and "Cancelar" shows.
        EXPECT_TRUE(w.mListingBusy);
        EXPECT_FALSE(w.ToolBarBtn->isEnabled());
        for (QMenu* menu : {w.FichMnu, w.VerMnu, w.SlideshowMnu, w.BDMnu, w.EditarMnu, w.AcercaMnu})
            EXPECT_FALSE(menu->menuAction()->isEnabled()) << menu->objectName().toStdString();
        EXPECT_TRUE(w.EMail1->menuAction()->isEnabled());
        EXPECT_FALSE(w.btCancelThumbs->isHidden());
    });
    w.TimerInicioTimer();

    ASSERT_TRUE(waitForListing());
    EXPECT_TRUE(lockedSeen);
    QTest::qWait(100);
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(listings.size(), 1) << "the tree selection of the start folder listed it again";
    EXPECT_EQ(cellNames().size(), 3);
    EXPECT_EQ(w.TitThumbs->text().left(16), QStringLiteral("   4 ficheiros ("));
    EXPECT_TRUE(w.ToolBarBtn->isEnabled());
    EXPECT_TRUE(w.FichMnu->menuAction()->isEnabled());
    EXPECT_TRUE(w.btCancelThumbs->isHidden());
    EXPECT_TRUE(w.pbarThumbs->isHidden());
    EXPECT_TRUE(w.lbBarThumb->isHidden());
    EXPECT_EQ(w.StatusText(0), ShortenPath(QDir::toNativeSeparators(mPhotos)));
    EXPECT_EQ(w.ShellTree->selectedFolder(), QDir::toNativeSeparators(mPhotos));
    EXPECT_TRUE(mMessages.isEmpty()) << mMessages.join(u'\n').toStdString();
}

TEST_F(BrowserWindowTest, SelectingAFolderListsItAndRemembersIt)
{
    TFMain& w = *mWindow;
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());

    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(cellNames(), QStringList{QStringLiteral("só.jpg")});
    EXPECT_EQ(ReadSetting(mIni, QStringLiteral("Path"), QStringLiteral("BaseDir")),
              QDir::toNativeSeparators(mOther));
    EXPECT_EQ(w.mStartFolder, QDir::toNativeSeparators(mOther));
    EXPECT_EQ(w.StatusText(0), ShortenPath(QDir::toNativeSeparators(mOther)));

    // Back and forth during a listing: the last folder chosen is the one shown.
    ASSERT_TRUE(w.ShellTree->selectFolder(mPhotos));
    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(waitForListing());
    QTest::qWait(50);
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(cellNames(), QStringList{QStringLiteral("só.jpg")});
}

// The start folder was written with a trailing separator; listing it at start and then
// choosing it again in the tree must find the same rows, never add a second row per photo.
TEST_F(BrowserWindowTest, TrailingSeparatorInTheSettingMakesNoSecondRowPerPhoto)
{
    TFMain& w = *mWindow;
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());
    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(waitForListing());
    ASSERT_TRUE(w.ShellTree->selectFolder(mPhotos));
    ASSERT_TRUE(waitForListing());
    EXPECT_EQ(cellNames().size(), 3);

    QSqlQuery rows = RunQuery(w.catalogue().database(),
                              QStringLiteral("SELECT path, count(*) FROM AuxThumb GROUP BY path "
                                             "ORDER BY path"));
    QStringList seen;
    while (rows.next())
        seen << rows.value(0).toString() + QStringLiteral(": ") + rows.value(1).toString();
    EXPECT_EQ(seen, (QStringList{QDir::toNativeSeparators(mPhotos) + QStringLiteral(": 3"),
                                 QDir::toNativeSeparators(mOther) + QStringLiteral(": 1")}));
    EXPECT_EQ(ReadSetting(mIni, QStringLiteral("Path"), QStringLiteral("BaseDir")),
              QDir::toNativeSeparators(mPhotos));
    EXPECT_TRUE(mMessages.isEmpty()) << mMessages.join(u'\n').toStdString();
}

TEST_F(BrowserWindowTest, CancelStopsTheListingAndFreesTheWindow)
{
    TFMain& w = *mWindow;
    for (int i = 0; i < 30; ++i)
        QFile::copy(QStringLiteral(VEVEZ_FIXTURES_DIR "/canon_hdr_NO.jpg"),
                    mOther + QStringLiteral("/c%1.jpg").arg(i));
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());
    ASSERT_TRUE(w.ShellTree->selectFolder(mOther));
    ASSERT_TRUE(w.mListingBusy);
    QTest::mouseClick(w.btCancelThumbs, Qt::LeftButton);
    ASSERT_TRUE(waitForListing());
    EXPECT_LT(cellNames().size(), 31);
    EXPECT_TRUE(w.ToolBarBtn->isEnabled());
    EXPECT_FALSE(w.mListingCancel);
}

TEST_F(BrowserWindowTest, ThumbnailMenuIsRebuiltForTheSelection)
{
    TFMain& w = *mWindow;
    w.TimerInicioTimer();
    ASSERT_TRUE(waitForListing());
    ThumbView* view = w.IVThumb;
    view->selectionModel()->select(view->model()->index(0, 0), QItemSelectionModel::Select);
    view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::Select);
    emit view->menuRequested(view->mapToGlobal(QPoint(10, 10)));
    QAction* wallpaper = w.MnuThumb->findChild<QAction*>(QStringLiteral("mnuThWallpaper"));
    ASSERT_NE(wallpaper, nullptr);
    EXPECT_FALSE(wallpaper->isEnabled());
    EXPECT_EQ(wallpaper->text(), QStringLiteral("Usar como fundo do Écran"));
    w.MnuThumb->close();
    // The browse list with two cells selected holds just those two.
    EXPECT_EQ(w.CollectBrowseList().size(), 2);
}

} // namespace
