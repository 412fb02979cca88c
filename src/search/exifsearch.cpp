/*
 * Turns the initial and final value typed for each EXIF property into two kinds of search.
 * BuildExifWhereClause makes a placeholder condition for the catalogue, choosing each clause by
 * CatalogueKindOf and appending the bound values in the order of their placeholders.
 * ExifCriteria::prepare makes per-property limits for the disk walk, chosen by DiskKindOf, and
 * matches tests one file's metadata against all of them. The pairs travel through the parameter
 * file: CleanGridRow tidies a row, WriteSearchParameters stores it and ReadSearchParameters reads
 * it back upper case. The decimal, exposure and date parsers are shared by the window's checks and
 * both searches.
 */
#include "exifsearch.h"

#include "catalogue/catalogue.h"
#include "catalogue/photometadata.h"
#include "core/settings.h"
#include "core/utils.h"

#include <QDate>

#include <cmath>
#include <utility>

namespace vevez::search {
namespace {

// Linear search of kExifColumns by name; -1 when absent, so an absent name matches no valid
// property in isOneOf.
int indexOf(std::string_view name)
{
    for (int i = 0; i < kPropertyCount; ++i) {
        if (kExifColumns[size_t(i)].name == name)
            return i;
    }
    return -1;
}

// Compares indexes, so each kind follows the names in kExifColumns rather than fixed row numbers.
bool isOneOf(int property, std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names) {
        if (indexOf(name) == property)
            return true;
    }
    return false;
}

// Spaces at the ends are allowed; on failure *value is left as it was, so a caller's default (-1
// in prepare) stands.
bool parseInteger(const QString& text, qint64* value)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok)
        *value = v;
    return ok;
}

QString quoted(const QString& value)
{
    return u'"' + value + u'"';
}

// Both limits in ascending order: a range typed from the larger to the smaller value
// means the same range to the person who typed it.
void ordered(double* low, double* high)
{
    if (*low > *high)
        std::swap(*low, *high);
}

// The values a search by text can match, told by their first character, so that an
// index on the column reads only those rows and the capitals are worked out for them
// alone. A start in ASCII is matched by a value that begins with the same character in
// either case, or with one beyond ASCII, whose capitals may be spelt in ASCII ("ﬁ" is
// "FI"). A start beyond ASCII gives no such limit. The values are added to `values` in
// the order of their places in the returned text.
QString firstCharacterRanges(const QString& column, const QStringList& upperStarts,
                             QVariantList* values)
{
    QList<char16_t> firsts;
    for (const QString& start : upperStarts) {
        const char16_t first = start.isEmpty() ? 0 : start.front().unicode();
        // An empty or non-ASCII start returns empty text with nothing added to values, and the
        // caller then uses the LIKE test alone.
        if (first == 0 || first >= 0x80)
            return {};
        if (!firsts.contains(first))
            firsts << first;
        // Starts arrive upper case, so only 'A' to 'Z' gain a lower-case twin (+32); digits and
        // punctuation do not.
        if (first >= u'A' && first <= u'Z' && !firsts.contains(char16_t(first + 32)))
            firsts << char16_t(first + 32);
    }
    QStringList ranges;
    for (char16_t first : std::as_const(firsts)) {
        // For starts "NIKON" and "NIKON" firsts holds 'N' and 'n', giving two ranges bound to
        // "N","O" and "n","o", then a last test bound to U+0080.
        ranges << QStringLiteral("(%1>=? and %1<?)").arg(column);
        *values << QString(QChar(first)) << QString(QChar(char16_t(first + 1)));
    }
    ranges << QStringLiteral("%1>=?").arg(column);
    *values << QString(QChar(char16_t(0x80)));
    return ranges.join(QStringLiteral(" or "));
}

} // namespace

// Date properties are dates here but text on disk, and ExposureIndex is whole here but Number2 on
// disk; any name in none of the lists is Number.
CatalogueKind CatalogueKindOf(int property)
{
    if (isOneOf(property, {"ImageDescription", "Make", "Model", "Software", "Copyright",
                           "ExifVersion", "SubsecTime", "SubsecTimeOriginal", "SubsecTimeDigitized",
                           "FlashPixVersion", "RelatedSoundFile"}))
        return CatalogueKind::Text;
    if (isOneOf(property, {"DateTime", "DateTimeOriginal", "DateTimeDigitized"}))
        return CatalogueKind::Date;
    if (property == kExposureTimeRow)
        return CatalogueKind::Exposure;
    if (isOneOf(property,
                {"Orientation", "ISO", "ExposureProgram", "MeteringMode", "LightSource", "Flash",
                 "ColorSpace", "ExifImageWidth", "ExifImageHeight", "FocalPlaneResolutionUnit",
                 "ExposureIndex", "SensingMethod", "FileSource", "SceneType"}))
        return CatalogueKind::Integer;
    return CatalogueKind::Number;
}

