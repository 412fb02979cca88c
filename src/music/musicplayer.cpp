#include "musicplayer.h"

#include "core/audiofocus.h"
#include "platform/soundoutputs.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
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

QString NoSoundOutputMessage(const QString& fileName)
{
    return QStringLiteral("Não foi possível tocar \"%1\": não há nenhuma saída de som "
                          "(o servidor de som parou ou não há dispositivo de som).")
        .arg(fileName);
}

qint64 SeekTarget(int x, int width, qint64 lengthMs)
{
    if (width <= 0 || lengthMs <= 0)
        return 0;
    return qBound<qint64>(0, qint64(x) * lengthMs / width, lengthMs);
}

MusicPlayer::MusicPlayer(QObject* parent) : QObject(parent), mStartWatch(new QTimer(this))
{
    mStartWatch->setSingleShot(true);
    mStartWatch->setInterval(kStartLimit);
    connect(mStartWatch, &QTimer::timeout, this, [this] {
        if (mState == TrackState::Starting)
            giveUp();
    });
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
    if (!mFollowingOutputs) {
        // An output that comes back may be another device: the next track starts on a
        // back end made for it.
        connect(&SoundOutputs::instance(), &SoundOutputs::availabilityChanged, this,
                [this](bool available) {
                    if (available && !isPlaying() && !isPaused())
                        discardBackend();
                });
        mFollowingOutputs = true;
    }
    mPlayer = new QMediaPlayer(this);
    mOutput = new QAudioOutput(this);
    mOutput->setVolume(float(mVolume / kFullVolume));
    mPlayer->setAudioOutput(mOutput);
    connect(mPlayer, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    onEndOfTrack();
            });
    // One damaged file can raise several errors (one per element of the back end that
    // gives up on it); only the first counts.
    connect(mPlayer, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            giveUp();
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
    mReportPending = false; // the user has moved on from a failure not yet said
    const Track track = mTrackOf(row);
    setButtons(PlayingButtons(n, row));
    emit trackChanged(row);
    mFile = track.file;
    mState = TrackState::Starting;
    if (track.file.isEmpty() || !QFileInfo(track.file).isFile()) {
        fail(PlayFailure::Unreadable);
        return false;
    }
    // With the sound server gone, the back end's output can hang the window's thread
    // while it starts a track, and nothing would be heard anyway: the user is told.
    const SoundOutputs& outputs = SoundOutputs::instance();
    if (outputs.isKnown() && !outputs.isAvailable()) {
        fail(PlayFailure::NoOutput);
        return false;
    }
    AudioFocus::instance().acquire(this);
    backend()->setSource(QUrl::fromLocalFile(track.file));
    mPlayer->play();
    // The back end may have refused the file at once, inside play().
    if (mState == TrackState::Failed)
        return false;
    watchStart();
    emit hintChanged(MusicTrayHint(track.name, track.artist));
    return true;
}

void MusicPlayer::play(int selectedRow)
{
    if (selectedRow < 0 || selectedRow == mCurrent) {
        if (isPaused() && position() > 0) {
            AudioFocus::instance().acquire(this);
            mPlayer->play();
            watchStart();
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
    if (isPlaying()) {
        mPlayer->pause();
        mStartWatch->stop(); // a paused track is not expected to move
    } else if (isPaused()) {
        mPlayer->play();
        watchStart();
    }
    setButtons((mButtons & ~unsigned(kBtnPause)) | kBtnPlay);
}

void MusicPlayer::stop()
{
    mState = TrackState::Idle;
    mReportPending = false;
    mStartWatch->stop();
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
    if (!mPlayer || mPlayer->source().isEmpty())
        return;
    mPlayer->setPosition(qBound<qint64>(0, positionMs, qMax<qint64>(0, length())));
    if (!isPlaying()) {
        AudioFocus::instance().acquire(this);
        if (mState != TrackState::Started)
            mState = TrackState::Starting;
        mPlayer->play();
        watchStart();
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
    mState = TrackState::Idle;
    mReportPending = false;
    mStartWatch->stop();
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

void MusicPlayer::setButtons(unsigned buttons)
{
    if (count() == 0)
        buttons = 0; // nothing listed, nothing to press
    if (buttons == mButtons)
        return;
    mButtons = buttons;
    emit buttonsChanged(buttons);
}

void MusicPlayer::setStartLimit(std::chrono::milliseconds limit)
{
    mStartWatch->setInterval(limit);
}

void MusicPlayer::watchStart()
{
    if (mState == TrackState::Starting)
        mStartWatch->start();
}

void MusicPlayer::onEndOfTrack()
{
    // An "end" with no length and no clock ever moving is a file with nothing to play.
    if (mState == TrackState::Starting && length() <= 0) {
        giveUp();
        return;
    }
    mState = TrackState::Idle;
    mStartWatch->stop();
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

void MusicPlayer::discardBackend()
{
    // The back end goes with the file it refused: it stays "playing" it otherwise, and
    // the rest of its errors about it would land on the next track. The next track gets
    // a new one.
    if (!mPlayer)
        return;
    mPlayer->disconnect(this);
    mPlayer->setAudioOutput(nullptr);
    mOutput->deleteLater();
    mPlayer->deleteLater();
    mPlayer = nullptr;
    mOutput = nullptr;
}

bool MusicPlayer::stopFailedTrack()
{
    // A track fails once, and only the track asked for: errors after Stop, or the rest
    // of a burst, are not news.
    if (mState != TrackState::Starting && mState != TrackState::Started)
        return false;
    mState = TrackState::Failed;
    mStartWatch->stop();
    discardBackend();
    AudioFocus::instance().release(this);
    // Stopped, as by Stop: the bar and the time start over.
    emit progress(0, 0);
    emit timeTextChanged(MusicTimeText(mRemaining, 0, 0));
    emit hintChanged(kIdleHint);
    setButtons(count() > 0 ? kBtnPlay | kBtnNext | kBtnPrev : 0);
    return true;
}

void MusicPlayer::fail(PlayFailure why)
{
    if (stopFailedTrack())
        emit failed(mCurrent, mFile, mDoubleClick, why);
}

void MusicPlayer::giveUp()
{
    if (!stopFailedTrack())
        return;
    SoundOutputs& outputs = SoundOutputs::instance();
    if (outputs.isKnown() && !outputs.isAvailable()) {
        emit failed(mCurrent, mFile, mDoubleClick, PlayFailure::NoOutput);
        return;
    }
    // The sound server going away shows first as an error of the track that plays; the
    // watcher is asked again before the file is blamed, and answers within moments.
    if (!mListeningToOutputs) {
        connect(&outputs, &SoundOutputs::refreshed, this, [this] {
            if (!mReportPending)
                return;
            mReportPending = false;
            emit failed(mCurrent, mFile, mDoubleClick,
                        SoundOutputs::instance().isAvailable() ? PlayFailure::Unreadable
                                                               : PlayFailure::NoOutput);
        });
        mListeningToOutputs = true;
    }
    mReportPending = true;
    outputs.refresh();
}

void MusicPlayer::publishPosition()
{
    // The clock moving is what tells a track that plays from one the back end sits on.
    if (mState == TrackState::Starting && position() > 0) {
        mState = TrackState::Started;
        mStartWatch->stop();
    }
    emit progress(position(), length());
    emit timeTextChanged(timeText());
}

} // namespace vevez
