/*
 * Checks EXIF range search on both of its sides. One side is the SQL condition that
 * BuildExifWhereClause makes and FindIndexRows runs over the catalogue index. The other is
 * ExifCriteria, which tests a photo's metadata in memory. It also covers what feeds them:
 * CleanGridRow, CheckSearchValue, ExposureAsFraction and the parameters file. Cases name
 * properties with initial and final text, pairsOf turns them into SearchPairs through prop, and
 * the catalogue fixture's search helper runs each condition in both forms of FindIndexRows and
 * checks they agree.
 */
#include "catalogue/photometadata.h"
#include "core/settings.h"
#include "search/exifsearch.h"
#include "search/paramtree.h"

#include "searchfixture.h"

#include <QSet>

#include <algorithm>

using namespace vevez;
using namespace vevez::search;

namespace {

// Finds the index by scanning PropertyName over all kPropertyCount indices. An unknown name
// records a non-fatal failure and returns 0, so the test goes on with that pair on property 0
// instead of indexing out of range.
int prop(const char* name)
{
    for (int i = 0; i < kPropertyCount; ++i) {
        if (PropertyName(i) == QLatin1String(name))
            return i;
    }
    ADD_FAILURE() << "no property " << name;
    return 0;
}

struct Value
{
    const char* property;
    const char* initial;
    const char* final;
};

// A later Value for the same property overwrites an earlier one; properties not named keep the
// pair SearchPairs holds by default.
SearchPairs pairsOf(std::initializer_list<Value> values)
{
    SearchPairs pairs;
    for (const Value& v : values)
        pairs[size_t(prop(v.property))] = {QString::fromUtf8(v.initial),
                                           QString::fromUtf8(v.final)};
    return pairs;
}

class CatalogueConditionTest : public SearchCatalogueTest
{
protected:
    void SetUp() override
    {
        SearchCatalogueTest::SetUp();
        // The photos go in from a.jpg to k.jpg in this order, which search() relies on: row 1 must
        // be a.jpg, row 2 b.jpg, and so on.
        addPhoto("a.jpg", {{"Make", "Canon"},
                           {"ISO", 100},
                           {"FNumber", 2.8},
                           {"ExposureTime", 0.008},
                           {"DateTimeOriginal", "2006-05-12"}});
        addPhoto("b.jpg", {{"Make", "NIKON CORPORATION"},
                           {"ISO", 400},
                           {"FNumber", 5.6},
                           {"ExposureTime", 0.004},
                           {"DateTimeOriginal", "2007-01-03"}});
        addPhoto("c.jpg", {{"Make", "Canon"},
                           {"ISO", 800},
                           {"FNumber", 4.0},
                           {"ExposureTime", 1.0 / 60},
                           {"DateTimeOriginal", "2006-12-31"}});
        // d.jpg holds a quote, % and _; e.jpg differs from it just where a LIKE pattern's % and _
        // would match anything, so treating them as wildcards would find e.jpg too.
        addPhoto("d.jpg", {{"Make", "O'Brien 100%_cam"}, {"ISO", 200}, {"ExposureTime", 2.0}});
        addPhoto("e.jpg", {{"Make", "O'Brien 100xxcam"}});
        // f.jpg has no metadata; g.jpg and h.jpg hold models where one is a prefix of the other.
        addPhoto("f.jpg", {});
        addPhoto("g.jpg", {{"Model", "NIKON D700"}});
        addPhoto("h.jpg", {{"Model", "NIKON D7000"}});
        // Values whose capitals start otherwise than they do: a ligature, a letter beyond
        // ASCII, a start in small letters.
        addPhoto("i.jpg", {{"Make", "ﬁlmcam"}});
        addPhoto("j.jpg", {{"Make", "école"}});
        addPhoto("k.jpg", {{"Make", "canon powershot"}});
    }

