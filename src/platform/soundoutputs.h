#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <memory>

class QTimer;

// Whether the system has somewhere to play sound, followed while the program runs. Sound
// goes through the sound server (PulseAudio, or PipeWire's PulseAudio service), which can
// stop, start again or lose its last output at any time; Qt Multimedia 6.4 keeps the
// device list it saw first, so the server is watched here directly. Without any server, a
// sound card that ALSA offers for playback counts as an output (sound then goes straight
// to it).

namespace vevez {

// How often a missing sound server is looked for again.
inline constexpr std::chrono::milliseconds kSoundServerRetry{2000};

// True when a listing in the form of /proc/asound/pcm names a playback device.
bool AlsaListsPlayback(const QByteArray& pcmListing);

class SoundOutputs : public QObject
{
    Q_OBJECT

public:
    // The one watcher of the process, made on first use on the window's thread and owned
    // by the application object.
    static SoundOutputs& instance();
    ~SoundOutputs() override;

    // Nothing is known before the first answer, a moment after the first use.
    bool isKnown() const { return mKnown; }
    bool isAvailable() const { return mAvailable; }

    // Asks again now (a playback error may be the server going away): refreshed() follows
    // once the answer is in, after availabilityChanged() when it differs.
    void refresh();

signals:
    void availabilityChanged(bool available);
    void refreshed();

private:
    explicit SoundOutputs(QObject* parent);
    void connectToServer();
    void onServerGone();
    void onOutputs(int count);
    void settle(bool available);

    struct Server;
    std::unique_ptr<Server> mServer;
    QTimer* mRetry = nullptr;
    bool mKnown = false;
    bool mAvailable = false;
    bool mConnected = false;
    bool mRefreshing = false;
};

} // namespace vevez
