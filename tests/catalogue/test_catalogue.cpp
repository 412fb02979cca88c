/*
 * Exercises the Catalogue layer against a real SQLite file in each test's temporary folder. The
 * checks cover the schema it creates, its constraints, bound values, folder-prefix matching,
 * accent-aware upper and lower, connections per thread, transactions, reopening, refusal of
 * damaged or newer files, the schema update that merges folder spellings, and write-lock order.
 * Most tests start with openCatalogue and then query through mCatalogue.database(). Tests that
 * need a second Catalogue, a worker connection or a raw second writer open the same vevez.db
 * alongside it.
 */
#include "catalogue/catalogue.h"
#include "catalogue/exifcolumns.h"
#include "catalogue/photoindex.h"

#include "support/tempdir.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlRecord>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

using namespace vevez;

namespace {

// Each test gets a fresh temporary folder from TempDirTest. mCatalogue stays closed until
// openCatalogue is called, and the damaged-file and newer-schema tests never call it.
class CatalogueTest : public TempDirTest
{
protected:
    QString dbFile() const { return path(QStringLiteral("vevez.db")); }

    // The error text from open is streamed into the assertion message, so a failed open shows why.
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

// Column lists are compared in order, not as sets, so reordering a table's fields fails here.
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
    // Six fixed columns followed by 42 EXIF columns, from EXIF_ImageDescription first to
    // EXIF_SceneType last.
    ASSERT_EQ(aux.size(), 6 + 42);
    EXPECT_EQ(aux.mid(0, 6), QStringList({"path", "file", "time", "size", "aux", "thumb"}));
    EXPECT_EQ(aux[6], "EXIF_ImageDescription");
    EXPECT_EQ(aux.last(), "EXIF_SceneType");

