/*
 * Tests the favourite folder editor TFFav, the FavouriteTab folder tree and the helpers that turn
 * photo and internet favourites into thumbnail cells. Each test runs against a fresh catalogue in
 * a temporary directory. Each editor gets a question callback that records the text and returns
 * mAnswer, plus an error callback that records errors, so tests steer confirmations without
 * dialogs. Text typed into the grid reaches the database only on post(), or on close when the
 * question is answered yes; cancel() drops it. Stored names are read back per kind through
 * ListFavouriteFolders.
 */
#include "catalogue/catalogue.h"
#include "favourites/favouritetab.h"
#include "favourites/tffav.h"

#include "support/tempdir.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace vevez;

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "test_tffav";
    static char* argv[] = {name, nullptr};
    // Built once on the first call and shared by every test in the process; argc and argv are
    // static because QApplication keeps referring to them.
    static QApplication* instance = new QApplication(argc, argv);
    return instance;
}

class TFFavTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        app();
        QString error;
        // Each test opens a new catalogue file in its own temporary directory, so folder numbers
        // and counts start from an empty database.
        ASSERT_TRUE(mCatalogue.open(path("vevez.db"), &error)) << error.toStdString();
        mDb = mCatalogue.database();
    }

    std::unique_ptr<TFFav> editor(FavouriteKind kind)
    {
        auto e = std::make_unique<TFFav>(mDb, kind);
        e->setQuestion([this](const QString& text) {
            mQuestions << text;
            // Returning mAnswer lets a test decide, before acting, whether the next question is
            // answered yes or no.
            return mAnswer;
        });
        e->setErrorReporter([this](const QString& text) { mErrors << text; });
        e->show();
        // Events queued by showing the editor are run before the test starts acting on it.
        QApplication::processEvents();
        return e;
    }

    static void type(TFFav& e, int row, const QString& text)
    {
        // Setting the cell text stands in for the user editing column 0; it starts an edit without
        // writing to the database.
        e.grid()->item(row, 0)->setText(text);
    }

    QStringList names(FavouriteKind kind)
    {
        QStringList list;
        // The order is whatever ListFavouriteFolders returns, which these tests expect to be name
        // order.
        for (const FavouriteFolder& f : ListFavouriteFolders(mDb, kind))
            list << f.name;
        return list;
    }

    int count(const QString& sql)
    {
        QSqlQuery q = RunQuery(mDb, sql);
        // Gives -1 when the query returns no row.
        return q.next() ? q.value(0).toInt() : -1;
    }

    Catalogue mCatalogue;
    QSqlDatabase mDb;
    QStringList mQuestions;
    QStringList mErrors;
    bool mAnswer = true;
};

} // namespace

