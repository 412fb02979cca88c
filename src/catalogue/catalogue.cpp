#include "catalogue.h"

#include "cataloguehealth.h"
#include "core/logging.h"
#include "core/utils.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QStorageInfo>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace vevez {
namespace {

// upper() and lower() that know every letter, not only ASCII, so that "ÁLVARO" and
// "álvaro" compare equal through upper(), as users expect in Portuguese.
void caseFunction(sqlite3_context* context, int argc, sqlite3_value** argv, bool upper)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    // Searches run this on every row: plain ASCII, the common case of camera values and
    // paths, is changed byte by byte without a trip through QString.
    if (std::all_of(text, text + bytes, [](char ch) { return uchar(ch) < 0x80; })) {
        // Short values go through a buffer on the stack, which the engine copies into
        // the register it keeps from row to row: no allocation per row.
        constexpr int kOnStack = 256;
        char onStack[kOnStack];
        char* out = bytes < kOnStack ? onStack : static_cast<char*>(sqlite3_malloc(bytes + 1));
        if (!out) {
            sqlite3_result_error_nomem(context);
            return;
        }
        for (int i = 0; i < bytes; ++i) {
            const char ch = text[i];
            out[i] = upper ? (ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch)
                           : (ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch);
        }
        out[bytes] = 0;
        sqlite3_result_text(context, out, bytes, out == onStack ? SQLITE_TRANSIENT : sqlite3_free);
        return;
    }
    const QString value = QString::fromUtf8(text, bytes);
    const QByteArray result = (upper ? value.toUpper() : value.toLower()).toUtf8();
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

void upperFunction(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    caseFunction(c, argc, argv, true);
}

void lowerFunction(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    caseFunction(c, argc, argv, false);
}

// vevez_folder(path): the folder in the one spelling the program keeps (NormalFolderPath),
// for statements that merge rows written under other spellings.
void folderFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray result =
        NormalFolderPath(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(context, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

QString damagedMessage(const QString& fileName, const QString& detail)
{
    QString text = QStringLiteral("O catálogo \"%1\" está danificado ou não é uma base de "
                                  "dados do Vevez.\nO ficheiro não foi alterado.")
                       .arg(QDir::toNativeSeparators(fileName));
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n(%1)").arg(detail);
    return text;
}

// A file that exists and has bytes must start with SQLite's header; anything else is
// refused before the driver gets a chance to write to it.
bool looksLikeSqlite(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists() || file.size() == 0)
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return true; // the driver reports the real reason
    static const QByteArray kHeader("SQLite format 3\0", 16);
    return file.read(16) == kHeader;
}

// The structure check reads every page; below this size it costs less than the
// window takes to appear, so it runs at every start.
constexpr qint64 kCheckAtOpenBytes = 64ll * 1024 * 1024;

// The eight tables that make a file a Vevez catalogue.
const QStringList& catalogueTables()
{
    static const QStringList tables{
        QStringLiteral("PastasFavoritas"), QStringLiteral("Favoritas"),
        QStringLiteral("FavoritasNet"),    QStringLiteral("PastasFavoritasMusic"),
        QStringLiteral("FavoritasMusic"),  QStringLiteral("PastasPartilhadas"),
        QStringLiteral("FavoritasPart"),   QStringLiteral("AuxThumb")};
    return tables;
}

// What a file says about itself, read without changing a byte of it.
struct Identity
{
    int code = SQLITE_OK; // the engine's result when the file could not be read
    QString detail;
    int applicationId = 0;
    int version = 0;
    QStringList tables; // the file's own tables, the engine's bookkeeping left out
};

Identity readIdentity(const QString& fileName)
{
    const ScopedInspection inspection;
    const ReaderTidy tidy(fileName);
    Identity id;
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(fileName);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        const auto intOf = [&](const char* sql, int* out) {
            sqlite3_stmt* statement = nullptr;
            int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            if (result == SQLITE_OK) {
                result = sqlite3_step(statement);
                if (result == SQLITE_ROW) {
                    *out = sqlite3_column_int(statement, 0);
                    result = SQLITE_OK;
                }
            }
            sqlite3_finalize(statement);
            return result;
        };
        rc = intOf("PRAGMA application_id", &id.applicationId);
        if (rc == SQLITE_OK)
            rc = intOf("PRAGMA user_version", &id.version);
        if (rc == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            rc = sqlite3_prepare_v2(db,
                                    "SELECT name FROM sqlite_master WHERE type='table' "
                                    "AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
                                    -1, &statement, nullptr);
            while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
                id.tables << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
                rc = SQLITE_OK;
            }
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
            sqlite3_finalize(statement);
        }
    }
    id.code = rc;
    if (rc != SQLITE_OK)
        id.detail =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return id;
}

