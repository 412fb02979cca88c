// Catalogue paths following renames, moves and deletes: the rows inside a folder and
// never a sibling with a longer name, awkward names, several renames in one tick, and
// a batch of file changes.

#include "catalogue/catalogue.h"
#include "catalogue/pathfollow.h"
#include "support/tempdir.h"

#include <QSqlQuery>

using namespace vevez;

namespace {

class PathFollowTest : public TempDirTest
{
protected:
    // ASSERT_TRUE stops the test here if the catalogue cannot be opened, so no helper ever runs
    // against a closed database; the open's error text is printed with the failure.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("vevez.db")), &error))
            << error.toStdString();
    }
    QSqlDatabase db() { return mCatalogue.database(); }

    // The mark goes into EXIF_Make so a test can tell apart two rows with the same folder and
    // file, as IndexRowsAtTheDestinationGiveWay does with "moved" and "stale".
    void index(const QString& folder, const QString& file, const QString& mark = {})
    {
        ASSERT_TRUE(Exec(db(),
                         QStringLiteral("INSERT INTO AuxThumb (path, file, EXIF_Make) "
                                        "VALUES (?, ?, ?)"),
                         {folder, file, mark}));
    }
    // The table name is spliced in with arg() because a bound placeholder cannot name a table; the
    // tests pass only Favoritas or FavoritasMusic here.
    void favourite(const QString& table, int star, const QString& folder, const QString& file)
    {
        ASSERT_TRUE(Exec(
            db(), QStringLiteral("INSERT INTO %1 (stars, path, file) VALUES (?, ?, ?)").arg(table),
            {star, folder, file}));
    }
    // "folder|file" of every row, sorted.
    QStringList rows(const QString& table)
    {
        QStringList out;
        QSqlQuery q = RunQuery(db(), QStringLiteral("SELECT path, file FROM %1").arg(table));
        while (q.next())
            out << q.value(0).toString() + u'|' + q.value(1).toString();
        // The SELECT has no ORDER BY, so sorting makes the comparison independent of the order in
        // which the rows come back.
        out.sort();
        return out;
    }

    Catalogue mCatalogue;
};

TEST_F(PathFollowTest, FolderRenameTakesTheFolderAndBelowNeverASibling)
{
    // Names with the characters LIKE and quoting would trip over.
    const QString odd = QStringLiteral("/f/It's 100%_a\"b\nc");
    // Both favourite tables get the same five rows, so a rename can be checked in each one, and a
    // flag that limits it to one table shows up as a difference between them.
    for (const QString& table : {QStringLiteral("Favoritas"), QStringLiteral("FavoritasMusic")}) {
        favourite(table, 1, QStringLiteral("/f/Fotos"), QStringLiteral("a.jpg"));
        favourite(table, 2, QStringLiteral("/f/Fotos/2006"), QStringLiteral("b.jpg"));
        // "/f/Fotos2" and "/f/Fotos antigas" begin with the text "/f/Fotos" but are siblings; the
        // expected rows keep them at their old paths.
        favourite(table, 1, QStringLiteral("/f/Fotos2"), QStringLiteral("c.jpg"));
        favourite(table, 1, QStringLiteral("/f/Fotos antigas"), QStringLiteral("d.jpg"));
        favourite(table, 1, odd + QStringLiteral("/sub"), QStringLiteral("e.jpg"));
    }
    index(QStringLiteral("/f/Fotos"), QStringLiteral("a.jpg"));
    // An index row two levels below the renamed folder, with a non-ASCII last segment, is expected
    // at "/f/Álbum/2006/ç" afterwards.
    index(QStringLiteral("/f/Fotos/2006/ç"), QStringLiteral("b.jpg"));
    index(QStringLiteral("/f/Fotos2"), QStringLiteral("c.jpg"));
    // A sibling whose name ends in "_", LIKE's one-character wildcard; it must keep its path.
    index(QStringLiteral("/f/Fotos_"), QStringLiteral("c.jpg"));

    // Called without a flags argument, the rename changes Favoritas, FavoritasMusic and AuxThumb
    // alike, as the three expectations below show.
    ASSERT_TRUE(
        RenameFolderInCatalogue(db(), QStringLiteral("/f/Fotos"), QStringLiteral("/f/Álbum")));
    const QStringList favourites{
        QStringLiteral("/f/Fotos antigas|d.jpg"), QStringLiteral("/f/Fotos2|c.jpg"),
        odd + QStringLiteral("/sub|e.jpg"), QStringLiteral("/f/Álbum/2006|b.jpg"),
        QStringLiteral("/f/Álbum|a.jpg")};
    // rows() returns sorted lines, so the expected list is sorted the same way before comparing.
    QStringList sorted = favourites;
    sorted.sort();
    EXPECT_EQ(rows(QStringLiteral("Favoritas")), sorted);
    EXPECT_EQ(rows(QStringLiteral("FavoritasMusic")), sorted);
    EXPECT_EQ(
        rows(QStringLiteral("AuxThumb")),
        (QStringList{QStringLiteral("/f/Fotos2|c.jpg"), QStringLiteral("/f/Fotos_|c.jpg"),
                     QStringLiteral("/f/Álbum/2006/ç|b.jpg"), QStringLiteral("/f/Álbum|a.jpg")}));

    // The awkward folder itself renamed; only its tree moves.
    ASSERT_TRUE(RenameFolderInCatalogue(db(), odd, QStringLiteral("/f/x"), FollowFavourites));
    EXPECT_TRUE(rows(QStringLiteral("Favoritas")).contains(QStringLiteral("/f/x/sub|e.jpg")));
    EXPECT_TRUE(
        rows(QStringLiteral("FavoritasMusic")).contains(odd + QStringLiteral("/sub|e.jpg")));

    // Deleting a folder's rows: its tree, and again no sibling.
    ASSERT_TRUE(DeleteFolderFromCatalogue(db(), QStringLiteral("/f/Álbum"), FollowIndex));
    EXPECT_EQ(rows(QStringLiteral("AuxThumb")),
              (QStringList{QStringLiteral("/f/Fotos2|c.jpg"), QStringLiteral("/f/Fotos_|c.jpg")}));
    EXPECT_EQ(rows(QStringLiteral("Favoritas")).size(), 5);
}