TEST_F(TFFavTest, NewFoldersTakeTheEditorsKindAndRenamesArePosted)
{
    // An internet folder exists beforehand to show that a photos editor neither lists nor alters
    // it.
    AddFavouriteFolder(mDb, FavouriteKind::Internet, "Jornais");
    auto e = editor(FavouriteKind::Photos);
    EXPECT_EQ(e->windowTitle(), "Pastas de Favoritas");
    EXPECT_TRUE(e->PageC->isTabVisible(0));
    EXPECT_FALSE(e->PageC->isTabVisible(1));
    EXPECT_EQ(e->grid()->rowCount(), 0); // the internet folder is not shown here

    e->insertRow();
    type(*e, 0, "Praia");
    ASSERT_TRUE(e->post());
    e->insertRow();
    type(*e, 1, "Montanha");
    ASSERT_TRUE(e->post());
    // "Montanha" comes first although it was posted second, because folders come back in name
    // order.
    EXPECT_EQ(names(FavouriteKind::Photos), QStringList({"Montanha", "Praia"}));
    EXPECT_EQ(names(FavouriteKind::Internet), QStringList({"Jornais"}));

    // After posting, the grid is re-sorted, so row 1 now holds "Praia".
    type(*e, 1, "Praia do Norte"); // rows are in name order: Montanha, Praia
    EXPECT_TRUE(e->isEditing());
    // cancel() discards the typed rename, and the stored name stays "Praia".
    e->cancel();
    EXPECT_EQ(names(FavouriteKind::Photos), QStringList({"Montanha", "Praia"}));
    type(*e, 1, "Praia do Norte");
    ASSERT_TRUE(e->post());
    EXPECT_EQ(names(FavouriteKind::Photos), QStringList({"Montanha", "Praia do Norte"}));

    e->insertRow();
    // A name of spaces only counts as empty: post fails, one error is reported, and the table
    // keeps its 3 folders (two photo folders plus "Jornais").
    type(*e, 2, "   ");
    EXPECT_FALSE(e->post()); // an empty name is refused and reported
    EXPECT_EQ(mErrors.size(), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PastasFavoritas"), 3);
}

TEST_F(TFFavTest, DeletingAsksByNameAndTakesTheFavouritesAlong)
{
    const int praia = AddFavouriteFolder(mDb, FavouriteKind::Photos, "Praia");
    const int outra = AddFavouriteFolder(mDb, FavouriteKind::Photos, "Zebras");
    // "Praia" gets two favourites and "Zebras" one; file names are built from the folder number.
    for (int star : {praia, praia, outra})
        Exec(mDb, "INSERT INTO Favoritas (stars, path, file) VALUES (?, '/f', ?)",
             {star, QVariant(QString::number(star) + ".jpg")});
    auto e = editor(FavouriteKind::Photos);
    // Row 0 is "Praia", the first folder in name order.
    e->grid()->setCurrentCell(0, 0);

    // Answering no first shows that the question names the folder and that nothing is deleted on a
    // refusal.
    mAnswer = false;
    e->deleteCurrent();
    ASSERT_EQ(mQuestions.size(), 1);
    EXPECT_EQ(mQuestions[0], "Confirma eliminação da Favorita\n\"Praia\"?");
    EXPECT_EQ(count("SELECT count(*) FROM Favoritas"), 3);

    mAnswer = true;
    e->grid()->setCurrentCell(0, 0);
    e->deleteCurrent();
    EXPECT_EQ(names(FavouriteKind::Photos), QStringList({"Zebras"}));
    // Deleting the folder also removed its two favourites, leaving only the one in "Zebras".
    EXPECT_EQ(count("SELECT count(*) FROM Favoritas"), 1);
    EXPECT_EQ(e->grid()->rowCount(), 1);
}

TEST_F(TFFavTest, ClosingWithAnUnpostedRowAsksWhetherToKeepIt)
{
    {
        // An internet editor shows tab 1 and hides tab 0, the reverse of a photos editor.
        auto e = editor(FavouriteKind::Internet);
        EXPECT_FALSE(e->PageC->isTabVisible(0));
        EXPECT_TRUE(e->PageC->isTabVisible(1));
        e->insertRow();
        type(*e, 0, "Notícias");
        mAnswer = true;
        // Closing with an unposted row asks "Gravar alterações?", and a yes posts the row before
        // the editor goes away.
        e->close();
        EXPECT_EQ(mQuestions.value(0), "Gravar alterações?");
    }
    // The editor was destroyed at the end of the block, yet "Notícias" is stored.
    EXPECT_EQ(names(FavouriteKind::Internet), QStringList({"Notícias"}));
    {
        auto e = editor(FavouriteKind::Internet);
        e->insertRow();
        // Row 1 is the new row because the stored "Notícias" fills row 0.
        type(*e, 1, "Tempo");
        // A no on close discards "Tempo", so only "Notícias" remains.
        mAnswer = false;
        e->close();
    }
    EXPECT_EQ(names(FavouriteKind::Internet), QStringList({"Notícias"}));
}

TEST_F(TFFavTest, FolderTreesFindTheirFolderThroughTheStarListAndMarkChangedPages)
{
    FavouriteTab locais(FavouriteKind::Photos);
    locais.setDatabase(mDb);
    EXPECT_EQ(locais.tree->objectName(), "tvFavLoc");
    // With no folder of its kind the fill returns false, and selectedStar() gives -1 for nothing
    // selected.
    EXPECT_FALSE(locais.FillFavouriteFolderTree()); // no folder yet
    EXPECT_EQ(locais.selectedStar(), -1);

    const int first = AddFavouriteFolder(mDb, FavouriteKind::Photos, "Praia");
    // Two folders share a caption, so each tree item has to carry its own folder number; a lookup
    // by caption could not tell them apart.
    const int second = AddFavouriteFolder(mDb, FavouriteKind::Photos, "Praia");
    ASSERT_TRUE(locais.FillFavouriteFolderTree());
    ASSERT_EQ(locais.tree->topLevelItemCount(), 2);
    int selections = 0;
    QObject::connect(&locais, &FavouriteTab::selectionChanged, [&] { ++selections; });
    locais.selectFirst();
    EXPECT_EQ(locais.selectedStar(), first);
    locais.tree->setCurrentItem(locais.tree->topLevelItem(1));
    EXPECT_EQ(locais.selectedStar(), second); // same caption, its own folder
    // selectFirst() and the manual setCurrentItem() each emit selectionChanged once, giving 2.
    EXPECT_EQ(selections, 2);

    FavouriteTab internet(FavouriteKind::Internet);
    internet.setDatabase(mDb);
    // With no internet folder present, the new-link button starts disabled.
    EXPECT_FALSE(internet.btNewLink->isEnabled());
    const int calm = AddFavouriteFolder(mDb, FavouriteKind::Internet, "A calma");
    const int busy = AddFavouriteFolder(mDb, FavouriteKind::Internet, "B mudou");
    // One page is stored with changed 0 and the other with changed 1.
    Exec(mDb, "INSERT INTO FavoritasNet (stars, Descricao, changed) VALUES (?, 'x', 0)", {calm});
    Exec(mDb, "INSERT INTO FavoritasNet (stars, Descricao, changed) VALUES (?, 'y', 1)", {busy});
    ASSERT_TRUE(internet.FillFavouriteFolderTree());
    // The icons are compared as 16-pixel images; only the folder holding a changed page gets
    // FavouriteChangedIcon.
    const QImage changed = FavouriteChangedIcon().pixmap(16).toImage();
    EXPECT_NE(internet.tree->topLevelItem(0)->icon(0).pixmap(16).toImage(), changed);
    EXPECT_EQ(internet.tree->topLevelItem(1)->icon(0).pixmap(16).toImage(), changed);
}

TEST(FavouriteCells, PhotoAndInternetFavouritesAsThumbnailCells)
{
    const QList<ThumbCell> photos =
        PhotoFavouriteCells({{"/fotos/2024", "a.jpg", QByteArray("jpeg")}});
    ASSERT_EQ(photos.size(), 1);
    EXPECT_EQ(photos[0].fileName, "/fotos/2024/a.jpg");
    EXPECT_EQ(photos[0].topText, "/fotos/2024");
    EXPECT_EQ(photos[0].bottomText, "a.jpg");
    EXPECT_EQ(photos[0].jpeg, QByteArray("jpeg"));
    const QList<ThumbCell> pages =
        InternetFavouriteCells({{"Jornal", "https://example.org/", QByteArray("j"), true}});
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].fileName, "https://example.org/");
    EXPECT_TRUE(pages[0].topText.isEmpty());
    EXPECT_EQ(pages[0].bottomText, "Jornal");
}
