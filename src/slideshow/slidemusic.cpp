/*
 * Plays one background music file through a QMediaPlayer and QAudioOutput made on first use,
 * taking AudioFocus before each start and releasing it on stop, end, error or destruction. The end
 * of the media and player errors both go through finish(), which releases focus and emits
 * stopped(). A stopRequested naming this object while it plays also stops the player and emits
 * stopped(). stop() called by the owner releases focus without emitting anything.
 */
#include "slidemusic.h"

#include "core/audiofocus.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace vevez::slideshow {

SlideMusic::SlideMusic(QObject* parent) : QObject(parent)
{
    connect(&AudioFocus::instance(), &AudioFocus::stopRequested, this, [this](QObject* owner) {
        // Requests for other owners, or while nothing plays, are ignored.
        if (owner == this && isPlaying()) {
            mPlayer->stop();
            emit stopped();
        }
    });
}

SlideMusic::~SlideMusic()
{
    // The player is a child, destroyed only after this body runs, so it is stopped here first.
    if (mPlayer)
        mPlayer->stop();
    AudioFocus::instance().release(this);
}

bool SlideMusic::play(const QString& file, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("O ficheiro de música \"%1\" não existe.").arg(file));
    if (QMediaDevices::audioOutputs().isEmpty())
        return fail(QStringLiteral("Não há nenhum dispositivo de som para tocar a música."));
    // Made once, on the first call that passes both checks, and reused afterwards.
    if (!mPlayer) {
        mPlayer = new QMediaPlayer(this);
        mOutput = new QAudioOutput(this);
        mPlayer->setAudioOutput(mOutput);
        connect(mPlayer, &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus status) {
                    if (status == QMediaPlayer::EndOfMedia)
                        finish();
                });
        connect(mPlayer, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& why) {
                    emit failed(
                        QStringLiteral("Não foi possível tocar \"%1\": %2").arg(mFile, why));
                    finish();
                });
    }
    mFile = file;
    AudioFocus::instance().acquire(this);
    // Stopping first makes every call start the file from the beginning.
    mPlayer->stop();
    mPlayer->setSource(QUrl::fromLocalFile(file));
    mPlayer->play();
    return true;
}

void SlideMusic::stop()
{
    if (mPlayer)
        mPlayer->stop();
    AudioFocus::instance().release(this);
}

bool SlideMusic::isPlaying() const
{
    return mPlayer && mPlayer->playbackState() == QMediaPlayer::PlayingState;
}

void SlideMusic::finish()
{
    AudioFocus::instance().release(this);
    emit stopped();
}

} // namespace vevez::slideshow
