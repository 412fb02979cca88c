#pragma once

#include "slidedocument.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The presentation player's rules, apart from its window: the settings it reads, the
// step that picks the next photo with its effect, and what the keys and clicks change.

namespace vevez::slideshow {

// Section SlideShow of the settings file, read once per presentation and clamped.
struct PlayerSettings
{
    int intervalMs = 5000;     // Transicao: how long each photo stays
    int effectMs = 1000;       // TransicaoEFX: transition duration, selection mode
    bool stopEnd = false;      // StopEnd: close after the last photo
    bool randomEffect = false; // Aleatorio: a random effect for every photo, selection mode
    int effect = 1;            // IdxTransicaoEFX + 1: the effect, selection mode
};

PlayerSettings ReadPlayerSettings(const QString& settingsFile);
// The same rules on values already read (missing or not a number: the default).
PlayerSettings ClampPlayerSettings(std::optional<int> transicao, std::optional<int> transicaoEfx,
                                   bool stopEnd, bool aleatorio,
                                   std::optional<int> idxTransicaoEfx);

// What one step shows.
struct SlideStep
{
    int position = 0;
    QString photo;         // may be empty, missing or unreadable: the previous picture stays
    int effect = 0;        // 0 ... 163
    int durationMs = 1;    // at least 1
    bool fit = false;      // fit to the screen; else only larger photos are reduced
    int brightness = 0;    // added brightness, 0 for none
    bool endAfter = false; // the presentation closes once this step has started
};

class SlidePlayerRules
{
public:
    // random(n) gives a number from 0 to n - 1.
    using Random = std::function<int(int n)>;

    // Document mode: the positions of a document with their effects.
    SlidePlayerRules(const SlideDocument& document, const PlayerSettings& settings, Random random);
    // Selection mode: photos with the effect and timing of the settings.
    SlidePlayerRules(const QStringList& selection, const PlayerSettings& settings, Random random);

    bool documentMode() const { return mDocumentMode; }
    int count() const { return int(mPhotos.size()); }
    const QStringList& photos() const { return mPhotos; }
    const PlayerSettings& settings() const { return mSettings; }

    // The next step; nothing while paused or when there is no photo.
    std::optional<SlideStep> step();
    // The position the next step will show (for decoding it ahead), -1 when none.
    int nextPosition() const;
    // The effect the next step will use (a random one is drawn now and kept for it).
    int upcomingEffect();

    // Keys: "P", "A", "+" and "-" (any case); false for keys that change nothing here.
    bool key(QChar key);
    bool paused() const { return mPaused; }
    bool automatic() const { return mAutomatic; }
    int boost() const { return mBoost; }
    int presses() const { return mPresses; }

private:
    bool mDocumentMode = false;
    QStringList mPhotos;
    QList<SlideEffect> mEffects;
    PlayerSettings mSettings;
    Random mRandom;
    int mPosition = -1; // before the first photo
    bool mPaused = false;
    bool mAutomatic = true;
    int mBoost = 0;
    int mPresses = 0;
    std::optional<int> mDrawn; // a random number drawn ahead for the next step
};

// The brightness the player adds for Efxlum 1.
inline constexpr int kLuminosityBoost = 48;

} // namespace vevez::slideshow
