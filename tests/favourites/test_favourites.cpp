/*
 * Tests favourite folders and the photo, internet, music and shared-file rows kept under them,
 * each on a fresh catalogue in a temporary folder. The FavouritesTest helpers create folders, save
 * single-colour JPEGs, count query results and add photos. decode turns stored thumbnail bytes
 * back into an image so that tests can check its size and pixel colours. Together the tests cover
 * list order and name trimming, thumbnails and the placeholder, companion THM bytes, how far
 * deletions reach, rollback when a deletion fails, and trashing received files.
 */
#include "catalogue/catalogue.h"
#include "core/utils.h"
#include "favourites/favourites.h"

#include "support/tempdir.h"

#include <QBuffer>
#include <QImageReader>
#include <QSqlError>
#include <QSqlQuery>

using namespace vevez;

namespace {

class FavouritesTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mCatalogue.open(path("vevez.db"), &error)) << error.toStdString();
        mDb = mCatalogue.database();
    }

    int folder(FavouriteKind kind, const QString& name)
    {
        QString error;
        // The result is the new folder's star number, or -1 with error filled in; EXPECT is used
        // rather than ASSERT because this helper returns a value.
        const int star = AddFavouriteFolder(mDb, kind, name, &error);
        EXPECT_GT(star, 0) << error.toStdString();
        return star;
    }

    QString photo(const QString& name, const QSize& size, QColor colour)
    {
        // A single fill colour keeps the centre pixel near that colour after lossy JPEG saving,
        // which the colour checks in the tests rely on.
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = path(name);
        // Names may include subfolders such as "fotos/", which must exist before the image can be
        // saved.
        QDir().mkpath(QFileInfo(file).absolutePath());
        EXPECT_TRUE(image.save(file, "JPEG", 95));
        return file;
    }

    int count(const QString& sql, std::initializer_list<QVariant> values = {})
    {
        QSqlQuery q = RunQuery(mDb, sql, values);
        // -1 stands for a query that returned no row, which keeps it apart from a real count of
        // zero.
        return q.next() ? q.value(0).toInt() : -1;
    }

    void addPhoto(int star, const QString& folder, const QString& name)
    {
        QString error;
        ASSERT_TRUE(AddPhotoToFavouriteFolder(mDb, star, folder, name, &error))
            << error.toStdString();
    }

    Catalogue mCatalogue;
    QSqlDatabase mDb;
};

QImage decode(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    // Decoding happens in memory from the stored bytes, with the JPEG format named explicitly.
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

} // namespace

TEST_F(FavouritesTest, StarListFindsEachFolderByNodeEvenWithEqualNames)
{
    const int praia1 = folder(FavouriteKind::Photos, "Praia");
    const int arvores = folder(FavouriteKind::Photos, "  Árvores  ");
    const int praia2 = folder(FavouriteKind::Photos, "Praia");
    folder(FavouriteKind::Internet, "Notícias");
    // A 40-character name is stored cut down to 30 characters, as the last listed folder shows.
    const int cut = folder(FavouriteKind::Photos, QString(40, u'z'));

    const QList<FavouriteFolder> photos = ListFavouriteFolders(mDb, FavouriteKind::Photos);
    // Only the four photo folders are listed; the internet folder is left out.
    ASSERT_EQ(photos.size(), 4);
    // Ordered as a Portuguese reader expects: the accented initial sorts with its letter.
    EXPECT_EQ(photos[0].name, "Árvores"); // trimmed
    // The two folders named "Praia" keep creation order, praia1 before praia2, as the star list
    // confirms.
    EXPECT_EQ(photos[1].name, "Praia");
    EXPECT_EQ(photos[3].name, QString(30, u'z'));

    StarList stars;
    // The star list maps each row index to its folder's star number, so folders with equal names
    // stay distinct; an index outside 0..3 gives -1.
    FillStarList(stars, photos);
    EXPECT_EQ(stars.starAt(0), arvores);
    EXPECT_EQ(stars.starAt(1), praia1);
    EXPECT_EQ(stars.starAt(2), praia2);
    EXPECT_EQ(stars.starAt(3), cut);
    EXPECT_EQ(stars.starAt(4), -1);
    EXPECT_EQ(stars.starAt(-1), -1);

    EXPECT_EQ(CountFavouriteFolders(mDb), 5);
    EXPECT_EQ(CountFavouriteFolders(mDb, FavouriteKind::Photos), 4);
    EXPECT_EQ(CountFavouriteFolders(mDb, FavouriteKind::Internet), 1);

    QString error;
    // A name that is empty after trimming is refused with -1 and an error text.
    EXPECT_EQ(AddFavouriteFolder(mDb, FavouriteKind::Photos, "   ", &error), -1);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(RenameFavouriteFolder(mDb, praia2, "Mar", &error));
    // After the rename, "Mar" sorts before "Praia", so praia2 moves up to index 1 with its star
    // number unchanged.
    EXPECT_EQ(ListFavouriteFolders(mDb, FavouriteKind::Photos)[1].starNumber, praia2);
    EXPECT_EQ(ListFavouriteFolders(mDb, FavouriteKind::Photos)[1].name, "Mar");
}

