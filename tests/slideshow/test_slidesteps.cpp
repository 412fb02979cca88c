/*
 * Tests the player's rules without any window. ClampPlayerSettings and ReadPlayerSettings turn raw
 * settings into an interval, an effect duration and an effect number held within bounds.
 * SlidePlayerRules walks document or selection positions step by step, deciding effect, duration,
 * fit and brightness for each step and reacting to keys. Brightened lifts pixel channels. Random
 * choices go through an injected function, so every draw is fixed by the test.
 */
#include "slideshow/brightness.h"
#include "slideshow/slidesteps.h"

#include "support/tempdir.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vevez::slideshow;

namespace {

// Gives placeholder paths /f/0.jpg, /f/1.jpg and so on, one per effect, so that photos and effects
// have equal length.
SlideDocument document(QList<SlideEffect> effects)
{
    SlideDocument doc;
    for (int i = 0; i < effects.size(); ++i)
        doc.photos.append(QStringLiteral("/f/%1.jpg").arg(i));
    doc.effects = effects;
    return doc;
}

// The random source also checks that the rules always ask for a draw below 163.
SlidePlayerRules::Random fixed(int value)
{
    return [value](int n) {
        EXPECT_EQ(n, 163);
        return value;
    };
}

} // namespace

TEST(PlayerSettings, ReadAndClamped)
{
    struct Case
    {
        // std::nullopt stands for a key that is absent from the settings.
        std::optional<int> transicao, efx, idx;
        int interval, effectMs, effect;
    };
    // Worked rows: absent values give 5000 ms, 1000 ms and effect 1; 0 is raised to 1 s; 500 and
    // 61 are capped at 60 s; the index is zero-based, so 4 gives effect 5, 500 or INT_MAX gives
    // 163, and -9 gives 1.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, 5000, 1000, 1},
        {0, 0, 0, 1000, 1000, 1},
        {500, 61, 500, 60000, 60000, 163},
        {-7, 3, 4, 1000, 3000, 5},
        {60, 60, 162, 60000, 60000, 163},
        {1, 1, -9, 1000, 1000, 1},
        {1, 1, 2147483647, 1000, 1000, 163},
    };
    for (const Case& c : cases) {
        const PlayerSettings s = ClampPlayerSettings(c.transicao, c.efx, false, false, c.idx);
        EXPECT_EQ(s.intervalMs, c.interval);
        EXPECT_EQ(s.effectMs, c.effectMs);
        EXPECT_EQ(s.effect, c.effect);
    }
}

class PlayerSettingsFile : public TempDirTest
{
};

TEST_F(PlayerSettingsFile, ReadFromTheSettingsFile)
{
    // "abc" falls back to the default 5000 ms, " 7" is read despite its leading space, the
    // booleans are read case-insensitively, and index 1 becomes effect 2.
    const QString ini = write(QStringLiteral("VEVEZ.INI"),
                              "[SlideShow]\r\nTransicao=abc\r\nTransicaoEFX= 7\r\n"
                              "StopEnd=true\r\nAleatorio=False\r\nIdxTransicaoEFX=1\r\n");
    const PlayerSettings s = ReadPlayerSettings(ini);
    EXPECT_EQ(s.intervalMs, 5000);
    EXPECT_EQ(s.effectMs, 7000);
    EXPECT_TRUE(s.stopEnd);
    EXPECT_FALSE(s.randomEffect);
    EXPECT_EQ(s.effect, 2);
}

TEST(PlayerRules, StepsWrapAndEndAfterTheLastPhotoWhenAsked)
{
    // endAfter is set only on the step that begins a new round at position 0, and only when
    // stopEnd is set; nextPosition() predicts the position without consuming a step.
    for (bool stopEnd : {false, true}) {
        PlayerSettings settings;
        settings.stopEnd = stopEnd;
        SlidePlayerRules rules(
            QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, settings,
            fixed(0));
        QList<int> positions;
        QList<bool> ends;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(rules.nextPosition(), i % 3);
            const auto s = rules.step();
            ASSERT_TRUE(s);
            positions.append(s->position);
            ends.append(s->endAfter);
        }
        EXPECT_EQ(positions, (QList<int>{0, 1, 2, 0, 1, 2, 0}));
        EXPECT_EQ(ends, (QList<bool>{false, false, false, stopEnd, false, false, stopEnd}));
    }
    // With no photos, step() gives an empty optional and nextPosition() gives -1.
    SlidePlayerRules empty(QStringList{}, PlayerSettings{}, fixed(0));
    EXPECT_FALSE(empty.step());
    EXPECT_EQ(empty.nextPosition(), -1);
}

