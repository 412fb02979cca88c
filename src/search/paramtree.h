#pragma once

#include "exifsearch.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The parameter tree of the "Pesquisar" bar: the distinct values of eight EXIF
// properties found in the photo index, and the condition made from the ticked ones
// (alternatives within a group, groups combined).

namespace vevez::search {

inline constexpr int kGroupCount = 8;

struct ParameterGroup
{
    QString caption;      // "Modelos", "Sensibilidade ISO", ...
    QString column;       // AuxThumb column
    QString progressText; // shown while the group is read
    QStringList texts;    // what each value node shows
    // What each node searches for: the stored value, or for an exposure node the list
    // of every stored number that shows as its fraction.
    QVariantList values;
};
using ParameterGroups = std::array<ParameterGroup, kGroupCount>;

// The eight groups with their captions and columns, without values.
ParameterGroups EmptyParameterGroups();

// Reads the values of every group from the photo index. progress(group) is called
// before each group is read (0 to 7). False with the driver's message on failure; the
// groups read so far are kept.
bool LoadParameterGroups(const QSqlDatabase& db, ParameterGroups* groups, QString* error,
                         const std::function<void(int)>& progress = {});

// ticked[g] lists the ticked value indexes of group g (any order). Empty sql when
// nothing is ticked.
SqlCondition TreeCondition(const ParameterGroups& groups,
                           const std::array<std::vector<int>, kGroupCount>& ticked);

// One row of the photo index found by a search or listed for a day.
struct IndexHit
{
    qint64 aux = 0;
    QString path;
    QString file;
    QString day;      // not read with IndexRows::namesOnly
    QByteArray thumb; // JPEG bytes, may be empty; not read with IndexRows::namesOnly
    // Whether the file is on disk, when whoever found the row has looked already.
    std::optional<bool> present;
    QString fullPath() const;
};

struct IndexRows
{
    // Folder and file order; otherwise the order of the rows in the index, so the first
    // hit comes without sorting them all.
    bool inFolderOrder = false;
    // Only aux, path and file, in the order of the keys (inFolderOrder does not apply). The rows
    // are found through the narrowest index that answers the condition (FindIndexKeys), then each
    // hit's names are read from the first bytes of its row (ReadIndexNames); the thumbnails, stored
    // in the middle of each row, are left for whoever draws them (ReadIndexThumbnail).
    bool namesOnly = false;
};

// "select ... from AuxThumb where <condition>"; with namesOnly, the one statement that
// does what FindIndexRows does in two steps.
QString IndexRowsStatement(const SqlCondition& condition, IndexRows rows);
bool FindIndexRows(const QSqlDatabase& db, const SqlCondition& condition,
                   std::vector<IndexHit>* hits, QString* error, IndexRows rows = {});

// The keys (aux) of the rows that meet the condition, in ascending order.
bool FindIndexKeys(const QSqlDatabase& db, const SqlCondition& condition, std::vector<qint64>* keys,
                   QString* error);
// Fills in path and file of the hits [begin, end) from their rows, by aux. A hit whose
// row is gone is marked as not present. Any thread, on a connection of its own.
bool ReadIndexNames(const QSqlDatabase& db, IndexHit* begin, IndexHit* end, QString* error);

// The stored thumbnail of one row of the photo index; empty when the row has none or
// is gone.
QByteArray ReadIndexThumbnail(const QSqlDatabase& db, qint64 aux);

// More hits than this draw a warning before they are listed.
inline constexpr int kManyHits = 300;

} // namespace vevez::search
