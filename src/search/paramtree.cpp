/*
 * Reads the distinct values of eight AuxThumb columns into parameter groups, turns ticked value
 * indexes into a parameterised condition, and runs such conditions to get keys, names or whole
 * rows. The kGroups table drives both the empty groups and the loading, so its order is the group
 * index used by the tree, the ticked arrays and the progress callback. A condition's values are
 * bound by position, so they are appended in the same order as its "?" placeholders. Names read by
 * key go through the raw SQLite handle inside one read transaction. The thumbnail of a single row
 * is read on its own.
 */
#include "paramtree.h"

#include "catalogue/catalogue.h"
#include "catalogue/photometadata.h"
#include "core/utils.h"

#include <QDir>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

namespace vevez::search {
namespace {

// Decides how a column's values are shown in the tree and what is stored to search for them.
enum class ValueForm { Text, Integer, Number, Exposure, Date };

struct GroupDefinition
{
    const char* caption;
    const char* column;
    const char* progress;
    ValueForm form;
    bool descending;
};

// descending lists the values from largest to smallest, so the newest dates and the largest sizes
// come first.
constexpr std::array<GroupDefinition, kGroupCount> kGroups{{
    {"Modelos", "EXIF_Make", "Modelos", ValueForm::Text, false},
    {"Sensibilidade ISO", "EXIF_ISO", "ISO", ValueForm::Integer, false},
    {"Aberturas", "EXIF_FNumber", "Aberturas", ValueForm::Number, false},
    {"Velocidades", "EXIF_ExposureTime", "Velocidades", ValueForm::Exposure, true},
    {"Distância Focal", "EXIF_FocalLength", "Distâncias Focais", ValueForm::Number, false},
    {"Data (EXIF)", "EXIF_DateTime", "Data (EXIF)", ValueForm::Date, true},
    {"Largura em pixels (EXIF)", "EXIF_ExifImageWidth", "Largura em pixels (EXIF)",
     ValueForm::Integer, true},
    {"Altura em pixels (EXIF)", "EXIF_ExifImageHeight", "Altura em pixels (EXIF)",
     ValueForm::Integer, true},
}};

// Returns the statement with %1 still in it; the caller fills every %1 with the column. For
// EXIF_ISO it becomes "SELECT DISTINCT EXIF_ISO FROM AuxThumb WHERE EXIF_ISO IS NOT NULL AND
// EXIF_ISO<>0 ORDER BY EXIF_ISO".
QString statementOf(const GroupDefinition& group)
{
    // Texts and dates skip blanks; numbers skip the zero that stands for "not read".
    const QString present = group.form == ValueForm::Text || group.form == ValueForm::Date
                                ? QStringLiteral("%1 IS NOT NULL AND %1<>''")
                                : QStringLiteral("%1 IS NOT NULL AND %1<>0");
    return QStringLiteral("SELECT DISTINCT %1 FROM AuxThumb WHERE ") + present +
           QStringLiteral(" ORDER BY %1") +
           (group.descending ? QStringLiteral(" DESC") : QString());
}

// With statistics SQLite jumps over repeated values when it lists the distinct ones of an
// index, instead of reading every entry: ten times faster on a large index. They are
// gathered again when the index has grown or shrunk much since they were taken.
void refreshStatistics(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    // On any failure it returns quietly and leaves the statistics as they are.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM AuxThumb")) || !query.next())
        return;
    const qint64 rows = query.value(0).toLongLong();
    // Below 1000 rows the statistics are not worth gathering.
    if (rows < 1000)
        return;
    qint64 analysed = 0;
    // The first number of sqlite_stat1's stat is the row count seen when the index was analysed.
    // If the row or the table is missing, analysed stays 0 and the table is analysed.
    if (query.exec(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl='AuxThumb' "
                                  "AND idx='idx_auxthumb_Make'")) &&
        query.next())
        analysed = query.value(0).toString().section(u' ', 0, 0).toLongLong();
    // Statistics are kept while the table is between half and twice the analysed size. With 10000
    // analysed rows, 5000 to 20000 rows keep them, and 25000 rows gather them again.
    if (analysed > 0 && rows <= 2 * analysed && 2 * rows >= analysed)
        return;
    // A sample is enough to tell that values repeat, and keeps this quick.
    query.exec(QStringLiteral("PRAGMA analysis_limit=2000"));
    query.exec(QStringLiteral("ANALYZE AuxThumb"));
    // Restores the unlimited setting so that a later ANALYZE on this connection is not sampled
    // too.
    query.exec(QStringLiteral("PRAGMA analysis_limit=0"));
}

} // namespace

QString IndexHit::fullPath() const
{
    return WithTrailingBackslash(path) + file;
}

