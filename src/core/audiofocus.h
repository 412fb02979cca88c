#pragma once

#include <QObject>
#include <QPointer>

// The program has one sound output. Whatever plays through it (the music list's player,
// a slideshow's background music, the slideshow editor's "Ouvir") takes it first; the
// one that held it is then asked to stop, so two sources never play over each other.

namespace vevez {

class AudioFocus : public QObject
{
    Q_OBJECT
public:
    // The one instance of the process (created on first use, on the calling thread).
    static AudioFocus& instance();

    // Makes owner the one that plays. When another owner held the output, it receives
    // stopRequested first. An owner that is destroyed gives the output up by itself.
    void acquire(QObject* owner);
    // Gives the output up when owner still holds it; otherwise does nothing.
    void release(QObject* owner);
    QObject* owner() const { return mOwner; }

signals:
    // The owner named must stop playing now: another source has taken the output.
    void stopRequested(QObject* owner);

private:
    AudioFocus() = default;
    QPointer<QObject> mOwner;
};

} // namespace vevez
