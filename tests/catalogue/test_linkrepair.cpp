// Favourite link repair: which copy of a name is the first match, and what the repair
// writes to the catalogue.

#include "catalogue/catalogue.h"
#include "catalogue/linkrepair.h"
#include "support/tempdir.h"

#include <QSqlQuery>

using namespace vevez;

namespace {

class LinkRepairTest : public TempDirTest
{
protected:
    // Each test opens its own catalogue database at path("vevez.db"), so favourite rows never
    // carry over between tests; if opening fails, the error text is printed and the test stops.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(mCatalogue.open(path(QStringLiteral("vevez.db")), &error))
            << error.toStdString();
    }
    QSqlDatabase db() { return mCatalogue.database(); }
    // The table name is spliced into the SQL text with arg(), while the three values are bound as
    // parameters. The ASSERT_TRUE inside this helper returns only from the helper, not from the
    // calling test.
    void favourite(const QString& table, int star, const QString& folder, const QString& file)
    {
        ASSERT_TRUE(Exec(
            db(), QStringLiteral("INSERT INTO %1 (stars, path, file) VALUES (?, ?, ?)").arg(table),
            {star, folder, file}));
    }
    // Each row becomes "stars|path|file". Ordering by rowid keeps the rows in the order they were
    // inserted, so a test can compare against an ordered list.
    QStringList rows(const QString& table)
    {
        QStringList out;
        QSqlQuery q = RunQuery(
            db(), QStringLiteral("SELECT stars, path, file FROM %1 ORDER BY rowid").arg(table));
        while (q.next())
            out << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' +
                       q.value(2).toString();
        return out;
    }
    Catalogue mCatalogue;
};

// The cases cover these rules. For a.jpg, r/a is walked before r/b. For b.jpg, r's own files come
// before any subfolder. For c.jpg, r/a is walked whole, down to r/a/z, before r/b. For d.jpg, the
// dot-folder .cache is never entered. For E.jpg, r/e.jpg does not match, so names match with case.
TEST_F(LinkRepairTest, FirstMatchFollowsTheWalkOrder)
{
    // The files of a folder before its subfolders; subfolders by name, each whole.
    const struct
    {
        const char* name;
        QStringList files;
        const char* expected;
    } cases[] = {
        {"a.jpg", {"r/b/a.jpg", "r/a/a.jpg"}, "r/a/a.jpg"},
        {"b.jpg", {"r/a/b.jpg", "r/b.jpg"}, "r/b.jpg"},
        {"c.jpg", {"r/b/c.jpg", "r/a/z/c.jpg"}, "r/a/z/c.jpg"},
        {"d.jpg", {"r/.cache/d.jpg", "r/zz/d.jpg"}, "r/zz/d.jpg"},
        {"E.jpg", {"r/e.jpg", "r/q/E.jpg"}, "r/q/E.jpg"},
    };
    QSet<QString> names;
    for (const auto& c : cases) {
        names.insert(QLatin1String(c.name));
        for (const QString& file : c.files)
            write(file, "x");
    }
    // "nowhere.jpg" is looked for but never written, so it must be missing from the result rather
    // than mapped to an empty path.
    names.insert(QStringLiteral("nowhere.jpg"));
    // The callback collects every folder the walk enters. This lets the test check that the root
    // comes first and that .cache never appears.
    QStringList entered;
    const QHash<QString, QString> found =
        FindFirstMatches(path(QStringLiteral("r")), names, [&](const QString& f) { entered << f; });
    for (const auto& c : cases)
        EXPECT_EQ(found.value(QLatin1String(c.name)), path(QLatin1String(c.expected))) << c.name;
    EXPECT_FALSE(found.contains(QStringLiteral("nowhere.jpg")));
    EXPECT_EQ(entered.first(), path(QStringLiteral("r")));
    EXPECT_FALSE(entered.contains(path(QStringLiteral("r/.cache"))));

    // A cancelled walk finds nothing more.
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(FindFirstMatches(path(QStringLiteral("r")), names, {}, &cancel).isEmpty());
}

TEST_F(LinkRepairTest, RepairMovesEveryRowOfTheFileAndRemovesOnlyWhenAsked)
{
    // The "old" folder is never created, so every row that points at it counts as missing.
    const QString gone = path(QStringLiteral("old"));
    write(QStringLiteral("here/present.jpg"), "x");
    // The apostrophe and percent sign in this name check that such characters survive the SQL and
    // the arg() formatting used in the expected rows.
    write(QStringLiteral("new/it's 100%.jpg"), "x");
    write(QStringLiteral("new/song.mp3"), "x");
    // The same photo in two favourite folders, one present, one nowhere to be found.
    favourite(QStringLiteral("Favoritas"), 1, gone, QStringLiteral("it's 100%.jpg"));
    favourite(QStringLiteral("Favoritas"), 2, gone, QStringLiteral("it's 100%.jpg"));
    favourite(QStringLiteral("Favoritas"), 1, path(QStringLiteral("here")),
              QStringLiteral("present.jpg"));
    favourite(QStringLiteral("Favoritas"), 1, gone, QStringLiteral("lost.jpg"));
    favourite(QStringLiteral("FavoritasMusic"), 1, gone, QStringLiteral("song.mp3"));

    // Three Photos rows are missing: the two copies of "it's 100%.jpg" and lost.jpg. present.jpg
    // exists, and song.mp3 lives in FavoritasMusic, which this pass does not read.
    const QList<MissingLink> missing = FindMissingLinks(db(), RepairPass::Photos);
    ASSERT_EQ(missing.size(), 3);
    // Searching from the test folder finds "it's 100%.jpg" under new/. lost.jpg is found nowhere,
    // so it has no entry in the hash.
    const QHash<QString, QString> found = FindFirstMatches(
        mDir.path(), {QStringLiteral("it's 100%.jpg"), QStringLiteral("lost.jpg")}, {});
    RepairResult result;
    // false keeps the rows that were not found. found counts 2 because both rows of the one file
    // are moved; it counts rows, not distinct names.
    ASSERT_TRUE(ApplyLinkRepair(db(), RepairPass::Photos, missing, found, false, &result));
    EXPECT_EQ(result.found, 2);
    EXPECT_EQ(result.removed, 0);
    const QString now = path(QStringLiteral("new"));
    // lost.jpg keeps its old path, and the row order shows that the repair did not reorder the
    // table.
    EXPECT_EQ(rows(QStringLiteral("Favoritas")),
              (QStringList{QStringLiteral("1|%1|it's 100%.jpg").arg(now),
                           QStringLiteral("2|%1|it's 100%.jpg").arg(now),
                           QStringLiteral("1|%1|present.jpg").arg(path(QStringLiteral("here"))),
                           QStringLiteral("1|%1|lost.jpg").arg(gone)}));
    // Music favourites are a pass of their own.
    EXPECT_EQ(rows(QStringLiteral("FavoritasMusic")),
              QStringList{QStringLiteral("1|%1|song.mp3").arg(gone)});

    // The missing rows are looked up again, so only lost.jpg remains. With an empty match list and
    // removal asked for, that one row is deleted, leaving 3.
    ASSERT_TRUE(ApplyLinkRepair(db(), RepairPass::Photos,
                                FindMissingLinks(db(), RepairPass::Photos), {}, true, &result));
    EXPECT_EQ(result.removed, 1);
    EXPECT_EQ(rows(QStringLiteral("Favoritas")).size(), 3);
}

} // namespace
