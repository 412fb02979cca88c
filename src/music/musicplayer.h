#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QAudioOutput;
class QMediaPlayer;
class QTimer;

// The music list's player: plays the rows one after another, keeps the current track,
// says which of the buttons Play, Pause, Stop, Next and Prev may be pressed, and what
// the time display and the tray hint read. Playback is Qt Multimedia's (GStreamer);
// the rows are known only through the two functions given by the list.

namespace vevez {

enum PlayerButton : unsigned {
    kBtnPlay = 1,
    kBtnPause = 2,
    kBtnStop = 4,
    kBtnNext = 8,
    kBtnPrev = 16,
};

// Why a track did not play: the file could not be read (missing, not sound, damaged, or
// it never started), or the system had no sound output to play it on.
enum class PlayFailure { Unreadable, NoOutput };

// How long a track may take to start (its clock to move) before it counts as unreadable:
// a damaged file can leave the back end "playing" at 00:00 without ever saying why.
inline constexpr std::chrono::milliseconds kStartLimit{10000};

// The buttons enabled while track row (0-based) of a list of count rows plays.
unsigned PlayingButtons(int count, int row);

// The time display: " Decorrido: mm:ss " (elapsed) or " Restante: mm:ss " (remaining).
// Minutes are not wrapped at an hour; a negative remainder counts as zero.
QString MusicTimeText(bool remaining, qint64 positionMs, qint64 lengthMs);

// The tray hint of a row: the file name cut before its first "." and, when an artist
// is known, " [artist]".
QString MusicTrayHint(const QString& name, const QString& artist);

// What the user is told when a track could not play for want of a sound output.
QString NoSoundOutputMessage(const QString& fileName);

// The position a press at x pixels of a bar width pixels wide asks for.
qint64 SeekTarget(int x, int width, qint64 lengthMs);

class MusicPlayer : public QObject
{
    Q_OBJECT

public:
    explicit MusicPlayer(QObject* parent = nullptr);
    ~MusicPlayer() override;

    // What the list tells of a row: its file (full path; empty when the row names no
    // file), the name shown and the artist, for the tray hint.
    struct Track
    {
        QString file;
        QString name;
        QString artist;
    };
    // How the list is asked: its number of rows and a row's track.
    void setTrackSource(std::function<int()> count, std::function<Track(int)> trackOf);

    // Playing a row; false (and failed()) when the file is missing. Problems found while
    // the back end opens the file arrive later through failed().
    bool playRow(int row, bool fromDoubleClick = false);
    // The Play button with the given row selected in the list.
    void play(int selectedRow);
    void pause();
    void stop();
    void next();
    void prev();
    // Seeks within the current track and plays on from there.
    void seek(qint64 positionMs);
    // 0..65535 as the volume bar gives it.
    void setVolume(int volume);
    int volume() const;
    // A row was selected in the list: Play becomes available when it names a file.
    void rowSelected(int row);
    // The list changed under the player (another folder): stopped, nothing current,
    // first row ready.
    void reset();
    // The list was filled again without touching the player: an empty list leaves
    // nothing to press.
    void listChanged();

    int currentTrack() const { return mCurrent; }
    unsigned buttons() const { return mButtons; }
    bool isPlaying() const;
    bool isPaused() const;
    qint64 position() const;
    qint64 length() const;
    QString currentFile() const { return mFile; }
    // The remaining-time mode of the time display; toggled by a click on it.
    bool remainingMode() const { return mRemaining; }
    void toggleTimeMode();
    QString timeText() const;
    // The back end, made on first use.
    QMediaPlayer* backend();
    // The start limit above; tests shorten it.
    void setStartLimit(std::chrono::milliseconds limit);

signals:
    void buttonsChanged(unsigned buttons);
    // The row that plays (-1: none); the list marks it.
    void trackChanged(int row);
    void progress(qint64 positionMs, qint64 lengthMs);
    void timeTextChanged(const QString& text);
    // The tray hint; "Vevez" when nothing plays.
    void hintChanged(const QString& hint);
    // A track could not be played; said once per track started. fromDoubleClick: the user
    // asked for this row by name.
    void failed(int row, const QString& file, bool fromDoubleClick, vevez::PlayFailure why);

private:
    // Where the track last asked for stands: nothing asked (stopped, ended), waiting for
    // its clock to move, moving, or given up (and said so).
    enum class TrackState { Idle, Starting, Started, Failed };

    void setButtons(unsigned buttons);
    void onEndOfTrack();
    // Stops a track that failed; false when it was already stopped or failed.
    bool stopFailedTrack();
    void discardBackend();
    // A track that failed for a known reason.
    void fail(PlayFailure why);
    // A track the back end gave up on: a damaged file or a lost output.
    void giveUp();
    void watchStart();
    void publishPosition();
    int count() const { return mCount ? mCount() : 0; }

    int mVolume = 65535;

    QMediaPlayer* mPlayer = nullptr;
    QAudioOutput* mOutput = nullptr;
    QTimer* mStartWatch = nullptr;
    TrackState mState = TrackState::Idle;
    bool mReportPending = false;      // a failure waits for the sound output's answer
    bool mListeningToOutputs = false; // connected to that answer
    bool mFollowingOutputs = false;   // a back end is made again when an output comes
    std::function<int()> mCount;
    std::function<Track(int)> mTrackOf;
    QString mFile;
    int mCurrent = 0;
    unsigned mButtons = 0;
    bool mRemaining = false;
    bool mDoubleClick = false;
};

} // namespace vevez
