#include "musicplayer.h"

#include "core/audiofocus.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace vevez {
namespace {

const QString kIdleHint = QStringLiteral("Vevez");
constexpr double kFullVolume = 65535.0;

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

unsigned PlayingButtons(int count, int row)
{
    if (count <= 0)
        return 0;
    if (count == 1)
        return kBtnPause | kBtnStop;
    if (row <= 0)
        return kBtnPause | kBtnStop | kBtnNext;
    if (row >= count - 1)
        return kBtnPause | kBtnStop | kBtnPrev;
    return kBtnPause | kBtnStop | kBtnNext | kBtnPrev;
}

QString MusicTimeText(bool remaining, qint64 positionMs, qint64 lengthMs)
{
    const qint64 ms = qMax<qint64>(0, remaining ? lengthMs - positionMs : positionMs);
    const qint64 minutes = ms / 60000;
    const qint64 seconds = ms / 1000 - minutes * 60;
    return (remaining ? QStringLiteral(" Restante: ") : QStringLiteral(" Decorrido: ")) +
           twoDigits(minutes) + u':' + twoDigits(seconds) + u' ';
}

QString MusicTrayHint(const QString& name, const QString& artist)
{
    const qsizetype dot = name.indexOf(u'.');
    QString hint = u' ' + (dot < 0 ? name : name.left(dot));
    if (!artist.trimmed().isEmpty())
        hint += QStringLiteral(" [") + artist.trimmed() + u']';
    return hint;
}

qint64 SeekTarget(int x, int width, qint64 lengthMs)
{
    if (width <= 0 || lengthMs <= 0)
        return 0;
    return qBound<qint64>(0, qint64(x) * lengthMs / width, lengthMs);
}

MusicPlayer::MusicPlayer(QObject* parent) : QObject(parent)
{
    // A slideshow that starts its music takes the output: the list stops.
    connect(&AudioFocus::instance(), &AudioFocus::stopRequested, this, [this](QObject* owner) {
        if (owner == this)
            stop();
    });
}

QMediaPlayer* MusicPlayer::backend()
{
    // Made at the first track: loading the media back end costs a noticeable part of a
    // second, which the program's start should not pay for.
    if (mPlayer)
        return mPlayer;
    mPlayer = new QMediaPlayer(this);
    mOutput = new QAudioOutput(this);
    mOutput->setVolume(float(mVolume / kFullVolume));
    mPlayer->setAudioOutput(mOutput);
    connect(mPlayer, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    onEndOfTrack();
            });
    connect(mPlayer, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            onError();
    });
    connect(mPlayer, &QMediaPlayer::positionChanged, this, &MusicPlayer::publishPosition);
    connect(mPlayer, &QMediaPlayer::durationChanged, this, &MusicPlayer::publishPosition);
    return mPlayer;
}

MusicPlayer::~MusicPlayer()
{
    AudioFocus::instance().release(this);
}

void MusicPlayer::setTrackSource(std::function<int()> count, std::function<Track(int)> trackOf)
{
    mCount = std::move(count);
    mTrackOf = std::move(trackOf);
}

bool MusicPlayer::playRow(int row, bool fromDoubleClick)
{
    const int n = count();
    if (row < 0 || row >= n || !mTrackOf)
        return false;
    mCurrent = row;
    mDoubleClick = fromDoubleClick;
    const Track track = mTrackOf(row);
    setButtons(PlayingButtons(n, row));
    emit trackChanged(row);
    if (track.file.isEmpty() || !QFileInfo(track.file).isFile()) {
        if (mPlayer)
            mPlayer->stop();
        AudioFocus::instance().release(this);
        emit hintChanged(kIdleHint);
        emit failed(row, track.file, fromDoubleClick);
        return false;
    }
    AudioFocus::instance().acquire(this);
    mFile = track.file;
    backend()->setSource(QUrl::fromLocalFile(track.file));
    mPlayer->play();
    emit hintChanged(MusicTrayHint(track.name, track.artist));
    return true;
}

void MusicPlayer::play(int selectedRow)
{
    if (selectedRow < 0 || selectedRow == mCurrent) {
        if (isPaused() && position() > 0) {
            AudioFocus::instance().acquire(this);
            mPlayer->play();
            setButtons(PlayingButtons(count(), mCurrent));
            if (mTrackOf) {
                const Track track = mTrackOf(mCurrent);
                emit hintChanged(MusicTrayHint(track.name, track.artist));
            }
            return;
        }
        playRow(mCurrent);
        return;
    }
    playRow(selectedRow);
}

