#pragma once

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

// A slideshow's background music: one file played once from the start through the
// program's one sound output (see core/audiofocus.h). Starting it stops the music list's
// player, and the music list starting stops it. Without a sound device the show goes
// on silently.

namespace vevez::slideshow {

class SlideMusic : public QObject
{
    Q_OBJECT
public:
    explicit SlideMusic(QObject* parent = nullptr);
    ~SlideMusic() override;

    // Plays the file from the start. False (with a Portuguese message in *error) when
    // there is no sound device or the file cannot be opened; playing errors found later
    // come through failed().
    bool play(const QString& file, QString* error = nullptr);
    void stop();
    bool isPlaying() const;

signals:
    // The music stopped by itself: it ended, failed, or another source took the output.
    void stopped();
    void failed(const QString& message);

private:
    void finish();

    QMediaPlayer* mPlayer = nullptr;
    QAudioOutput* mOutput = nullptr;
    QString mFile;
};

} // namespace vevez::slideshow
