#pragma once

// Real catalogue files for the tests: made through the program's own Catalogue, then
// looked at or altered with the engine directly, as another program (or a bad disk)
// would.

#include "catalogue/catalogue.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

// Runs statements on the file through a connection of its own; false on any error.
inline bool RawExec(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    char* message = nullptr;
    ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK;
    if (message) {
        ADD_FAILURE() << message;
        sqlite3_free(message);
    }
    sqlite3_close_v2(db);
    return ok;
}

// The first column of the first row, as text; empty on any error.
inline QString RawValue(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    QString value;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return value;
}

// A catalogue with two favourite folders, three favourites and `photos` index rows
// (small thumbnails, so that every page is a page of the tables' structure), left
// closed with everything in the main file.
inline void MakeCatalogue(const QString& file, int photos = 300)
{
    vevez::Catalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.open(file, &error)) << error.toStdString();
    const QSqlDatabase db = catalogue.database();
    ASSERT_TRUE(vevez::Exec(db,
                            "INSERT INTO PastasFavoritas (local, NomeFavoritas) VALUES "
                            "(1, 'Férias'), (1, 'Família')",
                            {}));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(vevez::Exec(db, "INSERT INTO Favoritas (stars, path, file) VALUES (1, ?, ?)",
                                {QStringLiteral("/fotos"), QStringLiteral("f%1.jpg").arg(i)}));
    vevez::Transaction transaction(db);
    for (int i = 0; i < photos; ++i)
        ASSERT_TRUE(vevez::Exec(db,
                                "INSERT INTO AuxThumb (path, file, time, size, thumb, EXIF_Make) "
                                "VALUES (?, ?, '2020-01-01T00:00:00.000', 1000, ?, 'Canon')",
                                {QStringLiteral("/fotos/%1").arg(i / 50),
                                 QStringLiteral("IMG_%1.JPG").arg(i), QByteArray(200, char(i))}));
    ASSERT_TRUE(transaction.commit());
    vevez::RunQuery(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// 400 random bytes (from the seed) over the start of the page: its header and cell
// pointers, which the structure check reads.
inline QByteArray DamagedCopy(QByteArray bytes, int page, quint32 seed)
{
    QRandomGenerator random(seed);
    const qsizetype offset = qsizetype(page) * 4096;
    for (qsizetype i = offset; i < offset + 400 && i < bytes.size(); ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

inline int PageOf(const QString& file, const char* table)
{
    const QString sql = QStringLiteral("SELECT rootpage - 1 FROM sqlite_master WHERE name = '%1'")
                            .arg(QLatin1String(table));
    return RawValue(file, sql.toUtf8().constData()).toInt();
}

// Makes the file look written `days` ago, as a copy made at an earlier start is.
inline void AgeFile(const QString& file, int days)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days),
                              QFileDevice::FileModificationTime));
}