// Fills only the caption, column and progress text of each group; texts and values stay empty.
ParameterGroups EmptyParameterGroups()
{
    ParameterGroups groups;
    for (int g = 0; g < kGroupCount; ++g) {
        const GroupDefinition& d = kGroups[size_t(g)];
        groups[size_t(g)].caption = QString::fromUtf8(d.caption);
        groups[size_t(g)].column = QString::fromUtf8(d.column);
        groups[size_t(g)].progressText = QStringLiteral("A inicializar variáveis de Pesquisa (%1)")
                                             .arg(QString::fromUtf8(d.progress));
    }
    return groups;
}

// The groups are reset first, so after a failure the groups already read keep their values and the
// rest stay empty.
bool LoadParameterGroups(const QSqlDatabase& db, ParameterGroups* groups, QString* error,
                         const std::function<void(int)>& progress)
{
    *groups = EmptyParameterGroups();
    // Gathered before the distinct queries so that they can use the statistics.
    refreshStatistics(db);
    for (int g = 0; g < kGroupCount; ++g) {
        if (progress)
            progress(g);
        const GroupDefinition& d = kGroups[size_t(g)];
        ParameterGroup& group = (*groups)[size_t(g)];
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // The column comes from kGroups, not from what the user typed.
        if (!query.exec(statementOf(d).arg(group.column))) {
            if (error)
                *error = DatabaseFailureText(query.lastError());
            return false;
        }
        // Maps each shown fraction to the index of its node. Only exposure values use it.
        QHash<QString, int> exposureNode;
        while (query.next()) {
            const QVariant value = query.value(0);
            switch (d.form) {
            case ValueForm::Text:
                // texts and values grow together, so node i shows texts[i] and searches values[i].
                group.texts << value.toString();
                group.values << value.toString();
                break;
            case ValueForm::Integer:
                group.texts << QString::number(value.toLongLong());
                group.values << value.toLongLong();
                break;
            case ValueForm::Number:
                group.texts << QString::number(value.toDouble());
                group.values << value.toDouble();
                break;
            case ValueForm::Exposure: {
                // Several stored numbers may round to one fraction (1/13 s and 1/15 s
                // both show as "1/10"): the node shows the fraction once and searches
                // every number behind it, or photos at the other speeds could never be
                // found.
                const QString text = FormatExposure(value.toDouble());
                // Rows arrive in descending order, so the first number to round to a fraction
                // creates its node and each later one joins that node's list.
                const auto node = exposureNode.constFind(text);
                if (node != exposureNode.cend()) {
                    QVariantList numbers = group.values[*node].toList();
                    numbers << value.toDouble();
                    group.values[*node] = numbers;
                    break;
                }
                // Uses the size before the append, which is the index of the new node.
                exposureNode.insert(text, int(group.texts.size()));
                group.texts << text;
                // Stored as a list even when it holds one number, so TreeCondition always expands
                // exposure nodes the same way.
                group.values << QVariant(QVariantList{value.toDouble()});
                break;
            }
            case ValueForm::Date: {
                // Shows only the first ten characters while searching for the full stored text.
                // Values that differ after those characters make separate nodes with the same
                // text.
                const QString day = value.toString().left(10);
                group.texts << day;
                group.values << value.toString();
                break;
            }
            }
        }
    }
    return true;
}

// Alternatives within a group are joined with "or" and groups with "AND". If ISO values are 100,
// 200 and 400 and ticks are [2, 0, 2], the ticks become [0, 2], giving "(EXIF_ISO=? or
// EXIF_ISO=?)" with values 100 and 400.
SqlCondition TreeCondition(const ParameterGroups& groups,
                           const std::array<std::vector<int>, kGroupCount>& ticked)
{
    SqlCondition condition;
    QStringList clauses;
    for (int g = 0; g < kGroupCount; ++g) {
        const ParameterGroup& group = groups[size_t(g)];
        // Works on a copy, so sorting and removing duplicates leave the caller's vector alone.
        std::vector<int> indexes = ticked[size_t(g)];
        std::sort(indexes.begin(), indexes.end());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        QStringList alternatives;
        for (int index : indexes) {
            // Indexes outside the group's values are skipped without an error.
            if (index < 0 || index >= group.values.size())
                continue;
            const QVariant& value = group.values[index];
            // An exposure list adds one placeholder and one value for each number behind the
            // fraction.
            const QVariantList each =
                value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
            for (const QVariant& v : each) {
                alternatives << group.column + QStringLiteral("=?");
                condition.values << v;
            }
        }
        // A group with no valid ticks adds no clause, so nothing ticked gives empty sql.
        if (!alternatives.isEmpty())
            clauses << u'(' + alternatives.join(QStringLiteral(" or ")) + u')';
    }
    condition.sql = clauses.join(QStringLiteral(" AND "));
    return condition;
}

// The namesOnly text is what FindIndexRows does in two steps. FindIndexRows itself only runs the
// other form.
QString IndexRowsStatement(const SqlCondition& condition, IndexRows rows)
{
    // Reading a column stored after the thumbnail walks the thumbnail's pages. Without
    // the thumbnails, the condition is answered on its own, where an index holding its
    // columns can serve it, and only the hits are read, from their first bytes.
    QString sql = rows.namesOnly
                      ? QStringLiteral("SELECT aux, path, file FROM AuxThumb WHERE aux IN "
                                       "(SELECT aux FROM AuxThumb WHERE %1)")
                      : QStringLiteral("SELECT aux, path, file, EXIF_DateTimeOriginal, thumb "
                                       "FROM AuxThumb WHERE %1");
    sql = sql.arg(condition.sql);
    if (rows.inFolderOrder)
        sql += QStringLiteral(" ORDER BY path, file");
    return sql;
}