TEST_F(FavouritesTest, AddingTheSamePhotoTwiceLeavesOneRowWithAFreshThumbnail)
{
    const int star = folder(FavouriteKind::Photos, "Férias");
    const QString name = QStringLiteral("férias d'ouro.jpg");
    photo("fotos/" + name, QSize(400, 300), Qt::red);
    const QString folderPath = path("fotos");
    addPhoto(star, WithTrailingBackslash(folderPath), name); // trailing separator dropped

    photo("fotos/" + name, QSize(300, 400), Qt::blue); // the photo changes on disk
    // Adding the same folder and file again, this time without the trailing separator, replaces
    // the first row instead of adding a second one.
    addPhoto(star, folderPath, name);

    const QList<PhotoFavourite> list = ListPhotoFavourites(mDb, star);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].path, folderPath);
    EXPECT_EQ(list[0].file, name);
    const QImage thumb = decode(list[0].thumb);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.size(), QSize(150, 200)); // the second, upright photo
    // A blue centre proves the thumbnail was rebuilt from the changed file and not kept from the
    // red original.
    EXPECT_GT(qBlue(thumb.pixel(75, 100)), 200);
    // fullPath puts the separator back between the stored folder path and the file name.
    EXPECT_EQ(list[0].fullPath(), WithTrailingBackslash(folderPath) + name);
}

TEST_F(FavouritesTest, ThumbnailIsAProgressive72DpiJpeg150PixelsWide)
{
    const QString file = photo("wide.jpg", QSize(1000, 250), Qt::green);
    const QByteArray jpeg = FavouriteThumbnail(file);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_TRUE(jpeg.contains("\xFF\xC2")); // progressive frame header
    const QImage image = decode(jpeg);
    // A 1000x250 image scaled to 150 wide is 37.5 tall, which rounds to 38.
    EXPECT_EQ(image.size(), QSize(150, 38));
    // Dots per metre times 0.0254 gives dots per inch.
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 72.0, 0.5);
}

TEST_F(FavouritesTest, MissingOrUnreadablePhotoGetsThePlaceholderButIsStored)
{
    const int star = folder(FavouriteKind::Photos, "Perdidas");
    write("fotos/broken.jpg", "not a jpeg at all");
    // A corrupt JPEG, a missing file and a non-image are all stored; the listing below finds three
    // rows.
    addPhoto(star, path("fotos"), "broken.jpg");
    addPhoto(star, path("fotos"), "gone.jpg");
    addPhoto(star, path("fotos"), "notes.txt");
    const QList<PhotoFavourite> list = ListPhotoFavourites(mDb, star);
    ASSERT_EQ(list.size(), 3);
    // Asking for the thumbnail of a file that does not exist gives the placeholder to compare
    // against.
    const QImage placeholder = decode(FavouriteThumbnail(path("nowhere.jpg")));
    for (const PhotoFavourite& favourite : list) {
        const QImage thumb = decode(favourite.thumb);
        ASSERT_EQ(thumb.size(), placeholder.size()) << favourite.file.toStdString();
        // The red cross of the placeholder crosses its middle.
        const QRgb centre = thumb.pixel(thumb.width() / 2, thumb.height() / 2);
        EXPECT_GT(qRed(centre), 150);
        EXPECT_LT(qGreen(centre), 100);
    }
}

TEST_F(FavouritesTest, CompanionThmBytesComeFromTheNameUpToItsFirstDot)
{
    const int star = folder(FavouriteKind::Photos, "Canon");
    photo("cam/a.b.jpg", QSize(64, 48), Qt::gray);
    // The length is given explicitly so that all 18 bytes, including the leading 0xFF, are kept.
    const QByteArray thm("\xFF\xD8 companion bytes", 18);
    // For "a.b.jpg" the companion is named from the text before its first dot, "a", plus ".THM".
    write("cam/a.THM", thm);
    photo("cam/c.jpg", QSize(64, 48), Qt::gray);
    addPhoto(star, path("cam"), "a.b.jpg");
    addPhoto(star, path("cam"), "c.jpg");
    // Ordering by file puts "a.b.jpg" first and "c.jpg" second.
    QSqlQuery q = RunQuery(mDb, "SELECT file, auxexif FROM Favoritas ORDER BY file");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toByteArray(), thm);
    ASSERT_TRUE(q.next());
    // "c.jpg" has no companion file, so its auxexif stays NULL.
    EXPECT_TRUE(q.value(1).isNull());
}

