/*
 * Checks the parameter tree. LoadParameterGroups reads the catalogue into eight groups of distinct
 * stored values, reporting progress group by group. TreeCondition then turns the ticked indices of
 * each group into an SQL condition, which FindIndexRows runs. Ticks within a group are
 * alternatives, and groups are joined with AND. The fixture's load and find helpers wrap these
 * calls, and addSamples seeds five photos, some with zero or empty values.
 */
#include "catalogue/photometadata.h"
#include "search/paramtree.h"

#include "searchfixture.h"

#include <QSet>

using namespace vevez;
using namespace vevez::search;

namespace {

class ParameterTreeTest : public SearchCatalogueTest
{
protected:
    ParameterGroups load()
    {
        ParameterGroups groups;
        QString error;
        std::vector<int> progress;
        EXPECT_TRUE(LoadParameterGroups(db(), &groups, &error, [&](int g) {
            progress.push_back(g);
        })) << error.toStdString();
        // The callback must run once per group, from 0 to 7, even for an empty catalogue.
        EXPECT_EQ(progress, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        return groups;
    }

    // ticked holds, for each group, indices into that group's values as load listed them.
    QSet<QString> find(const ParameterGroups& groups,
                       const std::array<std::vector<int>, kGroupCount>& ticked)
    {
        std::vector<IndexHit> hits;
        QString error;
        EXPECT_TRUE(FindIndexRows(db(), TreeCondition(groups, ticked), &hits, &error))
            << error.toStdString();
        QSet<QString> files;
        for (const IndexHit& hit : hits)
            files << hit.file;
        return files;
    }

    // c.jpg's zero FNumber, d.jpg's empty Make and zero ISO and exposure, and e.jpg stay out of
    // the groups; b.jpg's exposure is so close to a.jpg's that both show as one fraction.
    void addSamples()
    {
        addPhoto("a.jpg", {{"Make", "Canon"},
                           {"ISO", 100},
                           {"FNumber", 2.8},
                           {"ExposureTime", 0.008},
                           {"FocalLength", 50.0},
                           {"DateTime", "2006-05-12"},
                           {"ExifImageWidth", 2048},
                           {"ExifImageHeight", 1536}});
        addPhoto("b.jpg", {{"Make", "NIKON"},
                           {"ISO", 400},
                           {"FNumber", 5.6},
                           {"ExposureTime", 0.0080001},
                           {"DateTime", "2007-01-03"},
                           {"ExifImageWidth", 3264},
                           {"ExifImageHeight", 2448}});
        addPhoto("c.jpg", {{"Make", "Canon"},
                           {"ISO", 100},
                           {"FNumber", 0.0},
                           {"ExposureTime", 0.5},
                           {"DateTime", "2006-05-12"}});
        addPhoto("d.jpg", {{"Make", ""}, {"ISO", 0}, {"ExposureTime", 0.0}});
        addPhoto("e.jpg", {});
    }
};

TEST_F(ParameterTreeTest, GroupsListEachStoredValueOnceInTheirOrder)
{
    addSamples();
    const ParameterGroups groups = load();
    // Orders differ by group: makes, ISO and apertures rise, while exposures, dates, widths and
    // heights fall.
    const std::vector<std::pair<QString, QStringList>> expected{
        {"Modelos", {"Canon", "NIKON"}},
        {"Sensibilidade ISO", {"100", "400"}},
        {"Aberturas", {"2.8", "5.6"}},
        {"Velocidades", {FormatExposure(0.5), FormatExposure(0.0080001)}},
        {"Distância Focal", {"50"}},
        {"Data (EXIF)", {"2007-01-03", "2006-05-12"}},
        {"Largura em pixels (EXIF)", {"3264", "2048"}},
        {"Altura em pixels (EXIF)", {"2448", "1536"}},
    };
    for (int g = 0; g < kGroupCount; ++g) {
        EXPECT_EQ(groups[size_t(g)].caption, expected[size_t(g)].first);
        EXPECT_EQ(groups[size_t(g)].texts, expected[size_t(g)].second) << g;
        // values is as long as texts, so a tick's index picks the same entry in both.
        EXPECT_EQ(groups[size_t(g)].values.size(), groups[size_t(g)].texts.size());
    }
    EXPECT_EQ(groups[3].progressText,
              QStringLiteral("A inicializar variáveis de Pesquisa (Velocidades)"));
}

TEST_F(ParameterTreeTest, AlternativesWithinAGroupAndGroupsCombined)
{
    addSamples();
    const ParameterGroups groups = load();
    // Ticks in the ISO group first, then the makes: the condition follows the tree.
    const std::array<std::vector<int>, kGroupCount> makesAndIso{{{1, 0}, {0}}};
    // Group 0's ticks 1 and 0 are NIKON and Canon, and group 1's tick 0 is ISO 100; values are
    // bound as placeholders, and only a.jpg and c.jpg pass both groups.
    const SqlCondition condition = TreeCondition(groups, makesAndIso);
    EXPECT_EQ(condition.sql, QStringLiteral("(EXIF_Make=? or EXIF_Make=?) AND (EXIF_ISO=?)"));
    EXPECT_EQ(find(groups, makesAndIso), (QSet<QString>{"a.jpg", "c.jpg"}));

    struct Case
    {
        const char* name;
        std::array<std::vector<int>, kGroupCount> ticked;
        QSet<QString> expected;
    };
    // Traces: Canon with aperture 5.6 finds nothing, since only NIKON has 5.6; date index 1 is
    // 2006-05-12; width 3264 with height 2448 is b.jpg alone.
    const std::vector<Case> cases{
        {"two makes", {{{0, 1}}}, {"a.jpg", "b.jpg", "c.jpg"}},
        {"make and aperture", {{{0}, {}, {1}}}, {}},
        {"a date", {{{}, {}, {}, {}, {}, {1}}}, {"a.jpg", "c.jpg"}},
        // The fraction shown once stands for every stored number behind it.
        {"an exposure", {{{}, {}, {}, {1}}}, {"a.jpg", "b.jpg"}},
        {"the other exposure", {{{}, {}, {}, {0}}}, {"c.jpg"}},
        {"width and height", {{{}, {}, {}, {}, {}, {}, {0}, {0}}}, {"b.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(groups, c.ticked), c.expected) << c.name;
    EXPECT_TRUE(TreeCondition(groups, {}).sql.isEmpty());
}

TEST_F(ParameterTreeTest, ExposuresSharingAFractionAreAllFound)
{
    // 1/13 s and 1/15 s show as one fraction; 1/8 s is a node of its own.
    addPhoto("treze.jpg", {{"ExposureTime", 1.0 / 13}});
    addPhoto("quinze.jpg", {{"ExposureTime", 1.0 / 15}});
    addPhoto("oito.jpg", {{"ExposureTime", 1.0 / 8}});
    const ParameterGroups groups = load();
    const ParameterGroup& speeds = groups[3];
    ASSERT_EQ(FormatExposure(1.0 / 13), FormatExposure(1.0 / 15));
    ASSERT_NE(FormatExposure(1.0 / 8), FormatExposure(1.0 / 13));
    // Exposures fall from 1/8 to the text shared by 1/13 and 1/15; ticking that one text finds
    // both photos.
    ASSERT_EQ(speeds.texts, (QStringList{FormatExposure(1.0 / 8), FormatExposure(1.0 / 13)}));
    EXPECT_EQ(find(groups, {{{}, {}, {}, {1}}}), (QSet<QString>{"treze.jpg", "quinze.jpg"}));
    EXPECT_EQ(find(groups, {{{}, {}, {}, {0}}}), QSet<QString>{"oito.jpg"});
    EXPECT_EQ(find(groups, {{{}, {}, {}, {0, 1}}}),
              (QSet<QString>{"treze.jpg", "quinze.jpg", "oito.jpg"}));
}

TEST_F(ParameterTreeTest, AnEmptyCatalogueGivesEmptyGroups)
{
    const ParameterGroups groups = load();
    for (const ParameterGroup& group : groups)
        EXPECT_TRUE(group.texts.isEmpty()) << group.caption.toStdString();
}

TEST_F(ParameterTreeTest, ValuesWithQuotesAreSearchedAsTheyAre)
{
    addPhoto("a.jpg", {{"Make", "O'Neil %_"}});
    addPhoto("b.jpg", {{"Make", "O'Neil xx"}});
    const ParameterGroups groups = load();
    // Values are compared for equality, so %_ matches only itself and the quote is passed as
    // typed.
    ASSERT_EQ(groups[0].texts, (QStringList{"O'Neil %_", "O'Neil xx"}));
    EXPECT_EQ(find(groups, {{{0}}}), (QSet<QString>{"a.jpg"}));
}

} // namespace
