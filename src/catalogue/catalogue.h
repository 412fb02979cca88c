#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>

struct sqlite3;

// The catalogue: one SQLite file in the home folder holding the eight tables.
// Each thread that touches it gets a connection of its own (database()); values only
// ever reach SQL as bound parameters.

namespace vevez {

// The mark a Vevez catalogue carries in its header (PRAGMA application_id): "VVEZ".
inline constexpr int kCatalogueApplicationId = 0x5656455A;

// Why open() refused a file.
enum class OpenFailure {
    None,
    Damaged,   // not SQLite, or its structure is broken (quick_check)
    Foreign,   // a database of another program
    Newer,     // made by a later version of Vevez
    DiskFull,  // no room left on the disk
    DiskError, // the disk failed to read or write
    Other,     // permissions, locks, ...
};

struct CatalogueHealth;

// The rows a user made and cannot make again: favourite folders and favourites of photos,
// web pages and music, contacts and the files received from them. The photo index is not
// among them: listing the folders again rebuilds it.
struct UserRows
{
    int favouriteFolders = 0; // PastasFavoritas
    int photos = 0;           // Favoritas
    int webPages = 0;         // FavoritasNet
    int musicFolders = 0;     // PastasFavoritasMusic
    int music = 0;            // FavoritasMusic
    int contacts = 0;         // PastasPartilhadas
    int received = 0;         // FavoritasPart
    int total() const
    {
        return favouriteFolders + photos + webPages + musicFolders + music + contacts + received;
    }
};

// Counts them in a catalogue file without changing a byte of it. Only the small tables
// (through their indexes) are read, never the photo index, so even a large catalogue is
// counted at once. Nothing when the file cannot be read as a catalogue.
std::optional<UserRows> CountUserRows(const QString& fileName);

// What they are, in Portuguese: "2 pastas de favoritas, 3 fotos favoritas e 1 contacto".
QString UserRowsText(const UserRows& rows);

class Catalogue
{
public:
    // Highest schema version this build knows; see schema.cpp.
    static int schemaVersion();

    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // Opens (creating when missing) the catalogue file and brings its schema up to
    // date. Nothing is written to a file before it is known to be a sound Vevez
    // catalogue: a file that is not SQLite, is damaged, belongs to another program or
    // to a later Vevez is left byte-identical and open() returns false with a
    // Portuguese message naming the file (openFailure() says which case it was). A full
    // disk or a disk error is reported as such.
    //
    // The structure check (PRAGMA quick_check) runs here when the last session did not
    // end cleanly or the file is small enough for it to cost nothing; otherwise the
    // caller runs it with checkInBackground().
    bool open(const QString& fileName, QString* error);
    // Whether open() will check the structure of this file before using it; on a large
    // file that takes a while, so the caller can say so first.
    static bool checksAtOpen(const QString& fileName);
    static bool checkAtOpenTakesAWhile(const QString& fileName);
    // Called now and then on the opening thread while open() checks the structure on a
    // thread of its own, so that a window can stay painted meanwhile. Unset: the check
    // runs on the opening thread.
    void setWhileChecking(std::function<void()> step) { mWhileChecking = std::move(step); }
    bool isOpen() const { return !mFileName.isEmpty(); }
    QString fileName() const { return mFileName; }
    OpenFailure openFailure() const { return mFailure; }
    // Whether open() checked the structure itself.
    bool checkedAtOpen() const { return mCheckedAtOpen; }

    // The calling thread's connection, made on first use. Worker threads that are about
    // to end call closeThreadConnection().
    QSqlDatabase database() const;
    void closeThreadConnection() const;

    // Runs the structure check on a thread of its own and connection of its own; a
    // damaged file is then handled as by markDamaged(). A sound file gets its daily
    // backup copy (backupFileName()) refreshed.
    void checkInBackground();
    // Waits for the background check (tests, and the end of the program).
    void waitForCheck();
    // From now on no statement on any connection may change the file (the engine
    // refuses them), the session marker stays so that the next start checks the file
    // before anything else, and the damage handler is told once.
    void markDamaged(const QString& detail);
    bool isDamaged() const;
    // Called once, on any thread, when the open catalogue is found damaged: by the
    // background check or after the engine reported a damaged page ("database disk
    // image is malformed") and the check confirmed it.
    void setDamageHandler(std::function<void(const QString& message)> handler);
    // Called on the checking thread when the backup copy was due but kept as it was,
    // because it holds more of the user's rows than the catalogue (both counts given):
    // whether they were removed on purpose only the user can say.
    void setBackupHandler(
        std::function<void(const UserRows& catalogue, const UserRows& backup)> handler);
    // The user said so: the backup copy becomes the catalogue as it is now, whatever
    // either holds. Runs on a thread of its own (waitForCheck() waits for it); `failed`
    // is called there with the reason when the copy could not be made.
    void replaceBackup(std::function<void(const QString& error)> failed);

    // The copy of a sound catalogue kept beside it, and the marker present while a
    // session runs (left behind by a crash).
    static QString backupFileName(const QString& fileName);
    static QString sessionMarkerName(const QString& fileName);

private:
    QString connectionName() const;
    bool configure(QSqlDatabase& db, QString* error) const;
    bool fail(OpenFailure failure, const QString& message, QString* error);

