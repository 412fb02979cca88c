// Files that are not sound Vevez catalogues: another program's database, a damaged
// catalogue (at start and while open), a full disk. None of them may be written into.

#include "catalogue/catalogue.h"
#include "catalogue/cataloguehealth.h"
#include "catalogue_files.h"

#include "support/tempdir.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

using namespace vevez;

namespace {

class CatalogueSafetyTest : public TempDirTest
{
protected:
    QString dbFile() const { return path(QStringLiteral("vevez.db")); }
};

bool WaitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(20000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

TEST_F(CatalogueSafetyTest, DatabasesOfOtherProgramsAreRefusedByteIdentical)
{
    struct Case
    {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a table called AuxThumb of its own",
         [](const QString& f) {
             RawExec(f, "CREATE TABLE AuxThumb (x TEXT); INSERT INTO AuxThumb VALUES ('y');");
         }},
        {"another program's tables and version",
         [](const QString& f) {
             RawExec(f, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                        "INSERT INTO notes (body) VALUES ('lista de compras');"
                        "PRAGMA user_version = 7;");
         }},
        {"our tables under another program's mark",
         [](const QString& f) {
             MakeCatalogue(f, 10);
             RawExec(f, "PRAGMA journal_mode = DELETE; PRAGMA application_id = 1234567;");
         }},
        {"our tables without a version",
         [](const QString& f) {
             MakeCatalogue(f, 10);
             RawExec(f, "PRAGMA journal_mode = DELETE; PRAGMA application_id = 0;"
                        "PRAGMA user_version = 0;");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("outro%1.db").arg(n++));
        c.make(file);
        const QByteArray before = read(file);
        ASSERT_FALSE(before.isEmpty());

        Catalogue catalogue;
        QString error;
        EXPECT_FALSE(catalogue.open(file, &error));
        EXPECT_EQ(catalogue.openFailure(), OpenFailure::Foreign);
        EXPECT_TRUE(error.contains(QStringLiteral("outro programa"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("não foi alterado"))) << error.toStdString();
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        EXPECT_EQ(read(file), before);
        EXPECT_FALSE(QFile::exists(file + "-wal"));
        EXPECT_EQ(RawValue(file, "PRAGMA journal_mode"), QStringLiteral("delete"));
    }
}

TEST_F(CatalogueSafetyTest, CataloguesCarryTheMarkAndEarlierOnesGetItWithTheirUpdate)
{
    MakeCatalogue(dbFile(), 10);
    EXPECT_EQ(RawValue(dbFile(), "PRAGMA application_id").toInt(), kCatalogueApplicationId);

    // A catalogue of an earlier Vevez: its tables and version, no mark yet.
    ASSERT_TRUE(RawExec(dbFile(), "PRAGMA application_id = 0; PRAGMA user_version = 3;"));
    Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.open(dbFile(), &error)) << error.toStdString();
    EXPECT_EQ(RawValue(dbFile(), "PRAGMA application_id").toInt(), kCatalogueApplicationId);
    EXPECT_EQ(RawValue(dbFile(), "PRAGMA user_version").toInt(), Catalogue::schemaVersion());
    EXPECT_EQ(RawValue(dbFile(), "SELECT count(*) FROM AuxThumb").toInt(), 10);
    // The copy made before the update is the file as it was.
    EXPECT_EQ(RawValue(dbFile() + ".v3.bak", "PRAGMA application_id").toInt(), 0);
}

TEST_F(CatalogueSafetyTest, DamagedCataloguesAreRefusedAtStartAndLeftAsTheyAre)
{
    MakeCatalogue(dbFile());
    const QByteArray sound = read(dbFile());
    const int pages = int(sound.size() / 4096);
    ASSERT_GT(pages, 20);
    for (int variant = 0; variant < 10; ++variant) {
        SCOPED_TRACE(variant);
        // Ten pages spread over the file, never the first.
        const int page = 1 + variant * (pages - 1) / 10;
        const QByteArray damaged = DamagedCopy(sound, page, 1000 + variant);
        const QString file = write(QStringLiteral("danificado%1.db").arg(variant), damaged);

        Catalogue catalogue;
        QString error;
        EXPECT_FALSE(catalogue.open(file, &error)) << "page " << page;
        EXPECT_EQ(catalogue.openFailure(), OpenFailure::Damaged);
        EXPECT_TRUE(error.contains(QStringLiteral("danificado"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("cópia de segurança"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("reconstruir o índice de fotos")))
            << error.toStdString();
        EXPECT_EQ(read(file), damaged);
        EXPECT_FALSE(QFile::exists(file + "-wal"));
    }
}

// "database disk image is malformed" met by any statement: writing stops at once, on
// every connection, and the user is told.
TEST_F(CatalogueSafetyTest, DamageMetWhileOpenStopsEveryWrite)
{
    MakeCatalogue(dbFile());
    Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.open(dbFile(), &error)) << error.toStdString();
    std::atomic<int> told{0};
    catalogue.setDamageHandler([&](const QString&) { ++told; });
    ASSERT_TRUE(Exec(catalogue.database(),
                     "INSERT INTO PastasFavoritas (local, NomeFavoritas) "
                     "VALUES (1, 'antes')",
                     {}));
    RunQuery(catalogue.database(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    catalogue.closeThreadConnection();

    // The disk garbles a page of the photo index under the running program.
    const QByteArray damaged = DamagedCopy(read(dbFile()), PageOf(dbFile(), "AuxThumb"), 7);
    {
        QFile file(dbFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(damaged);
    }
    QSqlQuery scan = RunQuery(catalogue.database(),
                              QStringLiteral("SELECT count(*), sum(length(thumb)) FROM AuxThumb"));
    EXPECT_TRUE(scan.lastError().isValid());
    scan.finish();
    ASSERT_TRUE(WaitFor([&] { return told.load() > 0; }));
    EXPECT_TRUE(catalogue.isDamaged());

    // Writes from this thread and from another are refused; the file stays as it is.
    QString refused;
    EXPECT_FALSE(Exec(catalogue.database(),
                      "INSERT INTO PastasFavoritas (local, NomeFavoritas) "
                      "VALUES (1, 'depois')",
                      {}, &refused));
    EXPECT_FALSE(Exec(catalogue.database(), "DELETE FROM Favoritas", {}));
    bool otherThread = true;
    std::thread([&] {
        otherThread =
            Exec(catalogue.database(), "UPDATE PastasFavoritas SET NomeFavoritas = 'x'", {});
        catalogue.closeThreadConnection();
    }).join();
    EXPECT_FALSE(otherThread);
    catalogue.closeThreadConnection();
    EXPECT_EQ(read(dbFile()), damaged);
    EXPECT_EQ(QFileInfo(dbFile() + "-wal").size(), 0);
    EXPECT_EQ(told.load(), 1);
}

// A catalogue too large to be checked at every start is checked in the background; a
// session that did not end cleanly has it checked before it opens.
TEST_F(CatalogueSafetyTest, LargeCatalogueIsCheckedInTheBackgroundThenAtTheNextStart)
{
    MakeCatalogue(dbFile());
    ASSERT_TRUE(RawExec(dbFile(), "INSERT INTO FavoritasNet (stars, Descricao, thumb) "
                                  "VALUES (2, 'grande', zeroblob(70 * 1024 * 1024));"
                                  "PRAGMA wal_checkpoint(TRUNCATE);"));
    const QByteArray damaged = DamagedCopy(read(dbFile()), PageOf(dbFile(), "Favoritas"), 3);
    write(QStringLiteral("vevez.db"), damaged);
    {
        Catalogue catalogue;
        QString error;
        ASSERT_TRUE(catalogue.open(dbFile(), &error)) << error.toStdString();
        EXPECT_FALSE(catalogue.checkedAtOpen());
        std::atomic<int> told{0};
        catalogue.setDamageHandler([&](const QString&) { ++told; });
        catalogue.checkInBackground();
        catalogue.waitForCheck();
        EXPECT_EQ(told.load(), 1);
        EXPECT_TRUE(catalogue.isDamaged());
        EXPECT_FALSE(Exec(catalogue.database(),
                          "INSERT INTO PastasFavoritas (local, "
                          "NomeFavoritas) VALUES (1, 'x')",
                          {}));
        EXPECT_FALSE(QFile::exists(Catalogue::backupFileName(dbFile())));
    }
    EXPECT_EQ(read(dbFile()), damaged);
    // The session ended with the file damaged: the next start checks before opening.
    ASSERT_TRUE(QFile::exists(Catalogue::sessionMarkerName(dbFile())));
    EXPECT_TRUE(Catalogue::checkAtOpenTakesAWhile(dbFile()));
    // That check reads the whole file on a thread of its own; the opening thread keeps
    // stepping (a start-up window repainting).
    Catalogue again;
    const std::thread::id opener = std::this_thread::get_id();
    int steps = 0;
    again.setWhileChecking([&] {
        EXPECT_TRUE(std::this_thread::get_id() == opener);
        ++steps;
    });
    QString error;
    EXPECT_FALSE(again.open(dbFile(), &error));
    EXPECT_EQ(again.openFailure(), OpenFailure::Damaged);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(read(dbFile()), damaged);
}

// A look at the file (its identity, a check) tidies the journal files it made, but never
// those a connection opened meanwhile relies on: removed under it, that connection's
// writes would go where no later connection reads.
TEST_F(CatalogueSafetyTest, ALookAtTheFileLeavesTheJournalOfAConnectionThatCameMeanwhile)
{
    MakeCatalogue(dbFile(), 3);
    const QString wal = dbFile() + QStringLiteral("-wal"), shm = dbFile() + QStringLiteral("-shm");
    ASSERT_FALSE(QFile::exists(wal));
    ASSERT_FALSE(QFile::exists(shm));
    const auto openConnection = [&] {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(dbFile()).constData(), &db,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM AuxThumb", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        return db;
    };
    const auto count = [](sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM PastasFavoritas", -1, &statement, nullptr);
        const int rc = sqlite3_step(statement);
        const int n = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return n;
    };

    sqlite3* writer = nullptr;
    {
        const ReaderTidy look(dbFile()); // nothing beside the file yet
        writer = openConnection();       // the window's connection, arriving meanwhile
    }
    EXPECT_TRUE(QFile::exists(shm));
    // The connection still holds the shared index: the look must not have taken the
    // engine's locks with it (closing any descriptor of a file drops every lock the
    // process holds on it). The probe's own descriptor stays open until the connection
    // has closed, for the same reason.
    const int probeFd = ::open(QFile::encodeName(shm).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(probeFd, 0);
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 128; // the engine's lock byte in the index file
    probe.l_len = 1;
    ASSERT_EQ(::fcntl(probeFd, F_OFD_GETLK, &probe), 0);
    EXPECT_NE(probe.l_type, F_UNLCK) << "the connection lost its lock on the shared index";
    const int before = count(writer);
    ASSERT_EQ(sqlite3_exec(writer,
                           "INSERT INTO PastasFavoritas (local, NomeFavoritas) VALUES (1, 'nova')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3* reader = openConnection();
    EXPECT_EQ(count(reader), before + 1) << "a later connection sees the write";
    sqlite3_close_v2(reader);
    sqlite3_close_v2(writer);
    ::close(probeFd);

    // Alone, the look still leaves nothing behind.
    ASSERT_FALSE(QFile::exists(shm));
    {
        const ReaderTidy look(dbFile());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dbFile()).constData(), &db,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(count(db), before + 1);
        sqlite3_close_v2(db);
    }
    EXPECT_FALSE(QFile::exists(wal));
    EXPECT_FALSE(QFile::exists(shm));
}

TEST_F(CatalogueSafetyTest, DamagedCatalogueIsReplacedByItsBackupOrRebuilt)
{
    MakeCatalogue(dbFile());
    {
        // A sound catalogue gets its backup copy from the background check.
        Catalogue catalogue;
        QString error;
        ASSERT_TRUE(catalogue.open(dbFile(), &error)) << error.toStdString();
        catalogue.checkInBackground();
        catalogue.waitForCheck();
        ASSERT_TRUE(QFile::exists(Catalogue::backupFileName(dbFile())));
        ASSERT_TRUE(Exec(catalogue.database(),
                         "INSERT INTO PastasFavoritas (local, "
                         "NomeFavoritas) VALUES (0, 'Depois da cópia')",
                         {}));
        RunQuery(catalogue.database(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const QByteArray damaged = DamagedCopy(read(dbFile()), PageOf(dbFile(), "AuxThumb"), 11);

    struct Case
    {
        bool fromBackup;
        int folders;    // favourite folders afterwards
        int photos;     // index rows afterwards
        int nextNumber; // of the next favourite folder
    };
    for (const Case& c : {Case{false, 3, 0, 4}, Case{true, 2, 300, 3}}) {
        SCOPED_TRACE(c.fromBackup ? "backup" : "rebuild");
        write(QStringLiteral("vevez.db"), damaged);
        QFile::remove(dbFile() + ".danificado");
        QString kept;
        QString error;
        ASSERT_TRUE(ReplaceDamagedCatalogue(dbFile(), c.fromBackup, &kept, &error))
            << error.toStdString();
        EXPECT_EQ(kept, dbFile() + ".danificado");
        EXPECT_EQ(read(kept), damaged);

        Catalogue catalogue;
        ASSERT_TRUE(catalogue.open(dbFile(), &error)) << error.toStdString();
        const QSqlDatabase db = catalogue.database();
        auto count = [&](const char* sql) {
            QSqlQuery q = RunQuery(db, QString::fromLatin1(sql));
            return q.next() ? q.value(0).toInt() : -1;
        };
        EXPECT_EQ(count("SELECT count(*) FROM PastasFavoritas"), c.folders);
        EXPECT_EQ(count("SELECT count(*) FROM Favoritas"), 3);
        EXPECT_EQ(count("SELECT count(*) FROM AuxThumb"), c.photos);
        // Folder numbers already given are never given again.
        ASSERT_TRUE(
            Exec(db, "INSERT INTO PastasFavoritas (local, NomeFavoritas) VALUES (1, 'n')", {}));
        EXPECT_EQ(count("SELECT max(StarNumber) FROM PastasFavoritas"), c.nextNumber);
    }
}

// The daily backup copy is what brings back favourites and contacts that went missing:
// a catalogue holding fewer of them never replaces it unless asked to. The photo index
// does not count, since listing the folders rebuilds it.
TEST_F(CatalogueSafetyTest, ABackupIsNotReplacedByACatalogueHoldingLessOfTheUsersRows)
{
    struct Case
    {
        const char* what;
        const char* change; // made to the catalogue after its backup was copied
        bool replace;
        BackupRefresh::Outcome outcome;
    } cases[] = {
        {"a favourite folder gone", "DELETE FROM PastasFavoritas WHERE StarNumber = 1", false,
         BackupRefresh::Outcome::KeptFuller},
        {"every favourite and contact gone",
         "DELETE FROM PastasFavoritas; DELETE FROM Favoritas; DELETE FROM PastasPartilhadas", false,
         BackupRefresh::Outcome::KeptFuller},
        {"the photo index emptied", "DELETE FROM AuxThumb", false, BackupRefresh::Outcome::Written},
        {"a favourite gone, a contact made",
         "DELETE FROM Favoritas WHERE file = 'f0.jpg';"
         "INSERT INTO PastasPartilhadas (NomePartilha) VALUES ('Rui')",
         false, BackupRefresh::Outcome::Written},
        {"a favourite folder gone, the user says replace",
         "DELETE FROM PastasFavoritas WHERE StarNumber = 1", true, BackupRefresh::Outcome::Written},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("caso%1/vevez.db").arg(n++));
        QDir().mkpath(QFileInfo(file).absolutePath());
        MakeCatalogue(file);
        ASSERT_TRUE(RawExec(file, "INSERT INTO PastasPartilhadas (NomePartilha) VALUES ('Ana')"));
        const QString backup = Catalogue::backupFileName(file);
        ASSERT_EQ(RefreshBackup(file, backup).outcome, BackupRefresh::Outcome::Written);
        const std::optional<UserRows> before = CountUserRows(backup);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->favouriteFolders, 2);
        EXPECT_EQ(before->photos, 3);
        EXPECT_EQ(before->contacts, 1);
        EXPECT_EQ(before->total(), 6);
        // Copied two days ago: due again.
        AgeFile(backup, 2);
        const QByteArray kept = read(backup);
        ASSERT_TRUE(RawExec(file, c.change));
        const std::optional<UserRows> now = CountUserRows(file);
        ASSERT_TRUE(now);

        const BackupRefresh result = RefreshBackup(file, backup, nullptr, c.replace);
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == BackupRefresh::Outcome::KeptFuller) {
            EXPECT_EQ(read(backup), kept);
            EXPECT_EQ(result.backup.total(), before->total());
            EXPECT_EQ(result.catalogue.total(), now->total());
        } else {
            const std::optional<UserRows> copied = CountUserRows(backup);
            ASSERT_TRUE(copied);
            EXPECT_EQ(copied->total(), now->total());
            EXPECT_EQ(RawValue(backup, "SELECT count(*) FROM AuxThumb"),
                      RawValue(file, "SELECT count(*) FROM AuxThumb"));
        }
        EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".part")));
    }
}

// The open catalogue's own check does the same, and tells; the user's answer replaces it.
TEST_F(CatalogueSafetyTest, TheOpenCatalogueTellsOfAFullerBackupAndReplacesItWhenAsked)
{
    MakeCatalogue(dbFile());
    const QString backup = Catalogue::backupFileName(dbFile());
    ASSERT_EQ(RefreshBackup(dbFile(), backup).outcome, BackupRefresh::Outcome::Written);
    AgeFile(backup, 2);
    const QByteArray kept = read(backup);
    ASSERT_TRUE(RawExec(dbFile(), "DELETE FROM Favoritas"));

    Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.open(dbFile(), &error)) << error.toStdString();
    std::atomic<int> told{0};
    UserRows inCatalogue, inBackup;
    catalogue.setBackupHandler([&](const UserRows& now, const UserRows& copy) {
        inCatalogue = now;
        inBackup = copy;
        ++told;
    });
    catalogue.checkInBackground();
    catalogue.waitForCheck();
    ASSERT_EQ(told.load(), 1);
    EXPECT_EQ(inCatalogue.photos, 0);
    EXPECT_EQ(inBackup.photos, 3);
    EXPECT_EQ(inBackup.favouriteFolders, 2);
    EXPECT_EQ(read(backup), kept);

    std::atomic<int> failed{0};
    catalogue.replaceBackup([&](const QString&) { ++failed; });
    catalogue.waitForCheck();
    EXPECT_EQ(failed.load(), 0);
    const std::optional<UserRows> copied = CountUserRows(backup);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->photos, 0);
    EXPECT_EQ(copied->favouriteFolders, 2);
    EXPECT_EQ(told.load(), 1);
}

// A catalogue file that is missing or empty has lost the user's rows; its backup copy is
// offered when it holds any, restored whole, or set aside untouched.
TEST_F(CatalogueSafetyTest, ALostCatalogueIsOfferedItsBackupWhichComesBackWhole)
{
    const QString source = path(QStringLiteral("origem.db"));
    MakeCatalogue(source);
    ASSERT_TRUE(RawExec(source, "INSERT INTO PastasPartilhadas (NomePartilha) VALUES ('Ana')"));
    const QString full = path(QStringLiteral("cheia.bak"));
    ASSERT_EQ(RefreshBackup(source, full).outcome, BackupRefresh::Outcome::Written);
    const QString empty = path(QStringLiteral("vazia.db"));
    MakeCatalogue(empty, 0);
    ASSERT_TRUE(RawExec(empty, "DELETE FROM PastasFavoritas; DELETE FROM Favoritas;"
                               "PRAGMA journal_mode = DELETE;"));
    const QByteArray fullBytes = read(full);
    const QByteArray emptyBytes = read(empty);
    const auto makeFile = [this](const QString& file, const QByteArray& bytes) {
        write(QDir(mDir.path()).relativeFilePath(file), bytes);
    };

    struct Case
    {
        const char* what;
        std::function<void(const QString& db)> make; // the catalogue as the start finds it
        const QByteArray* backup;                    // null: none
        bool offered;
    } cases[] = {
        {"missing", [](const QString&) {}, &fullBytes, true},
        {"empty", [&](const QString& db) { makeFile(db, {}); }, &fullBytes, true},
        {"empty with its pages in the journal",
         [&](const QString& db) {
             makeFile(db, {});
             makeFile(db + QStringLiteral("-wal"), QByteArray(4096, 'x'));
         },
         &fullBytes, false},
        {"missing, the backup holds nothing of the user", [](const QString&) {}, &emptyBytes,
         false},
        {"missing, no backup", [](const QString&) {}, nullptr, false},
        {"sound", [&](const QString& db) { QFile::copy(source, db); }, &fullBytes, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString db = path(QStringLiteral("casa%1/vevez.db").arg(n++));
        QDir().mkpath(QFileInfo(db).absolutePath());
        c.make(db);
        const QString backup = Catalogue::backupFileName(db);
        if (c.backup)
            makeFile(backup, *c.backup);
        const std::optional<BackupOffer> offer = BackupOfLostCatalogue(db);
        ASSERT_EQ(offer.has_value(), c.offered);
        if (!offer)
            continue;
        EXPECT_EQ(offer->file, backup);
        EXPECT_EQ(offer->rows.favouriteFolders, 2);
        EXPECT_EQ(offer->rows.photos, 3);
        EXPECT_EQ(offer->rows.contacts, 1);
        EXPECT_EQ(UserRowsText(offer->rows),
                  QStringLiteral("2 pastas de favoritas, 3 fotos favoritas e 1 contacto"));

        // Set aside: the same bytes under a name of the copy's day.
        const QString aside = BackupAsideName(backup);
        EXPECT_EQ(aside, backup + QFileInfo(backup).lastModified().toString(
                                      QStringLiteral(".yyyy-MM-dd")));
        QString kept, error;
        ASSERT_TRUE(SetBackupAside(backup, &kept, &error)) << error.toStdString();
        EXPECT_EQ(kept, aside);
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_EQ(read(kept), fullBytes);
        ASSERT_TRUE(QFile::rename(kept, backup));

        // Restored: the catalogue opens with every row; the backup stays as it was.
        ASSERT_TRUE(RestoreCatalogueBackup(db, backup, &error)) << error.toStdString();
        EXPECT_EQ(read(backup), fullBytes);
        Catalogue catalogue;
        ASSERT_TRUE(catalogue.open(db, &error)) << error.toStdString();
        const std::optional<UserRows> rows = CountUserRows(db);
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->total(), 6);
        EXPECT_EQ(RawValue(db, "SELECT count(*) FROM AuxThumb").toInt(), 300);
    }
}

TEST(UserRowsText, NamesEachKindWithItsNumber)
{
    struct Case
    {
        UserRows rows;
        const char* text;
    } cases[] = {
        {{}, "nenhuma favorita nem contacto"},
        {{1, 0, 0, 0, 0, 0, 0}, "1 pasta de favoritas"},
        {{0, 1, 2, 0, 0, 0, 0}, "1 foto favorita e 2 favoritas da Internet"},
        {{0, 0, 0, 1, 12, 2, 1},
         "1 pasta de músicas favoritas, 12 músicas favoritas, 2 contactos e 1 ficheiro recebido"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserRowsText(c.rows), QString::fromUtf8(c.text));
}

// A full disk is a full disk, not a damaged catalogue. Needs a small disk of its own:
// a tmpfs, which only root may mount.
TEST_F(CatalogueSafetyTest, FullDiskIsReportedAsSuchAndTheCatalogueIsLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    MakeCatalogue(path(QStringLiteral("antigo.db")), 20);
    ASSERT_TRUE(RawExec(path(QStringLiteral("antigo.db")),
                        "PRAGMA journal_mode = DELETE; PRAGMA user_version = 3;"));
    const QByteArray older = read(path(QStringLiteral("antigo.db")));

    const QString disk = path(QStringLiteral("disco"));
    QDir().mkpath(disk);
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "tmpfs could not be mounted: " << std::strerror(errno);
    struct Unmount
    {
        QString disk;
        ~Unmount() { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); }
    } unmount{disk};

    const QString existing = disk + QStringLiteral("/antigo.db");
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("antigo.db")), existing));
    {
        QFile filler(disk + QStringLiteral("/enche"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }

    for (const QString& file : QStringList{disk + QStringLiteral("/novo.db"), existing}) {
        SCOPED_TRACE(file.toStdString());
        Catalogue catalogue;
        QString error;
        EXPECT_FALSE(catalogue.open(file, &error));
        EXPECT_EQ(catalogue.openFailure(), OpenFailure::DiskFull);
        EXPECT_TRUE(error.contains(QStringLiteral("está cheio"))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("danificado"))) << error.toStdString();
    }
    EXPECT_EQ(read(existing), older);
}