    // The files the catalogue branch finds, or "error" when the condition is refused.
    QSet<QString> search(const SearchPairs& pairs)
    {
        SqlCondition condition;
        QString message;
        // A refusal must carry the fixed opening message; the set {"error"} then stands for it, so
        // refusals compare like any other result.
        if (!BuildExifWhereClause(pairs, &condition, &message)) {
            EXPECT_TRUE(message.startsWith(QStringLiteral("Parâmetros de pesquisa incorrectos!")));
            return {QStringLiteral("error")};
        }
        std::vector<IndexHit> hits;
        QString error;
        EXPECT_TRUE(FindIndexRows(db(), condition, &hits, &error)) << error.toStdString();
        // The search's own form, which finds the rows apart from reading them, gives
        // the same rows, in the order they entered the index.
        std::vector<IndexHit> named;
        EXPECT_TRUE(FindIndexRows(db(), condition, &named, &error, {.namesOnly = true}))
            << error.toStdString();
        QSet<QString> files;
        std::vector<qint64> rows;
        std::vector<qint64> namedRows;
        for (const IndexHit& hit : hits) {
            files << hit.file;
            rows.push_back(hit.aux);
        }
        for (const IndexHit& hit : named) {
            namedRows.push_back(hit.aux);
            // aux is the row number in insertion order, from 1: aux 3 gives u'a' + 2 = 'c', so
            // that hit must be /fotos/c.jpg.
            EXPECT_EQ(hit.path + u'/' + hit.file,
                      QStringLiteral("/fotos/") + QChar(u'a' + int(hit.aux) - 1) + ".jpg");
        }
        // Only the full form's rows are sorted: the names-only rows must already be ascending to
        // equal them.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(namedRows, rows);
        return files;
    }
};

TEST_F(CatalogueConditionTest, FindsWhatEachKindOfRangeMeans)
{
    struct Case
    {
        const char* name;
        SearchPairs pairs;
        QSet<QString> expected;
    };
    // Refused cases expect this set, as search() returns it.
    const QSet<QString> error{"error"};
    // Text traces: "canon" is a case-blind prefix, so a, c and k; two different texts are
    // alternatives, not a range, so NIKON adds b. "n" finds only NIKON CORPORATION, since it must
    // start the value, and "É" finds école. The ligature value is found by "FILM". An ISO with no
    // final is dropped, leaving Canon alone, while an FNumber with no final refuses the whole
    // search.
    const std::vector<Case> cases{
        {"text starts with, any case",
         pairsOf({{"Make", "canon", "canon"}}),
         {"a.jpg", "c.jpg", "k.jpg"}},
        {"text initial or final",
         pairsOf({{"Make", "CANON", "NIKON"}}),
         {"a.jpg", "b.jpg", "c.jpg", "k.jpg"}},
        {"text whose capitals start in ASCII", pairsOf({{"Make", "FILM", "FILM"}}), {"i.jpg"}},
        {"text starting beyond ASCII", pairsOf({{"Make", "éco", "éco"}}), {"j.jpg"}},
        {"text of one character, initial or final",
         pairsOf({{"Make", "n", "É"}}),
         {"b.jpg", "j.jpg"}},
        {"quote, % and _ are literal",
         pairsOf({{"Make", "O'BRIEN 100%_", "O'BRIEN 100%_"}}),
         {"d.jpg"}},
        {"integer range", pairsOf({{"ISO", "100", "400"}}), {"a.jpg", "b.jpg", "d.jpg"}},
        {"integer range typed backwards",
         pairsOf({{"ISO", "400", "100"}}),
         {"a.jpg", "b.jpg", "d.jpg"}},
        {"integer without final is left out",
         pairsOf({{"Make", "CANON", "CANON"}, {"ISO", "100", ""}}),
         {"a.jpg", "c.jpg", "k.jpg"}},
        {"number with decimal comma", pairsOf({{"FNumber", "2,8", "4"}}), {"a.jpg", "c.jpg"}},
        {"number that is not a number", pairsOf({{"FNumber", "f/2.8", "4"}}), error},
        {"number without final", pairsOf({{"FNumber", "2.8", ""}}), error},
        {"dates day-first and backwards",
         pairsOf({{"DateTimeOriginal", "31-12-2006", "01-05-2006"}}),
         {"a.jpg", "c.jpg"}},
        {"dates year-first",
         pairsOf({{"DateTimeOriginal", "2007-01-03", "2007-01-03"}}),
         {"b.jpg"}},
        {"a partial date", pairsOf({{"DateTimeOriginal", "2006:05", "2006:05"}}), error},
        {"exposure fractions",
         pairsOf({{"ExposureTime", "1/250", "1/60"}}),
         {"a.jpg", "b.jpg", "c.jpg"}},
        {"exposure fractions backwards",
         pairsOf({{"ExposureTime", "1/60", "1/250"}}),
         {"a.jpg", "b.jpg", "c.jpg"}},
        {"exposure in seconds", pairsOf({{"ExposureTime", "2", "2"}}), {"d.jpg"}},
        {"groups combined",
         pairsOf({{"Make", "CANON", "CANON"}, {"ISO", "800", "800"}}),
         {"c.jpg"}},
        {"nothing given", SearchPairs{}, error},
    };
    // Numeric traces: ISO 100 to 400 takes 100, 200 and 400 (a, d, b) in either order; FNumber
    // "2,8" to 4 reads the comma as a point, so 2.8 and 4.0. Dates 31-12-2006 to 01-05-2006 are
    // read day-first and swapped, taking 2006-05-12 and 2006-12-31. Exposure 1/250 to 1/60 spans
    // 0.004 to about 0.0167 s, so b, a and c.
    for (const Case& c : cases)
        EXPECT_EQ(search(c.pairs), c.expected) << c.name;
}

TEST_F(CatalogueConditionTest, ModelTypedInTheGridKeepsItsInnerSpace)
{
    // As the search window hands a typed row on: "NIKON D700" must not become "NIKOND700".
    SearchPairs pairs;
    const int model = prop("Model");
    // CleanGridRow trims the outer spaces, keeps the inner one and fills the empty final from the
    // initial; as a case-blind prefix, "nikon d700" then matches both NIKON D700 and NIKON D7000.
    pairs[size_t(model)] = CleanGridRow(model, {QStringLiteral(" nikon d700 "), QString()});
    EXPECT_EQ(search(pairs), (QSet<QString>{"g.jpg", "h.jpg"}));
    pairs[size_t(model)] = CleanGridRow(model, {QStringLiteral("NIKON D7000"), QString()});
    EXPECT_EQ(search(pairs), QSet<QString>{"h.jpg"});
}

TEST_F(CatalogueConditionTest, ValuesNeverBecomeSqlText)
{
    SqlCondition condition;
    QString message;
    ASSERT_TRUE(
        BuildExifWhereClause(pairsOf({{"Make", "X') OR 1=1 --", "X"}}), &condition, &message));
    // The injected text must not reach the SQL string; searched as a value it starts no Make, so
    // nothing is found.
    EXPECT_FALSE(condition.sql.contains(QStringLiteral("1=1")));
    EXPECT_TRUE(search(pairsOf({{"Make", "X') OR 1=1 --", "X') OR 1=1 --"}})).isEmpty());
}

TEST(GridRow, IsCleanedAndCompletedBeforeItIsWritten)
{
    struct Case
    {
        int property;
        SearchPair typed;
        SearchPair written;
    };
    // Traces: outer spaces and tabs go; an empty side is filled from the other, so ISO "" and
    // "400" give 400 twice. For exposures the spaces inside "1 / 125" go, "0,5s" loses its unit
    // and takes a point, giving 0.5, and "a,b,1" comes out as ".1". Both sides empty stay empty.
    const std::vector<Case> cases{
        {prop("Make"), {" Canon Inc ", ""}, {"Canon Inc", "Canon Inc"}},
        {prop("Model"), {"NIKON D700", "  NIKON D700\t"}, {"NIKON D700", "NIKON D700"}},
        {prop("ExposureTime"), {" 1 / 125 ", ""}, {"1/125", "1/125"}},
        {prop("ISO"), {"", "400"}, {"400", "400"}},
        {prop("ExposureTime"), {"1/125 s", "0,5s"}, {"1/125", "0.5"}},
        {prop("ExposureTime"), {"a,b,1", ""}, {".1", ".1"}},
        {prop("Model"), {"", ""}, {"", ""}},
    };
    for (const Case& c : cases) {
        const SearchPair got = CleanGridRow(c.property, c.typed);
        EXPECT_EQ(got.initial, c.written.initial) << c.typed.initial.toStdString();
        EXPECT_EQ(got.final, c.written.final) << c.typed.initial.toStdString();
    }
}

class ParameterFileTest : public TempDirTest
{
};

TEST_F(ParameterFileTest, HoldsOnlyTheLastSearchAndReadsBackInUpperCase)
{
    const QString file = path(QString::fromLatin1(kParametersFileName));
    int written = 0;
    QString error;
    ASSERT_TRUE(WriteSearchParameters(file,
                                      pairsOf({{"Model", "eos", "d70"}, {"ISO", "100", "200"}}),
                                      QStringLiteral("/fotos/férias"), &written, &error));
    // written counts the properties stored by that call.
    EXPECT_EQ(written, 2);
    ASSERT_TRUE(WriteSearchParameters(file, pairsOf({{"Make", "canon", "nikon"}}),
                                      QStringLiteral("/fotos/Ção"), &written, &error));
    // The second write replaces the first search entirely: Model and ISO are gone afterwards.
    EXPECT_EQ(written, 1);
    // Values are stored as typed, in lower case, under the Parms section.
    EXPECT_EQ(ReadSetting(file, "Parms", "Make"),
              QStringLiteral("V_INICIAL=[canon]  V_FINAL=[nikon]"));

    QString folder;
    // Reading returns the folder and upper-cases each value, so canon comes back as CANON.
    const SearchPairs pairs = ReadSearchParameters(file, &folder);
    EXPECT_EQ(folder, QStringLiteral("/fotos/Ção"));
    EXPECT_EQ(pairs[size_t(prop("Make"))].initial, QStringLiteral("CANON"));
    EXPECT_EQ(pairs[size_t(prop("Make"))].final, QStringLiteral("NIKON"));
    EXPECT_TRUE(pairs[size_t(prop("Model"))].empty());
    EXPECT_TRUE(pairs[size_t(prop("ISO"))].empty());
}

TEST_F(ParameterFileTest, GarbageGivesEmptyValuesAndAClearRefusal)
{
    // Stray bytes before any section, an unterminated bracket, a value not in the V_INICIAL form,
    // an FNumber with only a final, an empty key and broken headers; Make and ISO must still come
    // out empty.
    const QString file = write(
        kParametersFileName, QByteArray("\xff\xfe garbage\n[Parms]\nMake=V_INICIAL=[unterminated\n"
                                        "ISO=nonsense\nFNumber=V_FINAL=[2.8]\n=\n[[[\n"));
    const SearchPairs pairs = ReadSearchParameters(file);
    EXPECT_TRUE(pairs[size_t(prop("Make"))].empty());
    EXPECT_TRUE(pairs[size_t(prop("ISO"))].empty());
    SqlCondition condition;
    QString message;
    // The catalogue side refuses these pairs with a message, while ExifCriteria::prepare accepts
    // the same pairs.
    EXPECT_FALSE(BuildExifWhereClause(pairs, &condition, &message));
    EXPECT_FALSE(message.isEmpty());
    ExifCriteria criteria;
    EXPECT_TRUE(criteria.prepare(pairs, &message));
}

TEST(SearchValue, NumbersThatAreNotNumbersAreNamed)
{
    struct Case
    {
        const char* property;
        const char* value;
        bool ok;
    };
    // A decimal comma, any text for Make and an empty value pass; letters around a number, a word
    // for ISO, a unit on XResolution and a fraction over zero are refused.
    const std::vector<Case> cases{
        {"FNumber", "2,8", true},
        {"FNumber", "f2.8", false},
        {"ISO", "100", true},
        {"ISO", "cem", false},
        {"ExposureTime", "1/125", true},
        {"ExposureTime", "1/0", false},
        {"ExposureTime", "2", true},
        {"Make", "qualquer", true},
        {"XResolution", "72", true},
        {"XResolution", "72dpi", false},
        {"FocalLength", "", true},
    };
    for (const Case& c : cases) {
        QString message;
        EXPECT_EQ(CheckSearchValue(prop(c.property), QString::fromUtf8(c.value), &message), c.ok)
            << c.property << " " << c.value;
        if (!c.ok)
            EXPECT_TRUE(message.contains(QLatin1String(c.property))) << message.toStdString();
    }
}

TEST(ExposureFraction, MatchesWhatTheUserReads)
{
    // Whole seconds stay plain and shorter times become reduced fractions: 0.008 gives 1/125, 0.4
    // gives 2/5, 2.5 gives 5/2, and 0 gives "0".
    const std::vector<std::pair<double, const char*>> cases{
        {2.0, "2"},   {0.008, "1/125"}, {0.004, "1/250"}, {0.5, "1/2"},       {1.0 / 3, "1/3"},
        {0.4, "2/5"}, {2.5, "5/2"},     {0.0, "0"},       {1.0 / 60, "1/60"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ExposureAsFraction(seconds), QLatin1String(text)) << seconds;
}

// hasExif is set only when some value is given, so photo({}) is a photo without EXIF.
PhotoMetadata photo(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    PhotoMetadata m;
    m.hasExif = values.size() > 0;
    for (const auto& [name, value] : values)
        m.exif[size_t(prop(name))] = value;
    return m;
}

TEST(DiskCriteria, ComparesEachKindAsTheFileHoldsIt)
{
    // Values are held as read from a file: the date as EXIF text with colons, ISO as an integer,
    // FNumber just below 2.8.
    const PhotoMetadata canon = photo({{"Make", QStringLiteral("Canon Inc.")},
                                       {"DateTimeOriginal", QStringLiteral("2006:05:12 10:20:30")},
                                       {"FNumber", 2.799999},
                                       {"ISO", qint64(400)},
                                       {"XResolution", 72.0},
                                       {"ExposureTime", 0.008}});
    const PhotoMetadata empty = photo({});
    struct Case
    {
        const char* name;
        SearchPairs pairs;
        bool canonMatches;
        bool emptyMatches;
    };
    // Unlike the catalogue's prefix, Make matches text anywhere, so a final of "INC." finds Canon
    // Inc. Dates compare as text, so "2006:05" is accepted and matches. 2.799999 rounds to 2.80
    // and equals 2.8. ISO "x" counts as -1 at both ends: Canon's 400 misses it and the photo
    // without EXIF passes. Exposure 1/60 to 1/250 holds 0.008, and every property must pass.
    const std::vector<Case> cases{
        {"make contained anywhere", pairsOf({{"Make", "CANON", "CANON"}}), true, false},
        {"make initial or final", pairsOf({{"Make", "NIKON", "INC."}}), true, false},
        {"a month as text", pairsOf({{"DateTimeOriginal", "2006:05", "2006:05"}}), true, false},
        {"another month", pairsOf({{"DateTimeOriginal", "2006:06", "2006:06"}}), false, false},
        {"f-number rounded to two decimals", pairsOf({{"FNumber", "2.8", "2.8"}}), true, false},
        {"iso range", pairsOf({{"ISO", "100", "400"}}), true, false},
        {"iso outside", pairsOf({{"ISO", "401", "800"}}), false, false},
        {"iso not a number counts as -1", pairsOf({{"ISO", "x", "x"}}), false, true},
        {"resolution", pairsOf({{"XResolution", "72", "300"}}), true, false},
        {"exposure range in either order", pairsOf({{"ExposureTime", "1/60", "1/250"}}), true,
         false},
        {"exposure exact", pairsOf({{"ExposureTime", "1/125", "1/125"}}), true, false},
        {"exposure elsewhere", pairsOf({{"ExposureTime", "1/30", "1/60"}}), false, false},
        {"all properties must pass", pairsOf({{"Make", "CANON", "CANON"}, {"ISO", "800", "1600"}}),
         false, false},
    };
    for (const Case& c : cases) {
        ExifCriteria criteria;
        QString message;
        ASSERT_TRUE(criteria.prepare(c.pairs, &message)) << c.name << message.toStdString();
        EXPECT_EQ(criteria.matches(canon), c.canonMatches) << c.name;
        EXPECT_EQ(criteria.matches(empty), c.emptyMatches) << c.name;
    }
}

TEST(DiskCriteria, ALimitThatIsNotANumberIsRefusedWithItsName)
{
    ExifCriteria criteria;
    QString message;
    // A final that is not a number is refused with FNumber named; a fraction with a letter below
    // the bar is refused too.
    EXPECT_FALSE(criteria.prepare(pairsOf({{"FNumber", "2.8", "quatro"}}), &message));
    EXPECT_TRUE(message.contains(QStringLiteral("FNumber")));
    EXPECT_FALSE(criteria.prepare(pairsOf({{"ExposureTime", "1/x", "1/60"}}), &message));
}

} // namespace
