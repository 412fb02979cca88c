// Replacing a damaged catalogue: the damaged file is kept under a new name, and a new
// catalogue comes from the backup copy or from what can still be read of the old one.
// And bringing back the backup copy of a catalogue that went missing or empty.

#include "catalogue.h"
#include "cataloguehealth.h"
#include "core/durablefile.h"
#include "core/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace vevez {
namespace {

bool renameFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// "vevez.db.danificado", or with the time when that name is taken already.
QString keptName(const QString& fileName)
{
    const QString plain = fileName + QStringLiteral(".danificado");
    if (!QFileInfo::exists(plain))
        return plain;
    return plain + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss"));
}

// A whole copy of the file in place of `to`, durable before it is there; `to` stays as it
// was when the copy fails.
bool copyDurably(const QString& from, const QString& to, QString* error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    return WriteFileDurably(
        to,
        [&source](QIODevice& out, QString* why) {
            QByteArray chunk;
            while (!(chunk = source.read(1024 * 1024)).isEmpty()) {
                if (out.write(chunk) != chunk.size())
                    return false;
            }
            if (source.error() != QFileDevice::NoError) {
                *why = source.errorString();
                return false;
            }
            return true;
        },
        error);
}

// The newest usable copy: the daily backup, else the copy made before the last schema
// change.
QString soundBackup(const QString& fileName)
{
    QStringList candidates{Catalogue::backupFileName(fileName)};
    const QFileInfo info(fileName);
    const QFileInfoList older = info.dir().entryInfoList(
        {info.fileName() + QStringLiteral(".v*.bak")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : older)
        candidates << file.absoluteFilePath();
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).size() > 0 && QuickCheck(candidate, nullptr) == CheckResult::Sound)
            return candidate;
    }
    return {};
}

struct Column
{
    QString name;
    bool integerKey = false;
};

QList<Column> columnsOf(sqlite3* db, const QString& table)
{
    QList<Column> columns;
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            Column column;
            column.name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
            const QString type =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
            column.integerKey = sqlite3_column_int(statement, 5) == 1 &&
                                type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            columns << column;
        }
    }
    sqlite3_finalize(statement);
    return columns;
}

// Copies every row of the table that can be read: forwards until a damaged page stops
// the reading, then backwards from the end to the same place, so that one bad page
// costs only the rows on it. Returns the rows copied.
int salvageTable(sqlite3* from, sqlite3* to, const QString& table)
{
    const QList<Column> columns = columnsOf(to, table);
    if (columns.isEmpty())
        return 0;
    QStringList names;
    bool hasIntegerKey = false;
    for (const Column& column : columns) {
        names << QStringLiteral("\"%1\"").arg(column.name);
        hasIntegerKey = hasIntegerKey || column.integerKey;
    }
    // Tables without a key of their own keep their row numbers too, so that the two
    // passes never copy a row twice.
    const QString list = (hasIntegerKey ? QString() : QStringLiteral("rowid, ")) + names.join(u',');
    const int count = int(columns.size()) + (hasIntegerKey ? 0 : 1);
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    const QByteArray insertSql = QStringLiteral("INSERT OR IGNORE INTO \"%1\" (%2) VALUES (%3)")
                                     .arg(table, list, marks.join(u','))
                                     .toUtf8();
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(to, insertSql.constData(), -1, &insert, nullptr) != SQLITE_OK)
        return 0;
    int copied = 0;
    for (const char* order : {"ASC", "DESC"}) {
        const QByteArray selectSql =
            QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid %3")
                .arg(hasIntegerKey ? QStringLiteral("rowid, ") + names.join(u',') : list, table,
                     QLatin1String(order))
                .toUtf8();
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(from, selectSql.constData(), -1, &select, nullptr) != SQLITE_OK)
            continue;
        const int skip = hasIntegerKey ? 1 : 0; // the rowid only orders the reading
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int i = 0; i < count; ++i)
                sqlite3_bind_value(insert, i + 1, sqlite3_column_value(select, i + skip));
            if (sqlite3_step(insert) == SQLITE_DONE && sqlite3_changes(to) > 0)
                ++copied;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(select);
    }
    sqlite3_finalize(insert);
    // Numbers given once are never given again, also after the rescue.
    const QByteArray sequenceSql =
        QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(table).toUtf8();
    sqlite3_stmt* sequence = nullptr;
    if (sqlite3_prepare_v2(from, sequenceSql.constData(), -1, &sequence, nullptr) == SQLITE_OK &&
        sqlite3_step(sequence) == SQLITE_ROW) {
        const qint64 seq = sqlite3_column_int64(sequence, 0);
        const QByteArray update =
            QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name = '%2'")
                .arg(seq)
                .arg(table)
                .toUtf8();
        sqlite3_exec(to, update.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(sequence);
    return copied;
}

} // namespace