// Effects by mode: a random draw of 0 is effect 1 in selection mode but no effect for a
// document photo that asks for a random one; stored effects and durations are used as
// they are, and the selection mode takes the settings'.
TEST(PlayerRules, EffectsDurationsAndFitByMode)
{
    struct Case
    {
        const char* name;
        bool documentMode;
        SlideEffect stored;
        bool randomSetting;
        int draw;
        int effect, durationMs;
        bool fit;
    };
    // Document rows use the stored type, Efxspeed times 1000 and the stored fit; a stored -1 takes
    // the draw, so 0 means no effect; a stored 0 ignores the random setting. Selection rows take
    // index 8 plus 1, giving 9, or the draw with 0 raised to 1, and 3 s from the settings.
    const Case cases[] = {
        {"document effect", true, {7, 4, 0, true}, false, 0, 7, 4000, true},
        {"document random draws 0", true, {-1, 2, 0, false}, false, 0, 0, 2000, false},
        {"document random", true, {-1, 2, 0, false}, false, 162, 162, 2000, false},
        {"document none", true, {0, 1, 0, false}, true, 50, 0, 1000, false},
        {"selection fixed", false, {}, false, 99, 9, 3000, false},
        {"selection random draws 0", false, {}, true, 0, 1, 3000, false},
        {"selection random", false, {}, true, 40, 40, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerSettings settings = ClampPlayerSettings(5, 3, false, c.randomSetting, 8);
        auto rules =
            c.documentMode
                ? SlidePlayerRules(document({c.stored}), settings, fixed(c.draw))
                : SlidePlayerRules(QStringList{QStringLiteral("x")}, settings, fixed(c.draw));
        const auto s = rules.step();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->effect, c.effect);
        EXPECT_EQ(s->durationMs, c.durationMs);
        EXPECT_EQ(s->fit, c.fit);
    }
}

// The player asks for the next effect ahead (to prepare it); a random one drawn then is
// the one the step uses.
TEST(PlayerRules, UpcomingEffectIsTheOneTheStepUses)
{
    // upcomingEffect() draws once and reuses that draw until step() consumes it; the third step
    // wraps to the -1 record and draws fresh (41).
    int draws = 0;
    SlidePlayerRules rules(document({{-1, 1, 0, false}, {9, 1, 0, false}}), PlayerSettings{},
                           [&draws](int) { return 40 + draws++; });
    EXPECT_EQ(rules.upcomingEffect(), 40);
    EXPECT_EQ(rules.upcomingEffect(), 40);
    EXPECT_EQ(rules.step()->effect, 40);
    EXPECT_EQ(rules.upcomingEffect(), 9);
    EXPECT_EQ(rules.step()->effect, 9);
    EXPECT_EQ(rules.step()->effect, 41); // drawn at the step when nobody asked ahead
    EXPECT_EQ(draws, 2);
}

TEST(PlayerRules, KeysPauseAutomaticAndBrightness)
{
    // The Efxlum values 0, 1, 0 give the middle photo a fixed boost.
    SlidePlayerRules rules(document({{1, 1, 0, false}, {1, 1, 1, false}, {1, 1, 0, false}}),
                           PlayerSettings{}, fixed(0));
    // '-' at zero is still handled but is not counted as a press.
    EXPECT_TRUE(rules.key(u'-')); // at 0 it stays 0
    EXPECT_EQ(rules.boost(), 0);
    EXPECT_EQ(rules.presses(), 0);
    for (int i = 0; i < 3; ++i)
        rules.key(u'+');
    // Three '+' presses give a boost of 60.
    EXPECT_EQ(rules.step()->brightness, 60);
    EXPECT_EQ(rules.step()->brightness, kLuminosityBoost); // Efxlum 1 wins over the keys

    EXPECT_TRUE(rules.key(u'p'));
    EXPECT_TRUE(rules.paused());
    // While paused, no step is given and the position does not advance, so the step after
    // unpausing is position 2.
    EXPECT_FALSE(rules.step());
    rules.key(u'P');
    EXPECT_EQ(rules.step()->position, 2);

    EXPECT_TRUE(rules.key(u'a'));
    EXPECT_FALSE(rules.automatic());
    // An unknown key reports false.
    EXPECT_FALSE(rules.key(u'x'));

    SlidePlayerRules selection(QStringList{QStringLiteral("x")}, PlayerSettings{}, fixed(0));
    selection.key(u'+');
    EXPECT_EQ(selection.step()->brightness, 0); // the keys brighten document photos only
}

TEST(PlayerRules, BrightnessRaisesEveryChannelUpToWhite)
{
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(10, 100, 250));
    picture.setPixel(1, 0, qRgb(0, 0, 0));
    // kLuminosityBoost adds 48 to each channel, capped at 255: 10→58, 100→148, 250→255, and black
    // becomes 48.
    const QImage brighter = Brightened(picture, kLuminosityBoost);
    EXPECT_EQ(brighter.pixel(0, 0), qRgb(58, 148, 255));
    EXPECT_EQ(brighter.pixel(1, 0), qRgb(48, 48, 48));
    EXPECT_EQ(Brightened(picture, 0), picture);
    EXPECT_EQ(Brightened(picture, 1000).pixel(1, 0), qRgb(255, 255, 255));
}
