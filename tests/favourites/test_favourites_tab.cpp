/*
 * Drives the main window's favourites page from start to finish. Two JPEG favourites are stored in
 * a catalogue folder, and their files are then removed from disk. The test checks that the local
 * favourites tree still lists the folders and that selecting one fills the thumbnail view from
 * stored thumbnail data. It also checks that the star menu copies a favourite into another folder
 * and that the delete button asks first, then removes only the selected entry. SetUp swaps message
 * boxes for a hook that records each text and answers Yes, so no confirmation blocks the test.
 */
#include "app/mainwindow.h"
#include "app/messages.h"
#include "browse/thumbview.h"
#include "catalogue/catalogue.h"
#include "favourites/favourites.h"

#include "support/tempdir.h"

#include <QApplication>
#include <QMenu>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace vevez;

namespace {

void ensureApplication()
{
    // Only one QApplication may exist per process, so a test that runs after another reuses the
    // one already created.
    if (QCoreApplication::instance())
        return;
    // argc and argv are static because QApplication keeps referring to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "test_favourites_tab";
    static char* argv[] = {name, nullptr};
    // The application is never deleted, so later tests find it through
    // QCoreApplication::instance().
    new QApplication(argc, argv);
    // Keeps the application from quitting when a test's window, the only one open, is closed.
    QApplication::setQuitOnLastWindowClosed(false);
}

class FavouritesTabTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        ensureApplication();
        // Every question is answered Yes, so the delete confirmation goes ahead, and each text is
        // kept in mMessages for the test to check.
        SetMessageHook(
            [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
                mMessages << text;
                return QMessageBox::Yes;
            });
        mWindow = std::make_unique<TFMain>(path("home"));
        mWindow->SetContextRequestFile(path("view_context.txt"));
        QString error;
        // CreateStep must succeed before the window is shown; on failure its error text is printed
        // with the assertion.
        ASSERT_TRUE(mWindow->CreateStep(&error)) << error.toStdString();
        mWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow.get()));
    }

    void TearDown() override
    {
        // The window is destroyed while the hook is still set, so any message raised during
        // closing still lands in mMessages instead of a real dialog.
        mWindow.reset();
        SetMessageHook({});
    }

    // Counts the Favoritas rows whose stars column equals a folder number, or returns -1 if the
    // query yields no row.
    int favourites(int star)
    {
        QSqlQuery q = RunQuery(mWindow->catalogue().database(),
                               "SELECT count(*) FROM Favoritas WHERE stars = ?", {star});
        return q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<TFMain> mWindow;
    QStringList mMessages;
};

} // namespace

TEST_F(FavouritesTabTest, ListsAFoldersFavouritesWithTheDiskGoneDeletesAndAddsThem)
{
    TFMain& w = *mWindow;
    const QSqlDatabase db = w.catalogue().database();
    // The returned folder number is what the favourites store in their stars column.
    const int praia = AddFavouriteFolder(db, FavouriteKind::Photos, "Praia");
    const int mar = AddFavouriteFolder(db, FavouriteKind::Photos, "Mar");
    QDir().mkpath(path("disk"));
    for (const char* name : {"a.jpg", "b.jpg"}) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path("disk/") + name, "JPEG");
        ASSERT_TRUE(AddPhotoToFavouriteFolder(db, praia, path("disk"), name));
    }
    // With the files gone, anything the tab still shows must come from the catalogue.
    ASSERT_TRUE(QDir(path("disk")).removeRecursively()); // the disk is not there now

    w.PagC->setCurrentWidget(w.TSFav);
    // A photos page shows the local tab and hides the internet one.
    EXPECT_TRUE(w.PageFav->isTabVisible(w.PageFav->indexOf(w.TSFav_Locais)));
    EXPECT_FALSE(w.PageFav->isTabVisible(w.PageFav->indexOf(w.TSFav_Net)));
    auto* tree = w.TSFav_Locais->findChild<QTreeWidget*>("tvFavLoc");
    ASSERT_TRUE(tree);
    // Folders are listed by name, so index 1 is "Praia" even though it was added first.
    ASSERT_EQ(tree->topLevelItemCount(), 2); // "Mar", "Praia"
    tree->setCurrentItem(tree->topLevelItem(1));
    ASSERT_EQ(w.IVThumb->thumbModel()->rowCount(), 2);
    const ThumbCell& first = w.IVThumb->thumbModel()->cell(0);
    EXPECT_EQ(first.fileName, path("disk/a.jpg"));
    EXPECT_EQ(first.topText, path("disk"));
    EXPECT_FALSE(first.jpeg.isEmpty());
    EXPECT_EQ(w.StatusText(0), "Praia");

    // Add the first favourite to "Mar" through the star's menu.
    w.IVThumb->setCurrentIndex(w.IVThumb->model()->index(0, 0));
    // Emitting aboutToShow by hand fills the menu as opening it would; it lists both folders with
    // "Mar" first.
    QMetaObject::invokeMethod(w.PopMnuFav, "aboutToShow");
    ASSERT_EQ(w.PopMnuFav->actions().size(), 2);
    EXPECT_EQ(w.PopMnuFav->actions()[0]->text(), "Mar");
    w.PopMnuFav->actions()[0]->trigger();
    EXPECT_EQ(favourites(mar), 1);

    // "Apagar" asks, then deletes the selected favourite only.
    w.btApagarFoto->click();
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_EQ(mMessages[0], "Confirma eliminação da(s) Favorita(s) ?");
    EXPECT_EQ(favourites(praia), 1);
    EXPECT_EQ(w.IVThumb->thumbModel()->rowCount(), 1);
    EXPECT_EQ(w.IVThumb->thumbModel()->cell(0).fileName, path("disk/b.jpg"));
}
