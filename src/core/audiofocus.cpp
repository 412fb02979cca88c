/*
 * Holds the process-wide owner of the sound output; acquire swaps in a new owner and signals the
 * previous one to stop.
 */
#include "audiofocus.h"

namespace vevez {

AudioFocus& AudioFocus::instance()
{
    static AudioFocus focus;
    return focus;
}

void AudioFocus::acquire(QObject* owner)
{
    if (mOwner == owner)
        return;
    QObject* previous = mOwner;
    mOwner = owner;
    if (previous)
        emit stopRequested(previous);
}

void AudioFocus::release(QObject* owner)
{
    if (owner && mOwner == owner)
        mOwner = nullptr;
}

} // namespace vevez