bool ReplaceDamagedCatalogue(const QString& fileName, bool fromBackup, QString* keptAs,
                             QString* error)
{
    const QString file = QDir::toNativeSeparators(fileName);
    const QString backup = fromBackup ? soundBackup(fileName) : QString();
    if (fromBackup && backup.isEmpty()) {
        *error = QStringLiteral("Não há uma cópia de segurança do catálogo \"%1\" que se possa "
                                "usar.")
                     .arg(file);
        return false;
    }

    // The damaged file and its journal go aside together, as they are.
    const QString kept = keptName(fileName);
    if (!renameFile(fileName, kept)) {
        *error =
            QStringLiteral("Não foi possível pôr de lado o catálogo danificado \"%1\".").arg(file);
        return false;
    }
    if (QFileInfo::exists(fileName + QStringLiteral("-wal")))
        renameFile(fileName + QStringLiteral("-wal"), kept + QStringLiteral("-wal"));
    QFile::remove(fileName + QStringLiteral("-shm"));
    QFile::remove(Catalogue::sessionMarkerName(fileName));
    if (keptAs)
        *keptAs = kept;

    const auto putBack = [&](const QString& message) {
        QFile::remove(fileName);
        QFile::remove(fileName + QStringLiteral("-wal"));
        QFile::remove(fileName + QStringLiteral("-shm"));
        renameFile(kept, fileName);
        if (QFileInfo::exists(kept + QStringLiteral("-wal")))
            renameFile(kept + QStringLiteral("-wal"), fileName + QStringLiteral("-wal"));
        *error = message;
        return false;
    };

    if (!backup.isEmpty()) {
        QString copyError;
        if (!copyDurably(backup, fileName, &copyError))
            return putBack(QStringLiteral("Não foi possível repor a cópia de segurança \"%1\": %2")
                               .arg(QDir::toNativeSeparators(backup), copyError));
        return true;
    }

    // A new catalogue with what the old one still gives; the photo index starts empty.
    {
        Catalogue fresh;
        QString openError;
        if (!fresh.open(fileName, &openError))
            return putBack(openError);
    }
    const ScopedInspection inspection;
    const ReaderTidy tidy(kept);
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    const QByteArray fromName = QFile::encodeName(kept);
    const QByteArray toName = QFile::encodeName(fileName);
    if (sqlite3_open_v2(fromName.constData(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open_v2(toName.constData(), &to, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(to, 5000);
        sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
        for (const char* table :
             {"PastasFavoritas", "Favoritas", "FavoritasNet", "PastasFavoritasMusic",
              "FavoritasMusic", "PastasPartilhadas", "FavoritasPart"}) {
            const int rows = salvageTable(from, to, QString::fromLatin1(table));
            qCInfo(lcCatalogue) << "rescued" << rows << "rows of" << table;
        }
        if (sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            qCWarning(lcCatalogue) << "rescued rows not kept:" << sqlite3_errmsg(to);
    }
    sqlite3_close_v2(from);
    sqlite3_close_v2(to);
    return true;
}

QString UserRowsText(const UserRows& rows)
{
    const struct
    {
        int count;
        const char* one;
        const char* many;
    } kinds[] = {
        {rows.favouriteFolders, "pasta de favoritas", "pastas de favoritas"},
        {rows.photos, "foto favorita", "fotos favoritas"},
        {rows.webPages, "favorita da Internet", "favoritas da Internet"},
        {rows.musicFolders, "pasta de músicas favoritas", "pastas de músicas favoritas"},
        {rows.music, "música favorita", "músicas favoritas"},
        {rows.contacts, "contacto", "contactos"},
        {rows.received, "ficheiro recebido", "ficheiros recebidos"},
    };
    QStringList parts;
    for (const auto& kind : kinds) {
        if (kind.count > 0)
            parts << QStringLiteral("%1 %2")
                         .arg(kind.count)
                         .arg(QString::fromUtf8(kind.count == 1 ? kind.one : kind.many));
    }
    if (parts.isEmpty())
        return QStringLiteral("nenhuma favorita nem contacto");
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
}

std::optional<BackupOffer> BackupOfLostCatalogue(const QString& fileName)
{
    const QFileInfo catalogue(fileName);
    // An empty file whose journal holds pages is not lost: the engine reads them there.
    if (catalogue.size() > 0 || QFileInfo(fileName + QStringLiteral("-wal")).size() > 0)
        return std::nullopt;
    const QString backup = Catalogue::backupFileName(fileName);
    const std::optional<UserRows> rows = CountUserRows(backup);
    if (!rows || rows->total() == 0)
        return std::nullopt;
    return BackupOffer{backup, QFileInfo(backup).lastModified(), *rows};
}

bool RestoreCatalogueBackup(const QString& fileName, const QString& backup, QString* error)
{
    QString copyError;
    if (!copyDurably(backup, fileName, &copyError)) {
        *error = QStringLiteral("Não foi possível repor a cópia de segurança \"%1\" do catálogo: "
                                "%2")
                     .arg(QDir::toNativeSeparators(backup), copyError);
        return false;
    }
    // The journal of the empty file must not be taken for the restored one's.
    QFile::remove(fileName + QStringLiteral("-wal"));
    QFile::remove(fileName + QStringLiteral("-shm"));
    qCInfo(lcCatalogue) << "catalogue restored from" << backup;
    return true;
}

QString BackupAsideName(const QString& backup)
{
    const QDateTime time = QFileInfo(backup).lastModified();
    const QString plain = backup + time.toString(QStringLiteral(".yyyy-MM-dd"));
    if (!QFileInfo::exists(plain))
        return plain;
    return plain + time.toString(QStringLiteral("-HHmmss"));
}

bool SetBackupAside(const QString& backup, QString* keptAs, QString* error)
{
    const QString aside = BackupAsideName(backup);
    if (QFileInfo::exists(aside) || !renameFile(backup, aside)) {
        *error = QStringLiteral("Não foi possível pôr de lado a cópia de segurança \"%1\".")
                     .arg(QDir::toNativeSeparators(backup));
        return false;
    }
    if (keptAs)
        *keptAs = aside;
    return true;
}

} // namespace vevez