TEST_F(FavouritesTest, ListingNeedsOnlyTheCatalogueWhenThePhotosDiskIsGone)
{
    const int star = folder(FavouriteKind::Photos, "Disco externo");
    for (const char* name : {"b.jpg", "a.jpg"})
        photo(QStringLiteral("disk/") + name, QSize(320, 240), Qt::yellow);
    addPhoto(star, path("disk"), "b.jpg");
    addPhoto(star, path("disk"), "a.jpg");
    // With the photos' folder removed, the listing can only use what the catalogue stored.
    ASSERT_TRUE(QDir(path("disk")).removeRecursively());

    const QList<PhotoFavourite> list = ListPhotoFavourites(mDb, star);
    ASSERT_EQ(list.size(), 2);
    // The list comes back sorted by file name, not in the order the photos were added.
    EXPECT_EQ(list[0].file, "a.jpg");
    EXPECT_EQ(list[1].file, "b.jpg");
    for (const PhotoFavourite& favourite : list) {
        const QImage thumb = decode(favourite.thumb);
        // 320x240 scaled to 150 wide is 112.5 tall, which rounds to 113.
        EXPECT_EQ(thumb.size(), QSize(150, 113));
        // Yellow has a high red part, so this checks that the stored thumbnail is the photo's own
        // and not the placeholder.
        EXPECT_GT(qRed(thumb.pixel(75, 56)), 200); // still the photo's own yellow
    }
}

TEST_F(FavouritesTest, DeletingAFolderTakesExactlyItsFavouritesWithIt)
{
    const int keep = folder(FavouriteKind::Photos, "Fica");
    const int drop = folder(FavouriteKind::Photos, "Sai");
    const int net = folder(FavouriteKind::Internet, "Sítios");
    photo("p/x.jpg", QSize(32, 32), Qt::white);
    addPhoto(keep, path("p"), "x.jpg");
    addPhoto(drop, path("p"), "x.jpg");
    addPhoto(drop, path("p"), "y.jpg");
    for (int star : {net, drop}) // a stray internet row that shares the photo folder's number
        ASSERT_TRUE(
            Exec(mDb, "INSERT INTO FavoritasNet (stars, Descricao) VALUES (?, 'sítio')", {star}));

    QString error;
    ASSERT_TRUE(DeleteFavouriteFolder(mDb, drop, &error)) << error.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM Favoritas WHERE stars = ?", {drop}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Favoritas WHERE stars = ?", {keep}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PastasFavoritas WHERE StarNumber = ?", {drop}), 0);
    // A photo folder's deletion leaves internet favourites alone, and the reverse.
    EXPECT_EQ(count("SELECT count(*) FROM FavoritasNet"), 2);
    ASSERT_TRUE(DeleteFavouriteFolder(mDb, net, &error));
    EXPECT_EQ(count("SELECT count(*) FROM FavoritasNet WHERE stars = ?", {net}), 0);
    // Only the favourite in the kept folder remains among the photo rows.
    EXPECT_EQ(count("SELECT count(*) FROM Favoritas"), 1);
}

TEST_F(FavouritesTest, AFolderDeletionThatFailsKeepsTheFolderAndItsFavourites)
{
    const int star = folder(FavouriteKind::Photos, "Protegida");
    addPhoto(star, path("p"), "x.jpg");
    // The trigger makes any delete from the folder table abort with the message "recusado", which
    // should come back in the error text.
    ASSERT_TRUE(Exec(mDb,
                     "CREATE TRIGGER refuse BEFORE DELETE ON PastasFavoritas "
                     "BEGIN SELECT RAISE(ABORT, 'recusado'); END",
                     {}));
    QString error;
    EXPECT_FALSE(DeleteFavouriteFolder(mDb, star, &error));
    EXPECT_TRUE(error.contains("recusado")) << error.toStdString();
    // The folder's favourite survives, so its favourites are not removed when the folder deletion
    // fails.
    EXPECT_EQ(count("SELECT count(*) FROM Favoritas WHERE stars = ?", {star}), 1);
    EXPECT_EQ(CountFavouriteFolders(mDb), 1);
}

