#include "catalogue/catalogue.h"
#include "catalogue/exifcolumns.h"

#include "support/tempdir.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlRecord>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

using namespace vevez;

namespace {

class CatalogueTest : public TempDirTest
{
protected:
    QString dbFile() const { return path(QStringLiteral("vevez.db")); }

    void openCatalogue()
    {
        QString error;
        ASSERT_TRUE(mCatalogue.open(dbFile(), &error)) << error.toStdString();
    }

    QStringList columns(const QString& table)
    {
        QStringList names;
        QSqlQuery q = RunQuery(mCatalogue.database(),
                               QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    Catalogue mCatalogue;
};

} // namespace

TEST_F(CatalogueTest, CreatesTheEightTablesWithTheirFieldsAndIndexes)
{
    openCatalogue();
    const QSqlDatabase db = mCatalogue.database();
    EXPECT_EQ(columns("PastasFavoritas"), QStringList({"StarNumber", "local", "NomeFavoritas"}));
    EXPECT_EQ(columns("Favoritas"), QStringList({"stars", "path", "file", "thumb", "auxexif"}));
    EXPECT_EQ(columns("FavoritasNet"), QStringList({"stars", "Descricao", "url", "thumb",
                                                    "lastsize", "actualsize", "changed"}));
    EXPECT_EQ(columns("PastasFavoritasMusic"), QStringList({"StarNumber", "NomeFavoritas"}));
    EXPECT_EQ(columns("FavoritasMusic"), QStringList({"stars", "path", "file", "size"}));
    EXPECT_EQ(columns("PastasPartilhadas").size(), 14);
    EXPECT_EQ(columns("FavoritasPart").size(), 10);

    const QStringList aux = columns("AuxThumb");
    ASSERT_EQ(aux.size(), 6 + 42);
    EXPECT_EQ(aux.mid(0, 6), QStringList({"path", "file", "time", "size", "aux", "thumb"}));
    EXPECT_EQ(aux[6], "EXIF_ImageDescription");
    EXPECT_EQ(aux.last(), "EXIF_SceneType");

    for (const char* index : {"idx_local", "idxStar", "idx_auxthumb_key"}) {
        QSqlQuery q = RunQuery(db, "SELECT count(*) FROM sqlite_master WHERE type='index' "
                                   "AND name=?", {QString::fromLatin1(index)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << index;
    }
    QSqlQuery version = RunQuery(db, "PRAGMA user_version");
    ASSERT_TRUE(version.next());
    EXPECT_EQ(version.value(0).toInt(), Catalogue::schemaVersion());
    QSqlQuery journal = RunQuery(db, "PRAGMA journal_mode");
    ASSERT_TRUE(journal.next());
    EXPECT_EQ(journal.value(0).toString(), "wal");
}

TEST_F(CatalogueTest, RequiredFieldsAndOneIndexRowPerPhoto)
{
    openCatalogue();
    const QSqlDatabase db = mCatalogue.database();
    QString error;
    EXPECT_FALSE(Exec(db, "INSERT INTO PastasFavoritas (local) VALUES (?)", {1}, &error));
    EXPECT_TRUE(Exec(db, "INSERT INTO AuxThumb (path, file) VALUES (?, ?)", {"/f", "a.jpg"}));
    EXPECT_FALSE(Exec(db, "INSERT INTO AuxThumb (path, file) VALUES (?, ?)", {"/f", "a.jpg"},
                      &error));
    EXPECT_TRUE(Exec(db, "INSERT INTO AuxThumb (path, file) VALUES (?, ?)", {"/f", "A.jpg"}));
    // Auto-increment numbers are never reused.
    EXPECT_TRUE(Exec(db, "INSERT INTO PastasFavoritas (local, NomeFavoritas) VALUES (1, 'a')", {}));
    EXPECT_TRUE(Exec(db, "DELETE FROM PastasFavoritas", {}));
    EXPECT_TRUE(Exec(db, "INSERT INTO PastasFavoritas (local, NomeFavoritas) VALUES (1, 'b')", {}));
    QSqlQuery q = RunQuery(db, "SELECT StarNumber FROM PastasFavoritas");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

TEST_F(CatalogueTest, ValuesAreBoundNeverPasted)
{
    openCatalogue();
    const QSqlDatabase db = mCatalogue.database();
    const QString nasty = QStringLiteral("it's \"x\"; DROP TABLE AuxThumb; --");
    ASSERT_TRUE(Exec(db, "INSERT INTO AuxThumb (path, file) VALUES (?, ?)", {"/f", nasty}));
    QSqlQuery q = RunQuery(db, "SELECT file FROM AuxThumb WHERE file = ?", {nasty});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), nasty);
}

TEST_F(CatalogueTest, InsideFolderKeepsOnlyTheFolderAndItsSubfolders)
{
    openCatalogue();
    const QSqlDatabase db = mCatalogue.database();
    const char* paths[] = {"/home/u/Fotos", "/home/u/Fotos/2006", "/home/u/Fotos antigas",
                           "/home/u/Fotos_x", "/home/u/Fotos%", "/home/u/Fot", "/home/u/Fotos0"};
    for (const char* p : paths)
        ASSERT_TRUE(Exec(db, "INSERT INTO AuxThumb (path, file) VALUES (?, 'a.jpg')", {p}));

    auto inside = [&](const QString& folder) {
        QSqlQuery q(db);
        q.prepare("SELECT path FROM AuxThumb WHERE " + InsideFolderCondition("path") +
                  " ORDER BY path");
        for (const QVariant& v : InsideFolderValues(folder))
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        return found;
    };
    EXPECT_EQ(inside("/home/u/Fotos"), QStringList({"/home/u/Fotos", "/home/u/Fotos/2006"}));
    EXPECT_EQ(inside("/home/u/Fotos/"), QStringList({"/home/u/Fotos", "/home/u/Fotos/2006"}));
    EXPECT_EQ(inside("/home/u/Fotos%"), QStringList({"/home/u/Fotos%"}));
    EXPECT_EQ(inside("/").size(), 7);

    // EscapeLike makes "%" and "_" literal.
    QSqlQuery q = RunQuery(db, "SELECT count(*) FROM AuxThumb WHERE path LIKE ? ESCAPE '\\'",
                           {QString(EscapeLike("/home/u/Fotos_") + "%")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_F(CatalogueTest, UpperKnowsAccentedLetters)
{
    openCatalogue();
    const QSqlDatabase db = mCatalogue.database();
    ASSERT_TRUE(Exec(db, "INSERT INTO PastasPartilhadas (NomePartilha, Morada) VALUES (?, ?)",
                     {"Álvaro", "álvaro@exemplo.pt"}));
    QSqlQuery q = RunQuery(db, "SELECT NomePartilha FROM PastasPartilhadas "
                               "WHERE upper(Morada) = upper(?)", {"ÁLVARO@EXEMPLO.PT"});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Álvaro");
    QSqlQuery u = RunQuery(db, "SELECT upper('ção'), lower('ÇÃO'), upper(NULL)");
    ASSERT_TRUE(u.next());
    EXPECT_EQ(u.value(0).toString(), "ÇÃO");
    EXPECT_EQ(u.value(1).toString(), "ção");
    EXPECT_TRUE(u.value(2).isNull());
}

TEST_F(CatalogueTest, EachThreadHasItsOwnConnection)
{
    openCatalogue();
    ASSERT_TRUE(Exec(mCatalogue.database(), "INSERT INTO AuxThumb (path, file) VALUES ('/a', 'b')",
                     {}));
    const int seen = QtConcurrent::run([this] {
                         QSqlQuery q = RunQuery(mCatalogue.database(),
                                                "SELECT count(*) FROM AuxThumb");
                         const int n = q.next() ? q.value(0).toInt() : -1;
                         q.finish();
                         mCatalogue.closeThreadConnection();
                         return n;
                     }).result();
    EXPECT_EQ(seen, 1);
}

TEST_F(CatalogueTest, TransactionRollsBackUnlessCommitted)
{
    openCatalogue();
    const QSqlDatabase db = mCatalogue.database();
    {
        Transaction t(db);
        Exec(db, "INSERT INTO AuxThumb (path, file) VALUES ('/a', 'b')", {});
    }
    {
        Transaction t(db);
        Exec(db, "INSERT INTO AuxThumb (path, file) VALUES ('/a', 'c')", {});
        EXPECT_TRUE(t.commit());
    }
    QSqlQuery q = RunQuery(db, "SELECT group_concat(file) FROM AuxThumb");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "c");
}

TEST_F(CatalogueTest, ReopeningKeepsRowsAndSchema)
{
    openCatalogue();
    ASSERT_TRUE(Exec(mCatalogue.database(), "INSERT INTO AuxThumb (path, file) VALUES ('/a', 'b')",
                     {}));
    Catalogue again;
    QString error;
    ASSERT_TRUE(again.open(dbFile(), &error)) << error.toStdString();
    QSqlQuery q = RunQuery(again.database(), "SELECT count(*) FROM AuxThumb");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_FALSE(QFile::exists(dbFile() + ".v0.bak"));
}

TEST_F(CatalogueTest, DamagedOrForeignFilesAreRefusedAndLeftUntouched)
{
    QByteArray damagedDb;
    {
        // A real catalogue with its page 1 header intact but the schema page garbled.
        Catalogue real;
        QString error;
        ASSERT_TRUE(real.open(path("real.db"), &error));
    }
    damagedDb = read(path("real.db"));
    ASSERT_GT(damagedDb.size(), 200);
    for (int i = 100; i < damagedDb.size(); ++i)
        damagedDb[i] = char(0xA5);

    const QByteArray contents[] = {
        QByteArray("this is not a database at all, just some text\n"),
        QByteArray(4096, '\0'),
        damagedDb,
    };
    for (const QByteArray& bytes : contents) {
        const QString file = write("bad.db", bytes);
        Catalogue catalogue;
        QString error;
        EXPECT_FALSE(catalogue.open(file, &error));
        EXPECT_TRUE(error.contains("bad.db")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8("danificado"))) << error.toStdString();
        EXPECT_EQ(read(file), bytes);
        EXPECT_FALSE(catalogue.isOpen());
    }
}

TEST_F(CatalogueTest, NewerSchemaIsRefused)
{
    {
        Catalogue c;
        QString error;
        ASSERT_TRUE(c.open(dbFile(), &error));
        Exec(c.database(), QStringLiteral("PRAGMA user_version=%1").arg(Catalogue::schemaVersion() + 1), {});
    }
    Catalogue c;
    QString error;
    EXPECT_FALSE(c.open(dbFile(), &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("versão mais recente")));
}