// Ours: marked as a Vevez catalogue; or an empty database (nothing to lose); or a
// catalogue of an earlier Vevez, from before the mark, with its tables and version.
bool isOurs(const Identity& id)
{
    if (id.applicationId == kCatalogueApplicationId)
        return true;
    if (id.applicationId != 0)
        return false;
    if (id.tables.isEmpty())
        return id.version == 0;
    if (id.version < 1)
        return false;
    for (const QString& table : catalogueTables()) {
        if (!id.tables.contains(table, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool lowOnSpace(const QString& fileName)
{
    QStorageInfo storage(QFileInfo(fileName).absolutePath());
    storage.refresh();
    return storage.isValid() && storage.bytesAvailable() < 1024 * 1024;
}

// A failure of the engine told as what it is: a full disk or a disk error is not a
// damaged catalogue. A full tmpfs or disk shows itself as an I/O error on the shared
// memory file, so the free space decides between the two.
OpenFailure failureOf(int code, const QString& fileName)
{
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return OpenFailure::Damaged;
    case SQLITE_FULL:
        return OpenFailure::DiskFull;
    case SQLITE_IOERR:
        return lowOnSpace(fileName) ? OpenFailure::DiskFull : OpenFailure::DiskError;
    default:
        return lowOnSpace(fileName) ? OpenFailure::DiskFull : OpenFailure::Other;
    }
}

QString failureMessage(OpenFailure failure, const QString& fileName, const QString& detail)
{
    const QString file = QDir::toNativeSeparators(fileName);
    QString text;
    switch (failure) {
    case OpenFailure::Damaged:
        return DamagedCatalogueMessage(fileName, detail);
    case OpenFailure::DiskFull:
        text = QStringLiteral("O disco onde está o catálogo \"%1\" está cheio.\nLiberte espaço "
                              "no disco e volte a iniciar o Vevez. O catálogo não foi alterado.")
                   .arg(file);
        break;
    case OpenFailure::DiskError:
        text = QStringLiteral("Erro de leitura ou escrita no disco ao abrir o catálogo \"%1\".\n"
                              "Verifique o disco e volte a iniciar o Vevez.")
                   .arg(file);
        break;
    case OpenFailure::Foreign:
        return QStringLiteral("O ficheiro \"%1\" é uma base de dados de outro programa, não um "
                              "catálogo do Vevez.\nO ficheiro não foi alterado.")
            .arg(file);
    case OpenFailure::Newer:
        return QStringLiteral("O catálogo \"%1\" foi criado por uma versão mais recente "
                              "do Vevez.\nO ficheiro não foi alterado.")
            .arg(file);
    case OpenFailure::None:
    case OpenFailure::Other:
        text = QStringLiteral("Não foi possível abrir o catálogo \"%1\".").arg(file);
        break;
    }
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n(%1)").arg(detail);
    return text;
}

int codeOf(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : SQLITE_ERROR;
}

} // namespace

QString DamagedCatalogueMessage(const QString& fileName, const QString& detail)
{
    QString text =
        QStringLiteral("O catálogo \"%1\" está danificado.\nO Vevez não escreve nele, para não "
                       "o estragar mais, e o ficheiro é mantido tal como está.\n\nPode repor a "
                       "cópia de segurança do catálogo, ou reconstruir o índice de fotos (as "
                       "favoritas e os contactos que ainda se lêem são mantidos; as fotos voltam "
                       "ao índice ao abrir as pastas ou com \"Actualizar base de dados\").")
            .arg(QDir::toNativeSeparators(fileName));
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n(%1)").arg(detail.left(300));
    return text;
}

int Catalogue::schemaVersion()
{
    return int(SchemaMigrations().size());
}

Catalogue::Catalogue() : mHealth(nullptr) {}

Catalogue::~Catalogue()
{
    if (!isOpen())
        return;
    const QString name = connectionName();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    if (mHealth) {
        RetireCatalogueHealth(mHealth);
        // A session that ends with a sound catalogue ends cleanly; a damaged one keeps
        // its marker, so that the next start checks the file before anything else.
        if (!mHealth->damaged.load())
            QFile::remove(sessionMarkerName(mFileName));
    }
}

QString Catalogue::backupFileName(const QString& fileName)
{
    return fileName + QStringLiteral(".bak");
}

bool Catalogue::checksAtOpen(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.exists() && info.size() > 0 &&
           (QFileInfo::exists(sessionMarkerName(fileName)) || info.size() <= kCheckAtOpenBytes);
}

bool Catalogue::checkAtOpenTakesAWhile(const QString& fileName)
{
    return checksAtOpen(fileName) && QFileInfo(fileName).size() > kCheckAtOpenBytes;
}

QString Catalogue::sessionMarkerName(const QString& fileName)
{
    return fileName + QStringLiteral(".aberto");
}

QString Catalogue::connectionName() const
{
    return QStringLiteral("vevez-%1-%2")
        .arg(quintptr(this), 0, 16)
        .arg(quintptr(QThread::currentThreadId()), 0, 16);
}

namespace {

void installTextFunctions(sqlite3* handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(handle, "upper", 1, flags, nullptr, upperFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "lower", 1, flags, nullptr, lowerFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(handle, "vevez_folder", 1, flags, nullptr, folderFunction, nullptr,
                               nullptr, nullptr);
}

} // namespace

QSqlDatabase OpenReadingConnection(const QString& source, const QString& name, QString* error)
{
    // The overload by name may be called from any thread.
    QSqlDatabase own = QSqlDatabase::cloneDatabase(source, name);
    own.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!own.open()) {
        if (error)
            *error = own.lastError().text();
        return own;
    }
    if (sqlite3* handle = handleOf(own))
        installTextFunctions(handle);
    return own;
}

QString ReadingConnectionName(const QString& role)
{
    return role + u'-' + QString::number(quintptr(QThread::currentThreadId()), 16);
}

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    return db.isOpen() ? handleOf(db) : nullptr;
}

bool Catalogue::configure(QSqlDatabase& db, QString* error) const
{
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (sqlite3* handle = handleOf(db)) {
        installTextFunctions(handle);
        if (mHealth)
            InstallWriteGuard(handle, mHealth);
    }
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return true;
}

bool Catalogue::fail(OpenFailure failure, const QString& message, QString* error)
{
    closeThreadConnection();
    mFileName.clear();
    if (mHealth) {
        RetireCatalogueHealth(mHealth);
        mHealth = nullptr;
    }
    mFailure = failure;
    if (error)
        *error = message;
    return false;
}

bool Catalogue::open(const QString& fileName, QString* error)
{
    mFailure = OpenFailure::None;
    mCheckedAtOpen = false;
    if (!looksLikeSqlite(fileName))
        return fail(OpenFailure::Damaged, damagedMessage(fileName, {}), error);

    // Everything about the file is read before anything is written to it: a file that
    // is not ours, or is damaged, stays byte-identical.
    const QFileInfo info(fileName);
    Identity id;
    if (info.exists() && info.size() > 0) {
        id = readIdentity(fileName);
        if (id.code != SQLITE_OK) {
            const OpenFailure failure = failureOf(id.code, fileName);
            return fail(failure, failureMessage(failure, fileName, id.detail), error);
        }
        if (!isOurs(id))
            return fail(OpenFailure::Foreign, failureMessage(OpenFailure::Foreign, fileName, {}),
                        error);
        if (id.version > schemaVersion())
            return fail(OpenFailure::Newer, failureMessage(OpenFailure::Newer, fileName, {}),
                        error);
        if (checksAtOpen(fileName)) {
            mCheckedAtOpen = true;
            QString detail;
            CheckResult checked = CheckResult::Sound;
            if (mWhileChecking && checkAtOpenTakesAWhile(fileName)) {
                // The check reads the whole file; the caller's window stays alive meanwhile.
                std::atomic<bool> done{false};
                std::thread worker([&] {
                    checked = QuickCheck(fileName, &detail);
                    done.store(true);
                });
                while (!done.load()) {
                    mWhileChecking();
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                }
                worker.join();
            } else {
                checked = QuickCheck(fileName, &detail);
            }
            switch (checked) {
            case CheckResult::Damaged:
                return fail(OpenFailure::Damaged, DamagedCatalogueMessage(fileName, detail), error);
            case CheckResult::Unreadable:
                return fail(OpenFailure::Other,
                            failureMessage(OpenFailure::Other, fileName, detail), error);
            case CheckResult::Sound:
                break;
            }
        }
    }

    if (mHealth)
        RetireCatalogueHealth(mHealth);
    mHealth = NewCatalogueHealth(fileName);
    mFileName = fileName;
    QSqlDatabase db = database();
    const auto engineFailure = [&](const QSqlError& sqlError) {
        const OpenFailure failure = failureOf(codeOf(sqlError), fileName);
        return fail(failure, failureMessage(failure, fileName, sqlError.text()), error);
    };
    if (!db.isOpen())
        return engineFailure(db.lastError());

    const int version = id.version;
    if (version < schemaVersion() && !id.tables.isEmpty()) {
        // Keep a copy of the catalogue as it was before changing its schema.
        const QString backup = fileName + QStringLiteral(".v%1.bak").arg(version);
        QFile::remove(backup);
        if (!QFile::copy(fileName, backup)) {
            QFile::remove(backup);
            if (lowOnSpace(fileName))
                return fail(OpenFailure::DiskFull,
                            failureMessage(OpenFailure::DiskFull, fileName, {}), error);
            return fail(OpenFailure::Other,
                        QStringLiteral("Não foi possível guardar uma cópia do catálogo "
                                       "\"%1\" antes de o actualizar.\nO catálogo não foi "
                                       "alterado.")
                            .arg(QDir::toNativeSeparators(fileName)),
                        error);
        }
    }

    // Each step brings its version and, for a catalogue from before the mark, the mark
    // itself: all of a step is written or none of it.
    const auto& migrations = SchemaMigrations();
    bool marked = id.applicationId == kCatalogueApplicationId;
    for (int v = version; v < schemaVersion() || !marked; ++v) {
        Transaction transaction(db);
        QStringList statements;
        if (v < schemaVersion())
            statements = migrations[size_t(v)];
        if (!marked)
            statements << QStringLiteral("PRAGMA application_id=%1").arg(kCatalogueApplicationId);
        if (v < schemaVersion())
            statements << QStringLiteral("PRAGMA user_version=%1").arg(v + 1);
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                return engineFailure(query.lastError());
        }
        if (!transaction.commit())
            return engineFailure(db.lastError());
        marked = true;
        if (v < schemaVersion())
            qCInfo(lcCatalogue) << "catalogue schema now at version" << v + 1;
    }

    // Only a file known to be ours and sound gets the write-ahead journal.
    QSqlQuery wal(db);
    if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        qCWarning(lcCatalogue) << "write-ahead journal not used:" << wal.lastError().text();
    wal.finish();

    QFile marker(sessionMarkerName(fileName));
    if (!marker.open(QIODevice::WriteOnly))
        qCWarning(lcCatalogue) << "session marker not written:" << marker.errorString();
    return true;
}