// Renaming "/f/A" onto "/f/B", which already has an index row for x.jpg, leaves a single row: the
// moved one, at the new path and with the mark "moved".
TEST_F(PathFollowTest, IndexRowsAtTheDestinationGiveWay)
{
    index(QStringLiteral("/f/A"), QStringLiteral("x.jpg"), QStringLiteral("moved"));
    index(QStringLiteral("/f/B"), QStringLiteral("x.jpg"), QStringLiteral("stale"));
    ASSERT_TRUE(RenameFolderInCatalogue(db(), QStringLiteral("/f/A"), QStringLiteral("/f/B")));
    QSqlQuery q = RunQuery(db(), QStringLiteral("SELECT path, EXIF_Make FROM AuxThumb"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("/f/B"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("moved"));
    EXPECT_FALSE(q.next());
}

// follow() maps a path through every queued rename in the order added ("/f/A/s/t" to "/f/A2/s/t"
// to "/f/A3/s/t"); apply() writes them all to the database and leaves the queue empty.
TEST_F(PathFollowTest, RenamesOfOneTickAreAllAppliedInOrder)
{
    favourite(QStringLiteral("Favoritas"), 1, QStringLiteral("/f/A/s"), QStringLiteral("a.jpg"));
    favourite(QStringLiteral("Favoritas"), 1, QStringLiteral("/f/B"), QStringLiteral("b.jpg"));
    FolderRenameQueue queue;
    queue.add(QStringLiteral("/f/A"), QStringLiteral("/f/A2")); // one folder twice
    queue.add(QStringLiteral("/f/A2"), QStringLiteral("/f/A3"));
    queue.add(QStringLiteral("/f/B"), QStringLiteral("/f/C")); // and another one
    EXPECT_EQ(queue.follow(QStringLiteral("/f/A/s/t")), QStringLiteral("/f/A3/s/t"));
    ASSERT_TRUE(queue.apply(db()));
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("Favoritas")),
              (QStringList{QStringLiteral("/f/A3/s|a.jpg"), QStringLiteral("/f/C|b.jpg")}));
}

// Each change pairs an old full path with a new one, and an empty new path means deletion; the two
// a.jpg favourites follow both steps to "/f/B/b.jpg", the gone.jpg favourite is removed, and the
// unknown path does not make the batch fail.
TEST_F(PathFollowTest, FileChangesOfABatch)
{
    for (int star : {1, 2}) // the same photo in two favourite folders
        favourite(QStringLiteral("Favoritas"), star, QStringLiteral("/f/A"),
                  QStringLiteral("a.jpg"));
    favourite(QStringLiteral("Favoritas"), 1, QStringLiteral("/f/A"), QStringLiteral("gone.jpg"));
    favourite(QStringLiteral("FavoritasMusic"), 1, QStringLiteral("/f/A"), QStringLiteral("s.mp3"));
    index(QStringLiteral("/f/A"), QStringLiteral("a.jpg"));
    index(QStringLiteral("/f/A"), QStringLiteral("gone.jpg"));
    const QList<ItemChange> changes{
        {QStringLiteral("/f/A/a.jpg"), QStringLiteral("/f/A/b.jpg")},    // renamed
        {QStringLiteral("/f/A/b.jpg"), QStringLiteral("/f/B/b.jpg")},    // then moved
        {QStringLiteral("/f/A/gone.jpg"), QString()},                    // deleted
        {QStringLiteral("/f/A/s.mp3"), QStringLiteral("/f/A/it's.mp3")}, // music
        {QStringLiteral("/f/Z/none.jpg"), QString()},                    // not in the catalogue
    };
    ASSERT_TRUE(ApplyItemChangesToCatalogue(db(), changes));
    EXPECT_EQ(rows(QStringLiteral("Favoritas")),
              (QStringList{QStringLiteral("/f/B|b.jpg"), QStringLiteral("/f/B|b.jpg")}));
    EXPECT_EQ(rows(QStringLiteral("FavoritasMusic")), QStringList{QStringLiteral("/f/A|it's.mp3")});
    // The renamed photo keeps its index row; the deleted one's row stays too.
    EXPECT_EQ(rows(QStringLiteral("AuxThumb")),
              (QStringList{QStringLiteral("/f/A|gone.jpg"), QStringLiteral("/f/B|b.jpg")}));
}

} // namespace
