#pragma once

#include <QString>
#include <QStringList>

// The transition effects by number: 1 ... kEffectCount name an effect, 0 is no
// transition and -1 asks for a random effect each time a photo is shown. The number is
// what documents and settings store; the names are shown as they stand.

namespace vevez::slideshow {

inline constexpr int kEffectCount = 163;
inline constexpr int kNoEffect = 0;
inline constexpr int kRandomEffect = -1;

// The name of effect number 1 ... kEffectCount; empty for any other number.
QString EffectName(int number);
// All names in number order (entry i is effect i + 1).
QStringList EffectNames();
// True for -1 ... kEffectCount, the numbers a document may hold.
inline bool IsStoredEffectNumber(int number)
{
    return number >= kRandomEffect && number <= kEffectCount;
}

} // namespace vevez::slideshow