    QString mFileName;
    OpenFailure mFailure = OpenFailure::None;
    bool mCheckedAtOpen = false;
    std::function<void()> mWhileChecking;
    CatalogueHealth* mHealth; // owned by a process-wide list; see cataloguehealth.cpp
};

// The Portuguese message for a catalogue found damaged, naming the file and what the
// user can do (a backup copy, rebuilding the photo index).
QString DamagedCatalogueMessage(const QString& fileName, const QString& detail);

// Replaces a damaged catalogue: the damaged file (with its journal files) is kept under
// a new name beside it, and a new catalogue is made either from the backup copy or,
// when fromBackup is false or there is none, from every row of the damaged file's
// other tables that can still be read, with an empty photo index that listings and
// "Actualizar base de dados" fill again. Returns false with a Portuguese message.
bool ReplaceDamagedCatalogue(const QString& fileName, bool fromBackup, QString* keptAs,
                             QString* error);

// A start that finds the catalogue file missing, or empty with no journal holding its
// pages, has lost what the user made; its backup copy may still hold it. The backup
// (file, time of the copy and what it holds) when it holds any of the user's rows.
struct BackupOffer
{
    QString file;
    QDateTime time;
    UserRows rows;
};
std::optional<BackupOffer> BackupOfLostCatalogue(const QString& fileName);

// Puts the backup copy in place of the missing or empty catalogue: copied whole, synced
// to the disk, then renamed into place. The backup stays as it is. False with a
// Portuguese message, and the catalogue file as it was.
bool RestoreCatalogueBackup(const QString& fileName, const QString& backup, QString* error);

// The name a backup copy set aside gets: "vevez.db.bak.2024-05-10" from the day of the
// copy, with the time added when that name is taken.
QString BackupAsideName(const QString& backup);
// Moves the backup copy, untouched, to BackupAsideName(), where the backups of a new
// catalogue never reach it. False with a Portuguese message.
bool SetBackupAside(const QString& backup, QString* keptAs, QString* error);

// A connection of its own to the catalogue file of the connection named `source`, for
// reading on the calling thread, which may be another than the source's: the same file,
// text functions and busy timeout, named `name`. Remove it with
// QSqlDatabase::removeDatabase(name) on that thread when done.
QSqlDatabase OpenReadingConnection(const QString& source, const QString& name,
                                   QString* error = nullptr);

// A name for such a connection, made of `role` and the calling thread: a thread may hold
// connections of several roles at once.
QString ReadingConnectionName(const QString& role);

// Runs work(db) with a reading connection of the calling thread's own to the catalogue
// of the connection named `source` (OpenReadingConnection), and removes it afterwards.
// When it cannot be opened, work is not run and *error says why.
template <typename Work>
void WithReadingConnection(const QString& source, const QString& role, QString* error, Work work)
{
    const QString name = ReadingConnectionName(role);
    {
        const QSqlDatabase db = OpenReadingConnection(source, name, error);
        if (db.isOpen())
            work(db);
    }
    QSqlDatabase::removeDatabase(name);
}

// The engine's own handle of an open connection, for the few reads that step one
// statement many times over; null for a connection that is not open.
sqlite3* SqliteHandle(const QSqlDatabase& db);

// The statements of a connection that are stepped but not finished. In WAL mode such a
// statement keeps a read transaction open, and a write on the same connection then fails
// (busy, whatever the timeout) once another connection has committed.
QStringList UnfinishedStatements(const QSqlDatabase& db);

// A prepared statement with its values bound in order, already executed. Check
// query.lastError() (or use Exec) when the outcome matters.
QSqlQuery RunQuery(const QSqlDatabase& db, const QString& sql,
                   std::initializer_list<QVariant> values = {});
// The same, returning false with the driver's message on failure.
bool Exec(QSqlQuery& query, QString* error = nullptr);
bool Exec(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values,
          QString* error = nullptr);

// Escapes "%", "_" and "\" so that the text matches itself after LIKE ... ESCAPE '\'.
QString EscapeLike(const QString& text);

// An SQL condition with three placeholders that keeps the rows whose column is the
// folder itself or lies below it, and never a sibling that merely begins with the same
// letters ("Fotos" does not take "Fotos antigas"). Bind InsideFolderValues(folder).
QString InsideFolderCondition(const QString& column);
std::array<QVariant, 3> InsideFolderValues(const QString& folder);

// Binds each value in turn to the prepared query.
void BindAll(QSqlQuery& query, std::initializer_list<QVariant> values);

// Why a statement failed, as a Portuguese reason in lower case that follows a caller's
// "Não foi possível ...:" ("o disco está cheio.", "o catálogo está danificado.", ...):
// never the engine's own English text as the message. The engine's words are added in
// brackets only when the cause is none of those the user can act on. With the
// connection given, an I/O error on a disk with no room left is told as a full disk
// (that is how a full disk shows itself on the journal's shared memory).
QString DatabaseFailureText(const QSqlError& error, const QSqlDatabase& db = {});

// Groups many writes into one commit; rolls back unless commit() was called.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool commit();
    // After a failed commit (or a start that was refused): the reason, as
    // DatabaseFailureText gives it.
    QString failureText() const;

private:
    QSqlDatabase mDb;
    bool mActive = false;
    QSqlError mError;
};

// The form file times take in AuxThumb.time (UTC, milliseconds).
QString FileTimeText(const QDateTime& time);

// The name on disk of a received photo, from its FavoritasPart row: the recorded name
// itself, which is the file's own name; rows of older versions recorded the name cut
// after its first "." followed by "JPG" (IMG_0001.CR2 as IMG_0001.JPG with ".CR2"), and
// their disk name is that cut name followed by the extension.
QString ReceivedDiskName(const QString& recorded, const QString& extension);

} // namespace vevez