namespace {
// Runs sql, a statement over the condition, with the condition's values bound, reading
// forward only.
bool runCondition(QSqlQuery* query, const QString& sql, const SqlCondition& condition,
                  QString* error)
{
    query->setForwardOnly(true);
    // An empty condition is refused before prepare, since it would leave a bare "WHERE".
    if (condition.sql.isEmpty() || !query->prepare(sql)) {
        if (error)
            *error = condition.sql.isEmpty() ? QStringLiteral("condição vazia")
                                             : DatabaseFailureText(query->lastError());
        return false;
    }
    // Binds by position, in the order the values were appended with their placeholders.
    for (int i = 0; i < condition.values.size(); ++i)
        query->bindValue(i, condition.values[i]);
    if (!query->exec()) {
        if (error)
            *error = DatabaseFailureText(query->lastError());
        return false;
    }
    return true;
}
} // namespace

bool FindIndexKeys(const QSqlDatabase& db, const SqlCondition& condition, std::vector<qint64>* keys,
                   QString* error)
{
    // Cleared first, so a failure leaves no keys.
    keys->clear();
    QSqlQuery query(db);
    if (!runCondition(&query, QStringLiteral("SELECT aux FROM AuxThumb WHERE ") + condition.sql,
                      condition, error))
        return false;
    while (query.next())
        keys->push_back(query.value(0).toLongLong());
    std::sort(keys->begin(), keys->end());
    return true;
}

bool ReadIndexNames(const QSqlDatabase& db, IndexHit* begin, IndexHit* end, QString* error)
{
    sqlite3* handle = SqliteHandle(db);
    if (!handle) {
        if (error)
            *error = QStringLiteral("catálogo fechado");
        return false;
    }
    // One read of the file's state for the whole run, not one a row.
    const bool ownTransaction =
        sqlite3_get_autocommit(handle) != 0 &&
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* statement = nullptr;
    // If prepare fails, rc is not SQLITE_OK, so the loop never runs and the error is reported from
    // the handle.
    int rc = sqlite3_prepare_v2(handle, "SELECT path, file FROM AuxThumb WHERE aux=?", -1,
                                &statement, nullptr);
    auto text = [&](int column) {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
            sqlite3_column_bytes(statement, column));
    };
    // Hits come folder by folder: one folder's name is kept once for all its hits.
    QByteArray lastFolder;
    QString folder;
    for (IndexHit* hit = begin; rc == SQLITE_OK && hit != end; ++hit) {
        sqlite3_bind_int64(statement, 1, hit->aux);
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const QByteArrayView path(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                sqlite3_column_bytes(statement, 0));
            if (path != lastFolder || folder.isNull()) {
                lastFolder = path.toByteArray();
                folder = QString::fromUtf8(lastFolder);
            }
            hit->path = folder;
            hit->file = text(1);
            // Reset to SQLITE_OK so that the loop goes on to the next hit.
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            hit->present = false; // removed since it was found
            rc = SQLITE_OK;
        }
        // Reset before the next key is bound.
        sqlite3_reset(statement);
    }
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    if (ownTransaction)
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK;
}

// With namesOnly, hits come in ascending key order with only aux, path and file. Otherwise each
// row is read with day and thumbnail by one statement.
bool FindIndexRows(const QSqlDatabase& db, const SqlCondition& condition,
                   std::vector<IndexHit>* hits, QString* error, IndexRows rows)
{
    hits->clear();
    if (rows.namesOnly) {
        std::vector<qint64> keys;
        if (!FindIndexKeys(db, condition, &keys, error))
            return false;
        hits->resize(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            (*hits)[i].aux = keys[i];
        return ReadIndexNames(db, hits->data(), hits->data() + hits->size(), error);
    }
    QSqlQuery query(db);
    if (!runCondition(&query, IndexRowsStatement(condition, rows), condition, error))
        return false;
    while (query.next()) {
        IndexHit hit;
        hit.aux = query.value(0).toLongLong();
        hit.path = query.value(1).toString();
        hit.file = query.value(2).toString();
        hit.day = query.value(3).toString();
        hit.thumb = query.value(4).toByteArray();
        hits->push_back(std::move(hit));
    }
    return true;
}

QByteArray ReadIndexThumbnail(const QSqlDatabase& db, qint64 aux)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The result of prepare is not checked; a failure shows up at exec and gives an empty array.
    query.prepare(QStringLiteral("SELECT thumb FROM AuxThumb WHERE aux=?"));
    query.bindValue(0, aux);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toByteArray();
}

} // namespace vevez::search