    // Each named index must appear exactly once in sqlite_master.
    for (const char* index : {"idx_local", "idxStar", "idx_auxthumb_key"}) {
        QSqlQuery q = RunQuery(db,
                               "SELECT count(*) FROM sqlite_master WHERE type='index' "
                               "AND name=?",
                               {QString::fromLatin1(index)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << index;
    }
    QSqlQuery version = RunQuery(db, "PRAGMA user_version");
    ASSERT_TRUE(version.next());
    // A fresh file is stamped with the current schema version, the number NewerSchemaIsRefused
    // goes one past.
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
    // A PastasFavoritas row without NomeFavoritas is refused.
    EXPECT_FALSE(Exec(db, "INSERT INTO PastasFavoritas (local) VALUES (?)", {1}, &error));
    EXPECT_TRUE(Exec(db, "INSERT INTO AuxThumb (path, file) VALUES (?, ?)", {"/f", "a.jpg"}));
    // A second row for the same path and file is refused, while "A.jpg" beside "a.jpg" is
    // accepted, so the uniqueness is case-sensitive.
    EXPECT_FALSE(
        Exec(db, "INSERT INTO AuxThumb (path, file) VALUES (?, ?)", {"/f", "a.jpg"}, &error));
    EXPECT_TRUE(Exec(db, "INSERT INTO AuxThumb (path, file) VALUES (?, ?)", {"/f", "A.jpg"}));
    // Auto-increment numbers are never reused.
    EXPECT_TRUE(Exec(db, "INSERT INTO PastasFavoritas (local, NomeFavoritas) VALUES (1, 'a')", {}));
    EXPECT_TRUE(Exec(db, "DELETE FROM PastasFavoritas", {}));
    EXPECT_TRUE(Exec(db, "INSERT INTO PastasFavoritas (local, NomeFavoritas) VALUES (1, 'b')", {}));
    QSqlQuery q = RunQuery(db, "SELECT StarNumber FROM PastasFavoritas");
    ASSERT_TRUE(q.next());
    // After the delete, the new row still gets 2, not 1, because the counter keeps the highest
    // number ever handed out.
    EXPECT_EQ(q.value(0).toInt(), 2);
}

TEST_F(CatalogueTest, ValuesAreBoundNeverPasted)
{
    openCatalogue();
    const QSqlDatabase db = mCatalogue.database();
    // Holds a single quote, double quotes, a semicolon and a comment marker. It is stored and
    // found again byte for byte only if the values travel as bound parameters.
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
    // Siblings that share the prefix "/home/u/Fotos" are included so a plain prefix match would
    // wrongly pick them up.
    const char* paths[] = {"/home/u/Fotos",   "/home/u/Fotos/2006", "/home/u/Fotos antigas",
                           "/home/u/Fotos_x", "/home/u/Fotos%",     "/home/u/Fot",
                           "/home/u/Fotos0"};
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
    // Only the folder itself and paths under "folder/" match, not "Fotos antigas", "Fotos_x" or
    // "Fotos0".
    EXPECT_EQ(inside("/home/u/Fotos"), QStringList({"/home/u/Fotos", "/home/u/Fotos/2006"}));
    // A trailing separator on the argument gives the same rows as without it.
    EXPECT_EQ(inside("/home/u/Fotos/"), QStringList({"/home/u/Fotos", "/home/u/Fotos/2006"}));
    // A "%" in the folder name is literal, so it matches only itself.
    EXPECT_EQ(inside("/home/u/Fotos%"), QStringList({"/home/u/Fotos%"}));
    // The root folder takes in all seven rows.
    EXPECT_EQ(inside("/").size(), 7);

    // EscapeLike makes "%" and "_" literal.
    QSqlQuery q = RunQuery(db, "SELECT count(*) FROM AuxThumb WHERE path LIKE ? ESCAPE '\\'",
                           {QString(EscapeLike("/home/u/Fotos_") + "%")});
    // With "_" escaped, only "/home/u/Fotos_x" matches. Unescaped, "_" would match any one
    // character, giving five rows: 2006, antigas, _x, % and 0.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// SQLite's built-in upper() folds only ASCII, so these results rest on the catalogue's own text
// functions.
TEST_F(CatalogueTest, UpperKnowsAccentedLetters)
{
    openCatalogue();
    const QSqlDatabase db = mCatalogue.database();
    ASSERT_TRUE(Exec(db, "INSERT INTO PastasPartilhadas (NomePartilha, Morada) VALUES (?, ?)",
                     {"Álvaro", "álvaro@exemplo.pt"}));
    QSqlQuery q = RunQuery(db,
                           "SELECT NomePartilha FROM PastasPartilhadas "
                           "WHERE upper(Morada) = upper(?)",
                           {"ÁLVARO@EXEMPLO.PT"});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Álvaro");
    QSqlQuery u = RunQuery(db, "SELECT upper('ção'), lower('ÇÃO'), upper(NULL)");
    ASSERT_TRUE(u.next());
    EXPECT_EQ(u.value(0).toString(), "ÇÃO");
    EXPECT_EQ(u.value(1).toString(), "ção");
    // NULL in gives NULL out.
    EXPECT_TRUE(u.value(2).isNull());
    // Plain ASCII takes a shorter road to the same answers.
    QSqlQuery a = RunQuery(
        db, "SELECT upper('Canon EOS-5d ~z'), lower('NIKON D70 @A'), upper(''), upper(123)");
    // The ASCII cases must give the same answers as the general path, including an empty string
    // and a number read as text.
    ASSERT_TRUE(a.next());
    EXPECT_EQ(a.value(0).toString(), "CANON EOS-5D ~Z");
    EXPECT_EQ(a.value(1).toString(), "nikon d70 @a");
    EXPECT_EQ(a.value(2).toString(), "");
    EXPECT_EQ(a.value(3).toString(), "123");
}

// A connection opened on a worker for reading finds the same rows through the same text
// functions as the window's own.
TEST_F(CatalogueTest, ReadingConnectionOnAWorkerKnowsAccentedLetters)
{
    // The worker builds its connection from the main connection's name, so the same text functions
    // must be present there too.
    openCatalogue();
    ASSERT_TRUE(Exec(mCatalogue.database(),
                     "INSERT INTO PastasPartilhadas (NomePartilha, Morada) VALUES (?, ?)",
                     {"Álvaro", "álvaro@exemplo.pt"}));
    const QString source = mCatalogue.database().connectionName();
    // result() blocks until the worker returns its name.
    const QString found =
        QtConcurrent::run([source] {
            QString name;
            {
                // The inner block ends the query and the handle before removeDatabase, which needs
                // no live handles on that connection.
                QSqlDatabase own = OpenReadingConnection(source, QStringLiteral("leitura"));
                QSqlQuery q = RunQuery(own, "SELECT NomePartilha FROM "
                                            "PastasPartilhadas WHERE upper(Morada) "
                                            "= 'ÁLVARO@EXEMPLO.PT'");
                if (q.next())
                    name = q.value(0).toString();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("leitura"));
            return name;
        }).result();
    EXPECT_EQ(found, "Álvaro");
}

// database() called on a pool thread must give that thread its own connection, since Qt
// connections do not cross threads. It still sees the row committed by the main thread.
TEST_F(CatalogueTest, EachThreadHasItsOwnConnection)
{
    openCatalogue();
    ASSERT_TRUE(
        Exec(mCatalogue.database(), "INSERT INTO AuxThumb (path, file) VALUES ('/a', 'b')", {}));
    const int seen = QtConcurrent::run([this] {
                         QSqlQuery q =
                             RunQuery(mCatalogue.database(), "SELECT count(*) FROM AuxThumb");
                         const int n = q.next() ? q.value(0).toInt() : -1;
                         // The statement is finished before the thread's connection is closed, so
                         // no open query holds it.
                         q.finish();
                         mCatalogue.closeThreadConnection();
                         return n;
                     }).result();
    EXPECT_EQ(seen, 1);
}

// The first Transaction is destroyed without commit, so its insert is rolled back. group_concat
// then yields only "c".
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
    ASSERT_TRUE(
        Exec(mCatalogue.database(), "INSERT INTO AuxThumb (path, file) VALUES ('/a', 'b')", {}));
    // A second Catalogue opens the file while the first is still open. Nothing needs updating, so
    // no backup file is written.
    Catalogue again;
    QString error;
    ASSERT_TRUE(again.open(dbFile(), &error)) << error.toStdString();
    QSqlQuery q = RunQuery(again.database(), "SELECT count(*) FROM AuxThumb");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_FALSE(QFile::exists(dbFile() + ".v0.bak"));
}

// Three contents are tried: plain text, 4096 zero bytes, and a real catalogue damaged past its
// header. Each must be refused with the file's name and "danificado" in the error, and left byte
// for byte as it was.
TEST_F(CatalogueTest, DamagedOrForeignFilesAreRefusedAndLeftUntouched)
{
    QByteArray damagedDb;
    {
        // A real catalogue with its page 1 header intact but the schema page garbled.
        Catalogue real;
        QString error;
        // The scope closes the real catalogue before its bytes are read.
        ASSERT_TRUE(real.open(path("real.db"), &error));
    }
    damagedDb = read(path("real.db"));
    ASSERT_GT(damagedDb.size(), 200);
    // The first 100 bytes, SQLite's file header, are kept, so the file still looks like a database
    // until its pages are read.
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

// A file whose user_version is one above what this code knows must be refused, not downgraded.
TEST_F(CatalogueTest, NewerSchemaIsRefused)
{
    {
        Catalogue c;
        QString error;
        ASSERT_TRUE(c.open(dbFile(), &error));
        Exec(c.database(),
             QStringLiteral("PRAGMA user_version=%1").arg(Catalogue::schemaVersion() + 1), {});
    }
    Catalogue c;
    QString error;
    EXPECT_FALSE(c.open(dbFile(), &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("versão mais recente")));
}

// Folders once stored as they came ("/fotos/", "/fotos//") are brought to one spelling
// by the schema update; of two rows for one photo the newest stays.
TEST_F(CatalogueTest, UpdateMergesRowsOfOneFolderWrittenInOtherSpellings)
{
    // The file is filled at schema version 3 with rows in the spellings the update must merge.
    openCatalogue();
    {
        const QSqlDatabase db = mCatalogue.database();
        struct Row
        {
            const char* path;
            const char* file;
            const char* time;
            const char* thumb;
        };
        // For a.jpg the 2021 row under "/fotos" is newer, and for b.jpg the 2022 row under
        // "/fotos//" is. "/fotos/./2006/" should become "/fotos/2006", and "/" stays as it is.
        for (const Row& r : {Row{"/fotos/", "a.jpg", "2020-01-01T00:00:00.000", "a velha"},
                             Row{"/fotos", "a.jpg", "2021-06-01T00:00:00.000", "a nova"},
                             Row{"/fotos//", "b.jpg", "2022-01-01T00:00:00.000", "b nova"},
                             Row{"/fotos", "b.jpg", "2019-01-01T00:00:00.000", "b velha"},
                             Row{"/fotos/./2006/", "c.jpg", "2020-01-01T00:00:00.000", "c"},
                             Row{"/", "d.jpg", "2020-01-01T00:00:00.000", "d"}}) {
            ASSERT_TRUE(Exec(db,
                             "INSERT INTO AuxThumb (path, file, time, thumb) "
                             "VALUES (?, ?, ?, ?)",
                             {r.path, r.file, r.time, QByteArray(r.thumb)}));
        }
        // After merging, the two star-1 rows for the same file become one, and the star-2 row
        // stays.
        for (const auto& [star, folder] :
             {std::pair{1, "/fotos/"}, std::pair{1, "/fotos"}, std::pair{2, "/fotos/"}})
            ASSERT_TRUE(Exec(db, "INSERT INTO Favoritas (stars, path, file) VALUES (?, ?, 'a.jpg')",
                             {star, folder}));
        ASSERT_TRUE(Exec(db,
                         "INSERT INTO FavoritasMusic (stars, path, file) "
                         "VALUES (1, '/musica/', 'x.mp3')",
                         {}));
        ASSERT_TRUE(Exec(db,
                         "INSERT INTO FavoritasPart (user, file, received, localpath) "
                         "VALUES (3, 'y.jpg', 1, '/casa/Shared/3/')",
                         {}));
        // Setting version 3 makes the next open run the update and write the ".v3.bak" backup.
        ASSERT_TRUE(Exec(db, "PRAGMA user_version = 3", {}));
    }
    // This thread's connection is released before the file is opened again by another Catalogue.
    mCatalogue.closeThreadConnection();

    Catalogue updated;
    QString error;
    ASSERT_TRUE(updated.open(dbFile(), &error)) << error.toStdString();
    const QSqlDatabase db = updated.database();
    // Each row becomes its values joined by "|", so whole tables can be compared as string lists.
    auto all = [&](const char* sql) {
        QStringList rows;
        QSqlQuery q = RunQuery(db, QString::fromLatin1(sql));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(u'|');
        }
        return rows;
    };
    EXPECT_EQ(all("SELECT path, file, thumb FROM AuxThumb ORDER BY path, file"),
              (QStringList{"/|d.jpg|d", "/fotos|a.jpg|a nova", "/fotos|b.jpg|b nova",
                           "/fotos/2006|c.jpg|c"}));
    EXPECT_EQ(all("SELECT stars, path FROM Favoritas ORDER BY stars"),
              (QStringList{"1|/fotos", "2|/fotos"}));
    EXPECT_EQ(all("SELECT path FROM FavoritasMusic"), QStringList{"/musica"});
    EXPECT_EQ(all("SELECT localpath FROM FavoritasPart"), QStringList{"/casa/Shared/3"});
    EXPECT_TRUE(QFile::exists(dbFile() + ".v3.bak"));
}

// A write transaction that looks before it writes (the listing's writer asks whether a
// row is there, then adds it) keeps its right to write when another connection wants to
// commit meanwhile: the other one waits for it, instead of this one failing as "locked".
TEST_F(CatalogueTest, AWriteTransactionIsNotOvertakenWhileItReads)
{
    openCatalogue();
    QSqlDatabase other =
        QSqlDatabase::cloneDatabase(mCatalogue.database(), QStringLiteral("other-writer"));
    // A 100 ms busy timeout makes the other writer give up quickly instead of stalling the test.
    other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
    ASSERT_TRUE(other.open());
    {
        Transaction transaction(mCatalogue.database());
        // The transaction only reads here, before any write.
        EXPECT_FALSE(
            IndexRowExists(mCatalogue.database(), QStringLiteral("/f"), QStringLiteral("a.jpg")));
        // The other connection's write waits for the transaction, and gives up.
        QSqlQuery elsewhere(other);
        // This insert failing shows the transaction already holds the write lock, though it has
        // written nothing yet.
        EXPECT_FALSE(elsewhere.exec(
            QStringLiteral("INSERT INTO AuxThumb(path, file) VALUES('/f', 'b.jpg')")));
        QSqlQuery here(mCatalogue.database());
        EXPECT_TRUE(
            here.exec(QStringLiteral("INSERT INTO AuxThumb(path, file) VALUES('/f', 'a.jpg')")))
            << here.lastError().text().toStdString();
        EXPECT_TRUE(transaction.commit());
    }
    EXPECT_TRUE(
        IndexRowExists(mCatalogue.database(), QStringLiteral("/f"), QStringLiteral("a.jpg")));
    // Close, then drop the last handle, then remove the connection, in that order, so
    // removeDatabase finds it unused.
    other.close();
    other = {};
    QSqlDatabase::removeDatabase(QStringLiteral("other-writer"));
}