// Only XResolution and YResolution compare unrounded; every numeric property not listed as whole
// falls to Number2.
DiskKind DiskKindOf(int property)
{
    if (isOneOf(property, {"ImageDescription", "Make", "Model", "Software", "DateTime", "Copyright",
                           "ExifVersion", "DateTimeOriginal", "DateTimeDigitized", "SubsecTime",
                           "SubsecTimeOriginal", "SubsecTimeDigitized", "FlashPixVersion",
                           "RelatedSoundFile"}))
        return DiskKind::Text;
    if (property == kExposureTimeRow)
        return DiskKind::Exposure;
    if (isOneOf(property, {"XResolution", "YResolution"}))
        return DiskKind::Number;
    if (isOneOf(property, {"Orientation", "ISO", "ExposureProgram", "MeteringMode", "LightSource",
                           "Flash", "ColorSpace", "ExifImageWidth", "ExifImageHeight",
                           "FocalPlaneResolutionUnit", "SensingMethod", "FileSource", "SceneType"}))
        return DiskKind::Integer;
    return DiskKind::Number2;
}

QString PropertyName(int property)
{
    // Precondition: 0 <= property < kPropertyCount; the index is used unchecked.
    const std::string_view name = kExifColumns[size_t(property)].name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString ColumnName(int property)
{
    return QStringLiteral("EXIF_") + PropertyName(property);
}

SearchPair CleanGridRow(int property, const SearchPair& typed)
{
    auto clean = [property](QString value) {
        // Only the ends: models and makes hold inner spaces ("NIKON D700").
        value = value.trimmed();
        if (property != kExposureTimeRow)
            return value;
        // Only the first comma becomes a point, and anything but digits and "-./\" is dropped: "
        // 1/125 s" gives "1/125".
        const qsizetype comma = value.indexOf(u',');
        if (comma >= 0)
            value[comma] = u'.';
        QString kept;
        for (QChar c : std::as_const(value)) {
            if (c.isDigit() || c == u'-' || c == u'.' || c == u'/' || c == u'\\')
                kept += c;
        }
        return kept;
    };
    SearchPair pair{clean(typed.initial), clean(typed.final)};
    // One value fills the other: initial "200" with an empty final gives 200 to 200.
    if (pair.initial.isEmpty())
        pair.initial = pair.final;
    if (pair.final.isEmpty())
        pair.final = pair.initial;
    return pair;
}

bool WriteSearchParameters(const QString& file, const SearchPairs& pairs,
                           const QString& startFolder, int* written, QString* error)
{
    *written = 0;
    // The section is emptied first so a property cleared in the grid loses its old values.
    if (!ClearSettingsSection(file, QLatin1String(kParametersSection), error))
        return false;
    for (int i = 0; i < kPropertyCount; ++i) {
        const SearchPair& pair = pairs[size_t(i)];
        if (pair.empty())
            continue;
        const QString value = QStringLiteral("V_INICIAL=[") + pair.initial +
                              QStringLiteral("]  V_FINAL=[") + pair.final + u']';
        if (!WriteSetting(file, QLatin1String(kParametersSection), PropertyName(i), value, error))
            return false;
        // Counts properties only; SEARCH_PATH is written last and not counted.
        ++*written;
    }
    return WriteSetting(file, QLatin1String(kParametersSection), QLatin1String(kSearchPathKey),
                        startFolder, error);
}

SearchPairs ReadSearchParameters(const QString& file, QString* startFolder)
{
    SearchPairs pairs;
    for (int i = 0; i < kPropertyCount; ++i) {
        // The whole value is upper-cased before the labels are looked up, so labels match in any
        // case and the pairs come back upper case.
        const QString value =
            ReadSetting(file, QLatin1String(kParametersSection), PropertyName(i)).toUpper();
        pairs[size_t(i)].initial = TextInBrackets(QStringLiteral("V_INICIAL"), value);
        pairs[size_t(i)].final = TextInBrackets(QStringLiteral("V_FINAL"), value);
    }
    if (startFolder)
        *startFolder =
            ReadSetting(file, QLatin1String(kParametersSection), QLatin1String(kSearchPathKey));
    return pairs;
}

bool ParseDecimal(const QString& text, double* value)
{
    QString t = text.trimmed();
    // "1,5" gives 1.5; infinities and NaN are refused.
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool ParseExposure(const QString& text, double* seconds)
{
    // "1/250" gives 0.004; without a slash the text must be a decimal of zero or more, so empty
    // text fails.
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return ParseDecimal(text, seconds) && *seconds >= 0;
    qint64 a = 0;
    qint64 b = 0;
    // Both sides must be whole numbers and the denominator non-zero: "1/0" and "1.5/2" fail.
    if (!parseInteger(text.left(slash), &a) || !parseInteger(text.mid(slash + 1), &b) || b == 0)
        return false;
    *seconds = double(a) / double(b);
    return true;
}

QString NormaliseSearchDate(const QString& value)
{
    if (value.size() != 10)
        return {};
    // A separator at index 2 means day first: "21/05/2006" becomes "21-05-2006" and DmyToYmd
    // converts it.
    if (value[2] == u'-' || value[2] == u'/') {
        QString dmy = value;
        dmy[2] = dmy[5] = u'-';
        return DmyToYmd(dmy);
    }
    // Otherwise year first, whatever stands at 4 and 7: "2006:05:21" gives "2006-05-21", while
    // "2006-02-30" gives empty because QDate rejects it.
    QString ymd = value;
    ymd[4] = ymd[7] = u'-';
    return QDate::fromString(ymd, QStringLiteral("yyyy-MM-dd")).isValid() ? ymd : QString();
}

bool CheckSearchValue(int property, const QString& value, QString* message)
{
    if (value.isEmpty())
        return true;
    const QString name = PropertyName(property);
    const DiskKind kind = DiskKindOf(property);
    const CatalogueKind catalogueKind = CatalogueKindOf(property);
    double number = 0;
    qint64 whole = 0;
    if (kind == DiskKind::Exposure) {
        if (ParseExposure(value, &number))
            return true;
        *message = QStringLiteral("O valor %1 indicado para %2 não é um tempo de exposição "
                                  "válido.\rEscreva-o como fracção (1/125) ou em segundos (2).")
                       .arg(quoted(value), name);
        return false;
    }
    // A property whole in the catalogue but not on disk also accepts a decimal, as the disk search
    // compares it as one.
    if (kind == DiskKind::Integer || catalogueKind == CatalogueKind::Integer) {
        if (parseInteger(value, &whole) ||
            (kind != DiskKind::Integer && ParseDecimal(value, &number)))
            return true;
        *message = QStringLiteral("O valor %1 indicado para %2 não é um número inteiro.")
                       .arg(quoted(value), name);
        return false;
    }
    if (kind == DiskKind::Number || kind == DiskKind::Number2) {
        if (ParseDecimal(value, &number))
            return true;
        *message =
            QStringLiteral("O valor %1 indicado para %2 não é um número.").arg(quoted(value), name);
        return false;
    }
    // Text and date values are not checked here.
    return true;
}

bool BuildExifWhereClause(const SearchPairs& pairs, SqlCondition* condition, QString* message)
{
    *condition = {};
    QString& sql = condition->sql;
    QVariantList& values = condition->values;
    QString joiner;
    // joiner is empty for the first clause, so clauses are joined by " AND " with none in front.
    auto append = [&](const QString& clause) {
        sql += joiner + clause;
        joiner = QStringLiteral(" AND ");
    };
    auto fail = [&](const QString& text) {
        *message = QStringLiteral("Parâmetros de pesquisa incorrectos!\r") + text;
        *condition = {};
        return false;
    };

    for (int i = 0; i < kPropertyCount; ++i) {
        const SearchPair& pair = pairs[size_t(i)];
        const QString column = ColumnName(i);
        const QString name = PropertyName(i);
        switch (CatalogueKindOf(i)) {
        case CatalogueKind::Text: {
            if (pair.initial.isEmpty())
                break;
            // Each text value matches by prefix: upper-cased, LIKE wildcards escaped, then '%'.
            const QString upperInitial = pair.initial.toUpper();
            const QString upperFinal = (pair.final.isEmpty() ? pair.initial : pair.final).toUpper();
            const QString initial = EscapeLike(upperInitial) + u'%';
            const QString final = EscapeLike(upperFinal) + u'%';
            QVariantList rangeValues;
            const QString ranges =
                firstCharacterRanges(column, {upperInitial, upperFinal}, &rangeValues);
            // The same start twice is looked for once: the second test would only
            // repeat the first.
            QString test = QStringLiteral("(upper(%1) like ? escape '\\')").arg(column);
            if (final != initial)
                test =
                    u'(' + test + QStringLiteral(" or (upper(%1) like ? escape '\\'))").arg(column);
            if (ranges.isEmpty()) {
                append(test);
            } else {
                append(QStringLiteral("((%1) and %2)").arg(ranges, test));
                // Range values go in before the LIKE values because the range text comes first in
                // the clause, keeping values in placeholder order.
                values << rangeValues;
            }
            values << initial;
            if (final != initial)
                values << final;
            break;
        }
        case CatalogueKind::Integer: {
            qint64 low = 0;
            qint64 high = 0;
            // A value that is not whole, or -1 at either end, skips the property without an error,
            // unlike Number below.
            if (pair.initial.isEmpty() || !parseInteger(pair.initial, &low) ||
                !parseInteger(pair.final, &high) || low == -1 || high == -1)
                break;
            if (low > high)
                std::swap(low, high);
            append(QStringLiteral("((%1>=?) and (%1<=?))").arg(column));
            values << low << high;
            break;
        }
        case CatalogueKind::Number: {
            if (pair.initial.isEmpty())
                break;
            double low = 0;
            double high = 0;
            // A number that does not parse fails the whole condition.
            if (!ParseDecimal(pair.initial, &low) || !ParseDecimal(pair.final, &high))
                return fail(QStringLiteral("%1: o intervalo %2 a %3 não é numérico.")
                                .arg(name, quoted(pair.initial), quoted(pair.final)));
            ordered(&low, &high);
            append(QStringLiteral("((%1>=?) and (%1<=?))").arg(column));
            values << low << high;
            break;
        }
        case CatalogueKind::Date: {
            if (pair.initial.isEmpty())
                break;
            QString from = NormaliseSearchDate(pair.initial);
            QString to = NormaliseSearchDate(pair.final.isEmpty() ? pair.initial : pair.final);
            if (from.isEmpty() || to.isEmpty())
                return fail(QStringLiteral("%1: indique as datas como dd-mm-aaaa ou "
                                           "aaaa-mm-dd (%2 a %3).")
                                .arg(name, quoted(pair.initial), quoted(pair.final)));
            // Normalised dates are yyyy-MM-dd, so comparing the text orders them by date.
            if (from > to)
                std::swap(from, to);
            append(QStringLiteral("((%1>=?) and (%1<=?))").arg(column));
            values << from << to;
            break;
        }
        case CatalogueKind::Exposure: {
            double low = 0;
            double high = 0;
            // Empty text fails ParseExposure, so an unused ExposureTime row, or an unreadable one,
            // adds no clause.
            if (!ParseExposure(pair.initial, &low) || !ParseExposure(pair.final, &high))
                break;
            ordered(&low, &high);
            append(QStringLiteral("((%1>=?) and (%1<=?))").arg(column));
            values << low << high;
            break;
        }
        }
    }
    if (sql.isEmpty())
        return fail(QStringLiteral("Não indicou nenhum valor que possa ser procurado na base "
                                   "de dados."));
    return true;
}

QString ExposureAsFraction(double v)
{
    // Whole seconds print as integers: 2.0 gives "2", 0 gives "0".
    if (v == std::floor(v))
        return QString::number(qint64(v));
    // Works in millionths and divides out common factors from 10 down to 2 until none remains:
    // 0.008 gives 8000/1000000, then 1/125.
    qint64 numerator = qint64(std::llround(v * 1000000.0));
    qint64 denominator = 1000000;
    for (bool reduced = true; reduced;) {
        reduced = false;
        for (int d = 10; d >= 2; --d) {
            if (numerator % d == 0 && denominator % d == 0) {
                numerator /= d;
                denominator /= d;
                reduced = true;
            }
        }
    }
    const QString fraction = QString::number(numerator) + u'/' + QString::number(denominator);
    const qsizetype slash = fraction.indexOf(u'/');
    // A one-digit numerator, as in "1/125" or "5/2" from 2.5, is kept as it is.
    if (slash <= 1)
        return fraction;
    // Else the fractional part to six decimals is matched against 1/n: 1/30 reduces only to
    // 33333/1000000, but "0.033333" equals 1/30, so it gives "1/30".
    const QString part = QString::number(v - std::floor(v), 'f', 6);
    for (int n = 1; n <= 16000; ++n) {
        if (QString::number(1.0 / n, 'f', 6) == part)
            return QStringLiteral("1/") + QString::number(n);
    }
    // With no n up to 16000 matching, "1/0" comes back; ParseExposure rejects it, so matches
    // refuses the file.
    return QStringLiteral("1/0");
}

bool ExifCriteria::prepare(const SearchPairs& pairs, QString* message)
{
    for (int i = 0; i < kPropertyCount; ++i) {
        const SearchPair& pair = pairs[size_t(i)];
        Limit& limit = mLimits[size_t(i)];
        limit = {};
        // A row with no initial value stays inactive even when its final value is filled.
        if (pair.initial.isEmpty())
            continue;
        // An empty final takes the initial value, so "NIKON" alone is searched as NIKON to NIKON.
        const QString finalText = pair.final.isEmpty() ? pair.initial : pair.final;
        limit.active = true;
        limit.initialText = pair.initial.toUpper();
        limit.finalText = finalText.toUpper();
        switch (DiskKindOf(i)) {
        case DiskKind::Text:
            break;
        case DiskKind::Integer: {
            // A limit that is not a whole number counts as -1, which only photos
            // whose value could not be read (ISO) reach.
            qint64 low = -1;
            qint64 high = -1;
            parseInteger(pair.initial, &low);
            parseInteger(finalText, &high);
            limit.low = double(low);
            limit.high = double(high);
            ordered(&limit.low, &limit.high);
            break;
        }
        case DiskKind::Number:
        case DiskKind::Number2:
            if (!ParseDecimal(pair.initial, &limit.low) || !ParseDecimal(finalText, &limit.high)) {
                *message = QStringLiteral("O intervalo %1 a %2 indicado para %3 não é "
                                          "numérico.")
                               .arg(quoted(pair.initial), quoted(finalText), PropertyName(i));
                return false;
            }
            // Number2 limits go through the same RoundDecimals(2, ...) as the file values in
            // matches, so both sides are compared at one precision.
            if (DiskKindOf(i) == DiskKind::Number2) {
                limit.low = RoundDecimals(2, limit.low);
                limit.high = RoundDecimals(2, limit.high);
            }
            ordered(&limit.low, &limit.high);
            break;
        case DiskKind::Exposure:
            if (!ParseExposure(pair.initial, &limit.low) ||
                !ParseExposure(finalText, &limit.high)) {
                *message = QStringLiteral("O intervalo %1 a %2 indicado para ExposureTime não "
                                          "é um tempo de exposição (1/125, 2).")
                               .arg(quoted(pair.initial), quoted(finalText));
                return false;
            }
            ordered(&limit.low, &limit.high);
            break;
        }
    }
    return true;
}

bool ExifCriteria::isEmpty() const
{
    for (const Limit& limit : mLimits) {
        if (limit.active)
            return false;
    }
    return true;
}

bool ExifCriteria::matches(const PhotoMetadata& metadata) const
{
    // Looked up once, on the first call.
    static const int kIso = indexOf("ISO");
    for (int i = 0; i < kPropertyCount; ++i) {
        const Limit& limit = mLimits[size_t(i)];
        if (!limit.active)
            continue;
        const QVariant& value = metadata.exif[size_t(i)];
        switch (DiskKindOf(i)) {
        case DiskKind::Text: {
            const QString text = value.toString().toUpper();
            // Upper-case substring test: a value containing either the initial or the final text
            // passes; nothing between them is tested.
            if (!text.contains(limit.initialText) && !text.contains(limit.finalText))
                return false;
            break;
        }
        case DiskKind::Integer: {
            // A missing whole value counts as 0, except ISO, which counts as -1 and so passes only
            // limits reaching -1.
            const double v = value.isNull() ? (i == kIso ? -1.0 : 0.0) : double(value.toLongLong());
            if (v < limit.low || v > limit.high)
                return false;
            break;
        }
        case DiskKind::Number: {
            const double v = value.toDouble();
            if (v < limit.low || v > limit.high)
                return false;
            break;
        }
        case DiskKind::Number2: {
            const double v = RoundDecimals(2, value.toDouble());
            if (v < limit.low || v > limit.high)
                return false;
            break;
        }
        case DiskKind::Exposure: {
            // Compared as the fraction the user reads for the photo, so that "1/125"
            // finds a photo shown as 1/125 whatever its stored digits.
            double shown = 0;
            if (!ParseExposure(ExposureAsFraction(value.toDouble()), &shown))
                return false;
            // Absorbs rounding in the divisions so equal fractions such as 1/125 on both sides
            // compare equal.
            const double tolerance = 1e-12;
            if (shown < limit.low - tolerance || shown > limit.high + tolerance)
                return false;
            break;
        }
        }
    }
    // Every active limit passed; with none active, any file matches.
    return true;
}

} // namespace vevez::search
