#include "catalogue.h"

#include "core/logging.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <sqlite3.h>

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

} // namespace

int Catalogue::schemaVersion()
{
    return int(SchemaMigrations().size());
}

Catalogue::~Catalogue()
{
    if (!isOpen())
        return;
    const QString name = connectionName();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

QString Catalogue::connectionName() const
{
    return QStringLiteral("vevez-%1-%2")
        .arg(quintptr(this), 0, 16)
        .arg(quintptr(QThread::currentThreadId()), 0, 16);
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
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(handle, "upper", 1, flags, nullptr, upperFunction, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(handle, "lower", 1, flags, nullptr, lowerFunction, nullptr,
                                   nullptr, nullptr);
    }
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return true;
}

bool Catalogue::open(const QString& fileName, QString* error)
{
    if (!looksLikeSqlite(fileName)) {
        if (error)
            *error = damagedMessage(fileName, {});
        return false;
    }
    mFileName = fileName;
    QSqlDatabase db = database();
    auto fail = [&](const QString& message) {
        closeThreadConnection();
        mFileName.clear();
        if (error)
            *error = message;
        return false;
    };
    if (!db.isOpen())
        return fail(damagedMessage(fileName, db.lastError().text()));

    // Reading the schema fails on a damaged file; nothing has been written yet.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next())
        return fail(damagedMessage(fileName, probe.lastError().text()));
    const int tables = probe.value(0).toInt();
    if (!probe.exec(QStringLiteral("PRAGMA user_version")) || !probe.next())
        return fail(damagedMessage(fileName, probe.lastError().text()));
    const int version = probe.value(0).toInt();
    probe.finish();

    if (version > schemaVersion()) {
        return fail(QStringLiteral("O catálogo \"%1\" foi criado por uma versão mais recente "
                                   "do Vevez.\nO ficheiro não foi alterado.")
                        .arg(QDir::toNativeSeparators(fileName)));
    }
    if (version < schemaVersion() && tables > 0) {
        // Keep a copy of the catalogue as it was before changing its schema.
        const QString backup = fileName + QStringLiteral(".v%1.bak").arg(version);
        QFile::remove(backup);
        if (!QFile::copy(fileName, backup)) {
            return fail(QStringLiteral("Não foi possível guardar uma cópia do catálogo "
                                       "\"%1\" antes de o actualizar.")
                            .arg(QDir::toNativeSeparators(fileName)));
        }
    }

    QSqlQuery wal(db);
    wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    wal.finish();

    const auto& migrations = SchemaMigrations();
    for (int v = version; v < schemaVersion(); ++v) {
        Transaction transaction(db);
        for (const QString& statement : migrations[size_t(v)]) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                return fail(damagedMessage(fileName, query.lastError().text()));
        }
        QSqlQuery bump(db);
        if (!bump.exec(QStringLiteral("PRAGMA user_version=%1").arg(v + 1)) ||
            !transaction.commit())
            return fail(damagedMessage(fileName, db.lastError().text()));
        qCInfo(lcCatalogue) << "catalogue schema now at version" << v + 1;
    }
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
    if (error)
        *error = query.lastError().text();
    return false;
}

bool Exec(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values,
          QString* error)
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        if (error)
            *error = query.lastError().text();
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
    mActive = mDb.transaction();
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
    return mDb.commit();
}

QString FileTimeText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace vevez