TEST_F(FavouritesTest, ApagarRemovesOnlyTheChosenRowsOfEachKind)
{
    const int star = folder(FavouriteKind::Photos, "F");
    for (const char* name : {"a.jpg", "o'brien.jpg", "c.jpg"})
        addPhoto(star, path("p"), name);
    QString error;
    // Each entry pairs a folder path with a file; "a.jpg" under "q" matches nothing because it was
    // added under "p", and the quote in "o'brien.jpg" must still match.
    ASSERT_TRUE(DeletePhotoFavourites(
        mDb, star, {{path("p"), "o'brien.jpg"}, {path("p"), "c.jpg"}, {path("q"), "a.jpg"}},
        &error));
    const QList<PhotoFavourite> left = ListPhotoFavourites(mDb, star);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].file, "a.jpg");

    const int net = folder(FavouriteKind::Internet, "N");
    for (const char* d : {"Jornal", "Tempo 'hoje'"})
        ASSERT_TRUE(Exec(mDb,
                         "INSERT INTO FavoritasNet (stars, Descricao, changed) VALUES (?, ?, 1)",
                         {net, QString::fromUtf8(d)}));
    // Both rows were inserted with changed set to 1, so both count.
    EXPECT_EQ(CountChangedInternetFavourites(mDb, net), 2);
    ASSERT_TRUE(DeleteInternetFavourites(mDb, net, {"Tempo 'hoje'"}, &error));
    ASSERT_EQ(ListInternetFavourites(mDb, net).size(), 1);
    EXPECT_EQ(CountChangedInternetFavourites(mDb, net), 1);

    for (const char* f : {"rock/roll.mp3", "it's.mp3", "keep.mp3"})
        ASSERT_TRUE(Exec(mDb, "INSERT INTO FavoritasMusic (stars, path, file) VALUES (3, 'm', ?)",
                         {QString::fromUtf8(f)}));
    // The padded " rock/roll.mp3 " still removes its row, since only "keep.mp3" is left
    // afterwards.
    ASSERT_TRUE(DeleteMusicFavourites(mDb, 3, {" rock/roll.mp3 ", "it's.mp3"}, &error));
    EXPECT_EQ(count("SELECT count(*) FROM FavoritasMusic"), 1);
}

TEST_F(FavouritesTest, ReceivedFilesLoseTheirRowsAndGoToTheTrashUnderTheirDiskName)
{
    // The trash of this test lives beside its files.
    QDir().mkpath(path("data"));
    // Pointing XDG_DATA_HOME here places the desktop trash inside the test's temporary folder.
    qputenv("XDG_DATA_HOME", path("data").toUtf8());
    const QString shared = path("Shared/7");
    write("Shared/7/IMG_1.CR2", "raw");
    write("Shared/7/plain.jpg", "jpeg");
    write("Shared/7/kept.jpg", "jpeg");
    const struct
    {
        const char* file;
        int received;
        const char* extension;
    } rows[] = {{"IMG_1.jpg", 1, ".CR2"}, {"plain.jpg", 1, nullptr}, {"kept.jpg", 0, nullptr}};
    for (const auto& row : rows)
        ASSERT_TRUE(
            Exec(mDb,
                 "INSERT INTO FavoritasPart (user, file, received, extension) "
                 "VALUES (7, ?, ?, ?)",
                 {row.file, row.received, row.extension ? QVariant(row.extension) : QVariant()}));
    // The disk name is the text before the first dot plus the stored extension.
    EXPECT_EQ(ReceivedDiskName("IMG_1.x.jpg", ".CR2"), "IMG_1.CR2");

    ASSERT_TRUE(Exec(
        mDb, "INSERT INTO FavoritasPart (user, file, received) VALUES (8, 'plain.jpg', 1)", {}));
    QStringList notTrashed;
    QString error;
    ASSERT_TRUE(
        DeleteReceivedFiles(mDb, 7, shared, {"IMG_1.jpg", "plain.jpg"}, &notTrashed, &error))
        << error.toStdString();
    EXPECT_TRUE(notTrashed.isEmpty()) << notTrashed.join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(shared + "/IMG_1.CR2"));
    EXPECT_FALSE(QFileInfo::exists(shared + "/plain.jpg"));
    EXPECT_TRUE(QFileInfo::exists(shared + "/kept.jpg"));
    // Only this contact's received rows go: its sent row and another contact's row stay.
    EXPECT_EQ(count("SELECT count(*) FROM FavoritasPart WHERE user = 7 AND received = 0"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FavoritasPart WHERE user = 7 AND received = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM FavoritasPart WHERE user = 8"), 1);
}
