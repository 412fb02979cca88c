/*
 * Turns the settings file and a document or photo selection into the series of steps the player
 * shows. ReadPlayerSettings reads the raw SlideShow values and hands them to ClampPlayerSettings,
 * which supplies defaults and clamps the ranges. SlidePlayerRules walks the positions in a cycle,
 * with step() advancing. upcomingEffect() lets the caller learn the next effect early; a random
 * effect drawn there is kept in mDrawn and used by the following step(), so the two agree. key()
 * toggles pause and automatic mode and changes the brightness boost used in document mode.
 */
#include "slidesteps.h"

#include "core/settings.h"
#include "effects.h"

#include <algorithm>

namespace vevez::slideshow {
namespace {

// A missing key, or text that is not an integer after trimming, gives nullopt so the caller's
// default applies.
std::optional<int> readInt(const QString& ini, const QString& key)
{
    bool ok = false;
    const int value = ReadSetting(ini, QStringLiteral("SlideShow"), key).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

PlayerSettings ReadPlayerSettings(const QString& settingsFile)
{
    const QString section = QStringLiteral("SlideShow");
    return ClampPlayerSettings(readInt(settingsFile, QStringLiteral("Transicao")),
                               readInt(settingsFile, QStringLiteral("TransicaoEFX")),
                               ReadSettingFlag(settingsFile, section, QStringLiteral("StopEnd")),
                               ReadSettingFlag(settingsFile, section, QStringLiteral("Aleatorio")),
                               readInt(settingsFile, QStringLiteral("IdxTransicaoEFX")));
}

PlayerSettings ClampPlayerSettings(std::optional<int> transicao, std::optional<int> transicaoEfx,
                                   bool stopEnd, bool aleatorio, std::optional<int> idxTransicaoEfx)
{
    PlayerSettings s;
    // A missing value gives 5000 ms, 0 gives 1000 ms and 90 gives 60000 ms.
    s.intervalMs = std::clamp(transicao.value_or(5), 1, 60) * 1000;
    s.effectMs = std::clamp(transicaoEfx.value_or(1), 1, 60) * 1000;
    s.stopEnd = stopEnd;
    s.randomEffect = aleatorio;
    // The stored value is a list position; guard the sum against the ends of int.
    const int position = std::clamp(idxTransicaoEfx.value_or(0), -1, kEffectCount);
    // A stored 4 gives effect 5. A stored -1, or anything below it, gives effect 1.
    s.effect = std::clamp(position + 1, 1, kEffectCount);
    return s;
}

SlidePlayerRules::SlidePlayerRules(const SlideDocument& document, const PlayerSettings& settings,
                                   Random random)
    : mDocumentMode(true), mPhotos(document.photos), mEffects(document.effects),
      mSettings(settings), mRandom(std::move(random))
{
    // A document with fewer effects than photos gets the default read effect for the extra
    // positions, so mEffects[position] stays in range.
    while (mEffects.size() < mPhotos.size())
        mEffects.append(DefaultReadEffect());
}

// Selection mode leaves mEffects empty; step() and upcomingEffect() use only the settings here.
SlidePlayerRules::SlidePlayerRules(const QStringList& selection, const PlayerSettings& settings,
                                   Random random)
    : mPhotos(selection), mSettings(settings), mRandom(std::move(random))
{
}

int SlidePlayerRules::nextPosition() const
{
    if (mPhotos.isEmpty())
        return -1;
    // Wraps after the last photo: with 3 photos, position 2 gives 0. Before the first step, -1
    // gives 0.
    return mPosition + 1 >= mPhotos.size() ? 0 : mPosition + 1;
}

std::optional<SlideStep> SlidePlayerRules::step()
{
    // A paused player neither advances nor draws.
    if (mPaused || mPhotos.isEmpty())
        return std::nullopt;
    SlideStep s;
    // The first step goes from -1 to 0 without wrapping. Only a later wrap back to 0 marks
    // endAfter, and only when StopEnd is set.
    if (++mPosition >= mPhotos.size()) {
        mPosition = 0;
        s.endAfter = mSettings.stopEnd;
    }
    s.position = mPosition;
    s.photo = mPhotos[mPosition];
    // Uses the number upcomingEffect() drew ahead when there is one, else draws now. Without a
    // random function the draw is 0. Each value is used once.
    const auto draw = [this] {
        const int value =
            mDrawn ? *mDrawn
                   : (mRandom ? std::clamp(mRandom(kEffectCount), 0, kEffectCount - 1) : 0);
        mDrawn.reset();
        return value;
    };
    if (mDocumentMode) {
        const SlideEffect& e = mEffects[mPosition];
        // A random draw of 0 shows the photo without a transition, as stored effects do.
        s.effect = e.Efxtype == kRandomEffect ? draw() : std::clamp(e.Efxtype, 0, kEffectCount);
        // Efxspeed 0 gives 1000 ms and 75 gives 60000 ms.
        s.durationMs = std::max(1, std::clamp(e.Efxspeed, 1, 60) * 1000);
        s.fit = e.EfxFit;
        // Efxlum 1 takes precedence over the key boost. The +/- boost applies only while presses
        // remain above zero.
        if (e.Efxlum == 1)
            s.brightness = kLuminosityBoost;
        else if (mBoost > 0 && mPresses > 0)
            s.brightness = mBoost;
    } else {
        // Selection mode always animates: a random draw of 0 becomes effect 1.
        s.effect = std::clamp(mSettings.randomEffect ? draw() : mSettings.effect, 1, kEffectCount);
        s.durationMs = mSettings.effectMs;
    }
    return s;
}

int SlidePlayerRules::upcomingEffect()
{
    const int next = nextPosition();
    if (next < 0)
        return 0;
    const bool random =
        mDocumentMode ? mEffects[next].Efxtype == kRandomEffect : mSettings.randomEffect;
    if (random) {
        // Drawn only once per upcoming step, so repeated calls before step() return the same
        // effect.
        if (!mDrawn)
            mDrawn = mRandom ? std::clamp(mRandom(kEffectCount), 0, kEffectCount - 1) : 0;
        // Matches what step() will do with the draw: raw in document mode, at least 1 in selection
        // mode.
        return mDocumentMode ? *mDrawn : std::clamp(*mDrawn, 1, kEffectCount);
    }
    return mDocumentMode ? std::clamp(mEffects[next].Efxtype, 0, kEffectCount) : mSettings.effect;
}

bool SlidePlayerRules::key(QChar key)
{
    // toUpper makes "p" and "a" work. "+" and "-" are unchanged by it.
    switch (key.toUpper().unicode()) {
    case 'P':
        mPaused = !mPaused;
        return true;
    case 'A':
        mAutomatic = !mAutomatic;
        return true;
    case '+':
        // "+" has no upper limit. Pressing "+", "+", "-" leaves boost 20 and presses 1.
        mBoost += 20;
        ++mPresses;
        return true;
    case '-':
        mBoost = std::max(0, mBoost - 20);
        mPresses = std::max(0, mPresses - 1);
        return true;
    default:
        return false;
    }
}

} // namespace vevez::slideshow
