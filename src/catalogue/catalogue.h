#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <array>
#include <initializer_list>

// The catalogue: one SQLite file in the home folder holding the eight tables.
// Each thread that touches it gets a connection of its own (database()); values only
// ever reach SQL as bound parameters.

namespace vevez {

class Catalogue
{
public:
    // Highest schema version this build knows; see schema.cpp.
    static int schemaVersion();

    Catalogue() = default;
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // Opens (creating when missing) the catalogue file and brings its schema up to
    // date. A file that is not a SQLite database, or is damaged, is left untouched and
    // open() returns false with a Portuguese message naming the file.
    bool open(const QString& fileName, QString* error);
    bool isOpen() const { return !mFileName.isEmpty(); }
    QString fileName() const { return mFileName; }

    // The calling thread's connection, made on first use. Worker threads that are about
    // to end call closeThreadConnection().
    QSqlDatabase database() const;
    void closeThreadConnection() const;

private:
    QString connectionName() const;
    bool configure(QSqlDatabase& db, QString* error) const;

    QString mFileName;
};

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

// Groups many writes into one commit; rolls back unless commit() was called.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool commit();

private:
    QSqlDatabase mDb;
    bool mActive = false;
};

// The form file times take in AuxThumb.time (UTC, milliseconds).
QString FileTimeText(const QDateTime& time);

} // namespace vevez