QSqlDatabase Catalogue::database() const
{
    const QString name = connectionName();
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(mFileName);
    QString error;
    if (!configure(db, &error))
        qCWarning(lcCatalogue) << "cannot open catalogue" << mFileName << error;
    return db;
}

void Catalogue::closeThreadConnection() const
{
    const QString name = connectionName();
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void BindAll(QSqlQuery& query, std::initializer_list<QVariant> values)
{
    int i = 0;
    for (const QVariant& value : values)
        query.bindValue(i++, value);
}

QStringList UnfinishedStatements(const QSqlDatabase& db)
{
    QStringList open;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return open;
    auto* connection = *static_cast<sqlite3* const*>(handle.data());
    for (sqlite3_stmt* statement = sqlite3_next_stmt(connection, nullptr); statement;
         statement = sqlite3_next_stmt(connection, statement)) {
        if (sqlite3_stmt_busy(statement))
            open << QString::fromUtf8(sqlite3_sql(statement));
    }
    return open;
}

QSqlQuery RunQuery(const QSqlDatabase& db, const QString& sql,
                   std::initializer_list<QVariant> values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        qCWarning(lcCatalogue) << "cannot prepare" << sql << query.lastError().text();
        return query;
    }
    BindAll(query, values);
    if (!query.exec())
        qCWarning(lcCatalogue) << "statement failed" << sql << query.lastError().text();
    return query;
}