void MusicPlayer::pause()
{
    emit hintChanged(kIdleHint);
    if (isPlaying())
        mPlayer->pause();
    else if (isPaused())
        mPlayer->play();
    setButtons((mButtons & ~unsigned(kBtnPause)) | kBtnPlay);
}

void MusicPlayer::stop()
{
    if (mPlayer)
        mPlayer->stop();
    AudioFocus::instance().release(this);
    emit progress(0, length());
    emit hintChanged(kIdleHint);
    setButtons(count() > 0 ? kBtnPlay | kBtnNext | kBtnPrev : 0);
}

void MusicPlayer::next()
{
    emit progress(0, length());
    if (mCurrent < count() - 1)
        playRow(mCurrent + 1);
}

void MusicPlayer::prev()
{
    emit progress(0, length());
    if (mCurrent >= 1 && count() >= 2)
        playRow(mCurrent - 1);
}

void MusicPlayer::seek(qint64 positionMs)
{
    if (mFile.isEmpty())
        return;
    backend()->setPosition(qBound<qint64>(0, positionMs, qMax<qint64>(0, length())));
    if (!isPlaying()) {
        AudioFocus::instance().acquire(this);
        mPlayer->play();
        setButtons(PlayingButtons(count(), mCurrent));
    }
    publishPosition();
}

void MusicPlayer::setVolume(int volume)
{
    mVolume = qBound(0, volume, 65535);
    if (mOutput)
        mOutput->setVolume(float(mVolume / kFullVolume));
}

int MusicPlayer::volume() const
{
    return mVolume;
}

void MusicPlayer::rowSelected(int row)
{
    if (row >= 0 && row < count() && mTrackOf && !mTrackOf(row).name.trimmed().isEmpty())
        setButtons(mButtons | kBtnPlay);
}

void MusicPlayer::reset()
{
    if (mPlayer) {
        mPlayer->stop();
        mPlayer->setSource(QUrl());
    }
    AudioFocus::instance().release(this);
    mFile.clear();
    mCurrent = 0;
    emit progress(0, 0);
    emit timeTextChanged(MusicTimeText(false, 0, 0));
    emit trackChanged(-1);
    const int n = count();
    setButtons(n == 0 ? 0 : n == 1 ? unsigned(kBtnPlay) : kBtnPlay | kBtnNext);
}

void MusicPlayer::listChanged()
{
    if (count() == 0)
        setButtons(0);
}

bool MusicPlayer::isPlaying() const
{
    return mPlayer && mPlayer->playbackState() == QMediaPlayer::PlayingState;
}

bool MusicPlayer::isPaused() const
{
    return mPlayer && mPlayer->playbackState() == QMediaPlayer::PausedState;
}

qint64 MusicPlayer::position() const
{
    return mPlayer ? mPlayer->position() : 0;
}

qint64 MusicPlayer::length() const
{
    return mPlayer ? mPlayer->duration() : 0;
}

void MusicPlayer::toggleTimeMode()
{
    mRemaining = !mRemaining;
    emit timeTextChanged(timeText());
}

QString MusicPlayer::timeText() const
{
    return MusicTimeText(mRemaining, position(), length());
}

bool MusicPlayer::hasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

void MusicPlayer::setButtons(unsigned buttons)
{
    if (count() == 0)
        buttons = 0; // nothing listed, nothing to press
    if (buttons == mButtons)
        return;
    mButtons = buttons;
    emit buttonsChanged(buttons);
}

void MusicPlayer::onEndOfTrack()
{
    const qint64 len = length();
    emit progress(len, len);
    emit timeTextChanged(timeText());
    emit progress(0, len);
    if (mCurrent < count() - 1) {
        playRow(mCurrent + 1);
        return;
    }
    AudioFocus::instance().release(this);
    emit hintChanged(kIdleHint);
    setButtons(kBtnPause | kBtnStop | kBtnPrev);
}

void MusicPlayer::onError()
{
    if (mPlayer)
        mPlayer->stop(); // the back end stays "playing" a file it refused
    AudioFocus::instance().release(this);
    emit hintChanged(kIdleHint);
    setButtons(count() > 0 ? kBtnPlay | kBtnNext | kBtnPrev : 0);
    emit failed(mCurrent, mFile, mDoubleClick);
}

void MusicPlayer::publishPosition()
{
    emit progress(position(), length());
    emit timeTextChanged(timeText());
}

} // namespace vevez
