#pragma once

#include "catalogue/exifcolumns.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>

// The 42-property EXIF search: the initial and final value of every property, the
// parameter file that carries them from the search window to the search, the condition
// on the photo index, and the checks the window makes before a search starts.

namespace vevez {

struct PhotoMetadata;

namespace search {

inline constexpr int kPropertyCount = int(kExifColumns.size());
inline constexpr int kExposureTimeRow = 10; // index of "ExposureTime" (grid row 11)

// How the catalogue condition treats a property.
enum class CatalogueKind { Text, Integer, Number, Date, Exposure };
// How the disk search compares a property with a file's value.
enum class DiskKind { Text, Integer, Number, Number2, Exposure };

CatalogueKind CatalogueKindOf(int property);
DiskKind DiskKindOf(int property);
QString PropertyName(int property);
QString ColumnName(int property); // "EXIF_" + name

struct SearchPair
{
    QString initial;
    QString final;
    bool empty() const { return initial.isEmpty() && final.isEmpty(); }
};
using SearchPairs = std::array<SearchPair, kPropertyCount>;

// A condition with "?" placeholders and the values to bind to them, in order.
struct SqlCondition
{
    QString sql;
    QVariantList values;
};

inline constexpr char kParametersFileName[] = "PARMS_FIND_EXIF.INI";
inline constexpr char kParametersSection[] = "Parms";
inline constexpr char kSearchPathKey[] = "SEARCH_PATH";

// What the user typed in one row of the grid, made ready to be written: spaces removed;
// for ExposureTime the first "," becomes "." and only "-./\" and digits stay; when only
// one value is given the other takes it.
SearchPair CleanGridRow(int property, const SearchPair& typed);

// Empties the "Parms" section and writes one key per non-empty pair plus SEARCH_PATH.
// *written receives the number of properties written. False with a message when the
// file cannot be written.
bool WriteSearchParameters(const QString& file, const SearchPairs& pairs,
                           const QString& startFolder, int* written, QString* error);
// The pairs (upper case) and the start folder of the last search. Missing keys and
// unreadable values give empty pairs.
SearchPairs ReadSearchParameters(const QString& file, QString* startFolder = nullptr);

// Checks one value typed for a property before the search starts; false with a
// Portuguese message naming the property when a number, whole number or exposure time
// does not read as one. Empty values are fine.
bool CheckSearchValue(int property, const QString& value, QString* message);

// "2006-05-21" from "21-05-2006" or from a year-first date of 10 characters written
// with "-", ":" or "/"; empty for anything else.
QString NormaliseSearchDate(const QString& value);
// Seconds from "1/250", " 1 / 250 " or a plain decimal number; false otherwise.
bool ParseExposure(const QString& text, double* seconds);
// A number typed with "." or ",".
bool ParseDecimal(const QString& text, double* value);

// The condition on AuxThumb for the pairs. False with a Portuguese message when no
// pair gives a clause or a value cannot be used (a number that is not a number, a
// date that is not a date).
bool BuildExifWhereClause(const SearchPairs& pairs, SqlCondition* condition, QString* message);

// The exposure time as the disk search compares it: whole seconds as an integer,
// else a reduced fraction, else "1/N" for the N whose inverse matches six decimals.
QString ExposureAsFraction(double seconds);

// The disk search's comparison of a file's metadata with the pairs.
class ExifCriteria
{
public:
    // False with a Portuguese message when a limit does not read as the number its
    // property needs.
    bool prepare(const SearchPairs& pairs, QString* message);
    bool isEmpty() const;
    bool matches(const PhotoMetadata& metadata) const;

private:
    struct Limit
    {
        bool active = false;
        QString initialText;
        QString finalText;
        double low = 0;
        double high = 0;
    };
    std::array<Limit, kPropertyCount> mLimits;
};

} // namespace search
} // namespace vevez