bool Exec(QSqlQuery& query, QString* error)
{
    if (query.exec())
        return true;
    // The engine's own words go to the log; the caller gets the reason in Portuguese.
    qCWarning(lcCatalogue) << "statement failed" << query.lastQuery() << query.lastError().text();
    if (error)
        *error = DatabaseFailureText(query.lastError());
    return false;
}

bool Exec(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values,
          QString* error)
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        if (error)
            *error = DatabaseFailureText(query.lastError());
        return false;
    }
    BindAll(query, values);
    return Exec(query, error);
}

QString EscapeLike(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

QString InsideFolderCondition(const QString& column)
{
    // A range on the column instead of LIKE: exact about case, uses the (path, file)
    // index, and needs no escaping at all.
    return QStringLiteral("(%1 = ? OR (%1 >= ? AND %1 < ?))").arg(column);
}

std::array<QVariant, 3> InsideFolderValues(const QString& folder)
{
    QString prefix = folder;
    if (!prefix.endsWith(QDir::separator()))
        prefix += QDir::separator();
    QString upper = prefix;
    upper.back() = QChar(upper.back().unicode() + 1);
    QString self = folder;
    if (self.size() > 1 && self.endsWith(QDir::separator()))
        self.chop(1);
    return {QVariant(self), QVariant(prefix), QVariant(upper)};
}

Transaction::Transaction(QSqlDatabase db) : mDb(std::move(db))
{
    // The right to write is taken at the start (waiting for another writer as any write
    // does). Taken at the first write instead, a transaction that has read meanwhile
    // fails as "locked" at once, whatever the timeout, when another connection has
    // committed since its read.
    QSqlQuery begin(mDb);
    mActive = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!mActive)
        mError = begin.lastError();
}

