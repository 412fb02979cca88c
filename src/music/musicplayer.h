#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAudioOutput;
class QMediaPlayer;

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

// The buttons enabled while track row (0-based) of a list of count rows plays.
unsigned PlayingButtons(int count, int row);

// The time display: " Decorrido: mm:ss " (elapsed) or " Restante: mm:ss " (remaining).
// Minutes are not wrapped at an hour; a negative remainder counts as zero.
QString MusicTimeText(bool remaining, qint64 positionMs, qint64 lengthMs);

// The tray hint of a row: the file name cut before its first "." and, when an artist
// is known, " [artist]".
QString MusicTrayHint(const QString& name, const QString& artist);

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
    // False when the system offers no sound output: the tracks still run (silently).
    static bool hasAudioOutput();
    // The back end, made on first use.
    QMediaPlayer* backend();

signals:
    void buttonsChanged(unsigned buttons);
    // The row that plays (-1: none); the list marks it.
    void trackChanged(int row);
    void progress(qint64 positionMs, qint64 lengthMs);
    void timeTextChanged(const QString& text);
    // The tray hint; "Vevez" when nothing plays.
    void hintChanged(const QString& hint);
    // A track could not be played. fromDoubleClick: the user asked for this row by name.
    void failed(int row, const QString& file, bool fromDoubleClick);

private:
    void setButtons(unsigned buttons);
    void onEndOfTrack();
    void onError();
    void publishPosition();
    int count() const { return mCount ? mCount() : 0; }

    int mVolume = 65535;

    QMediaPlayer* mPlayer = nullptr;
    QAudioOutput* mOutput = nullptr;
    std::function<int()> mCount;
    std::function<Track(int)> mTrackOf;
    QString mFile;
    int mCurrent = 0;
    unsigned mButtons = 0;
    bool mRemaining = false;
    bool mDoubleClick = false;
};

} // namespace vevez