Transaction::~Transaction()
{
    if (mActive)
        mDb.rollback();
}

bool Transaction::commit()
{
    if (!mActive)
        return false;
    mActive = false;
    // A statement of our own rather than QSqlDatabase::commit(), whose error drops the
    // engine's code (a full disk would read as any other failure).
    QSqlQuery commit(mDb);
    if (commit.exec(QStringLiteral("COMMIT")))
        return true;
    mError = commit.lastError();
    qCWarning(lcCatalogue) << "commit failed" << mError.text();
    // A busy or failed commit can leave the transaction open: it is given up, so the
    // connection is ready for the next one (a ROLLBACK after the engine's own does no harm).
    mDb.rollback();
    return false;
}

QString Transaction::failureText() const
{
    return DatabaseFailureText(mError, mDb);
}

QString DatabaseFailureText(const QSqlError& error, const QSqlDatabase& db)
{
    const QString detail = error.text().trimmed();
    if (!error.isValid())
        return QStringLiteral("o catálogo não respondeu.");
    // Qt's own refusals (no open connection, a driver missing) carry no engine code.
    bool numbered = false;
    const int code = error.nativeErrorCode().toInt(&numbered) & 0xff;
    switch (numbered ? code : SQLITE_ERROR) {
    case SQLITE_FULL:
        return QStringLiteral("o disco está cheio.");
    case SQLITE_IOERR:
        if (db.isValid() && lowOnSpace(db.databaseName()))
            return QStringLiteral("o disco está cheio.");
        return QStringLiteral("erro de leitura ou escrita no disco.");
    case SQLITE_READONLY:
        return QStringLiteral("o catálogo só pode ser lido (disco protegido contra escrita ou "
                              "sem permissão).");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("não há permissão para alterar o catálogo.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("o catálogo está ocupado por outra operação; tente de novo daqui "
                              "a pouco.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("o catálogo está danificado.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("o ficheiro do catálogo não pôde ser aberto.");
    case SQLITE_NOMEM:
        return QStringLiteral("falta memória.");
    default:
        return QStringLiteral("erro do catálogo (%1).").arg(detail);
    }
}

QString FileTimeText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString ReceivedDiskName(const QString& recorded, const QString& extension)
{
    if (extension.isEmpty() || recorded.endsWith(extension, Qt::CaseInsensitive))
        return recorded;
    const qsizetype dot = recorded.indexOf(u'.');
    return (dot < 0 ? recorded : recorded.left(dot)) + extension;
}

} // namespace vevez
