#include "core/audiofocus.h"
#include "music/musicplayer.h"
#include "platform/soundoutputs.h"

#include "musicfixtures.h"
#include "support/soundserver.h"
#include "support/tempdir.h"

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vevez;

namespace {

// The sound server of this test program: PulseAudio with a null output, so positions,
// ends and the next row are real, and a test can take the server away and bring it back.
TestSoundServer& Sound()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vevez-sound-XXXXXX"));
    static TestSoundServer server(folder.path());
    return server;
}

// Real playback through Qt Multimedia on the test's own sound server.
class MusicPlayerTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            Sound().pointProcessAtIt();
            static int argc = 1;
            static char name[] = "test_music_player";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        ASSERT_TRUE(TestSoundServer::IsInstalled())
            << "pulseaudio is needed (scripts/install-deps)";
        ASSERT_TRUE(Sound().start());
        ASSERT_TRUE(QTest::qWaitFor([] { return SoundOutputs::instance().isAvailable(); }, 20000));
        mPlayer = std::make_unique<MusicPlayer>();
        mPlayer->setTrackSource([this] { return int(mTracks.size()); },
                                [this](int row) { return mTracks.value(row); });
        QObject::connect(mPlayer.get(), &MusicPlayer::trackChanged,
                         [this](int row) { mRowsPlayed << row; });
        QObject::connect(mPlayer.get(), &MusicPlayer::progress, [this](qint64 position, qint64) {
            if (position > 0)
                mAdvanced.insert(mPlayer->currentTrack());
        });
        QObject::connect(mPlayer.get(), &MusicPlayer::failed,
                         [this](int row, const QString&, bool doubleClick, PlayFailure why) {
                             mFailed << QPair<int, bool>(row, doubleClick);
                             mWhy << why;
                         });
        QObject::connect(mPlayer.get(), &MusicPlayer::hintChanged,
                         [this](const QString& hint) { mHint = hint; });
    }

    void TearDown() override { mPlayer.reset(); }

    void addTrack(const QString& name, const QByteArray& bytes, const QString& artist = {})
    {
        mTracks.append({write(name, bytes), name, artist});
    }

    std::unique_ptr<MusicPlayer> mPlayer;
    QList<MusicPlayer::Track> mTracks;
    QList<int> mRowsPlayed;
    QSet<int> mAdvanced;
    QList<QPair<int, bool>> mFailed;
    QList<PlayFailure> mWhy;
    QString mHint;
};

} // namespace

TEST_F(MusicPlayerTest, PlaysTheListInOrderToTheEndOfTheLastRow)
{
    addTrack("um.wav", WavFile(700), "Ana");
    addTrack("dois.wav", WavFile(700));
    ASSERT_TRUE(mPlayer->playRow(0));
    EXPECT_EQ(mPlayer->buttons(), unsigned(kBtnPause | kBtnStop | kBtnNext));
    EXPECT_EQ(mHint, " um [Ana]");
    ASSERT_TRUE(QTest::qWaitFor([this] { return mRowsPlayed.size() == 2; }, 10000));
    EXPECT_EQ(mPlayer->currentTrack(), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return mPlayer->buttons() == unsigned(kBtnPause | kBtnStop | kBtnPrev) &&
                   !mPlayer->isPlaying();
        },
        10000));
    EXPECT_EQ(mRowsPlayed, QList<int>({0, 1}));
    EXPECT_TRUE(mAdvanced.contains(0));
    EXPECT_TRUE(mAdvanced.contains(1));
    EXPECT_TRUE(mFailed.isEmpty());
    EXPECT_EQ(mHint, "Vevez");
    // Nothing else starts afterwards.
    QTest::qWait(300);
    EXPECT_EQ(mRowsPlayed.size(), 2);
}

TEST_F(MusicPlayerTest, PauseKeepsThePlaceStopStartsOverAndSeekJumps)
{
    addTrack("longa.wav", WavFile(4000));
    ASSERT_TRUE(mPlayer->playRow(0));
    ASSERT_TRUE(QTest::qWaitFor([this] { return mPlayer->position() > 300; }, 10000));
    mPlayer->pause();
    EXPECT_TRUE(mPlayer->buttons() & kBtnPlay);
    EXPECT_FALSE(mPlayer->buttons() & kBtnPause);
    const qint64 paused = mPlayer->position();
    QTest::qWait(400);
    EXPECT_NEAR(double(mPlayer->position()), double(paused), 60.0);
    EXPECT_FALSE(mPlayer->isPlaying());

    mPlayer->play(0); // the same row: resumes
    ASSERT_TRUE(QTest::qWaitFor([this] { return mPlayer->isPlaying(); }, 5000));
    EXPECT_GE(mPlayer->position() + 60, paused);

    mPlayer->seek(3000);
    ASSERT_TRUE(QTest::qWaitFor([this] { return mPlayer->position() >= 2900; }, 5000));
    EXPECT_EQ(mPlayer->length(), 4000);

    mPlayer->stop();
    EXPECT_EQ(mPlayer->buttons(), unsigned(kBtnPlay | kBtnNext | kBtnPrev));
    EXPECT_FALSE(mPlayer->isPlaying());
    mPlayer->play(0); // stopped: from the start
    ASSERT_TRUE(QTest::qWaitFor([this] { return mPlayer->isPlaying(); }, 5000));
    EXPECT_LT(mPlayer->position(), 1000);

    mPlayer->toggleTimeMode();
    EXPECT_TRUE(mPlayer->timeText().startsWith(" Restante: 00:0"));
    mPlayer->stop();
}

TEST_F(MusicPlayerTest, FilesThatCannotPlayFailOnceAsUnreadableAndCutFilesEnd)
{
    mTracks.append({path("gone.mp3"), "gone.mp3", {}});
    addTrack("texto.mp3", QByteArray(4000, 'a'));
    // An ID3v2 tag claiming to run far past the file's end, and one whose size breaks the
    // seven-bit rule of its bytes.
    addTrack("etiqueta longa.mp3", Id3v2Tag({{"TPE1", "x"}}, 0x0FFFFFFF) + MpegFrame());
    QByteArray sevenBits = Id3v2Tag({{"TPE1", "x"}}) + MpegFrame();
    sevenBits.replace(6, 4, QByteArray(4, '\xff'));
    addTrack("etiqueta errada.mp3", sevenBits);
    QByteArray truncated = WavFile(2000);
    truncated.truncate(truncated.size() / 4);
    addTrack("cortada.wav", truncated);
    addTrack("boa.wav", WavFile(300));
    const int good = int(mTracks.size()) - 1; // the last row: nothing plays after it

    EXPECT_FALSE(mPlayer->playRow(0, true));
    ASSERT_EQ(mFailed.size(), 1);
    EXPECT_EQ(mFailed[0], (QPair<int, bool>(0, true)));
    EXPECT_EQ(mWhy[0], PlayFailure::Unreadable);
    EXPECT_EQ(mHint, "Vevez");

    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(mTracks[row].name.toStdString());
        const qsizetype before = mFailed.size();
        mPlayer->playRow(row, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return mFailed.size() > before; },
                                    int(kStartLimit.count()) + 20000));
        EXPECT_EQ(mFailed.last(), (QPair<int, bool>(row, true)));
        EXPECT_EQ(mWhy.last(), PlayFailure::Unreadable);
        EXPECT_FALSE(mPlayer->isPlaying());
        EXPECT_EQ(mPlayer->buttons(), unsigned(kBtnPlay | kBtnNext | kBtnPrev));
        // Whatever the back end still had to say about the bad file comes before a good
        // file has played through; none of it is a second failure, nor the good file's.
        mAdvanced.clear();
        mPlayer->playRow(good);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return mAdvanced.contains(good) && !mPlayer->isPlaying(); }, 20000));
        EXPECT_EQ(mFailed.size(), before + 1);
    }

    // A cut file plays what it has and ends, or is refused; either way it finishes.
    const qsizetype before = mFailed.size();
    mAdvanced.clear();
    mPlayer->playRow(4);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return mFailed.size() > before || (mAdvanced.contains(good) && !mPlayer->isPlaying());
        },
        int(kStartLimit.count()) + 20000));
}

TEST_F(MusicPlayerTest, ATrackThatHasNotStartedWhenTheLimitPassesIsGivenUpOnce)
{
    // A damaged file can leave the back end "playing" at 00:00 without a word. The limit
    // is brought down to nothing, so the sound track below has not started when it passes.
    addTrack("um.wav", WavFile(4000));
    addTrack("dois.wav", WavFile(4000));
    mPlayer->setStartLimit(std::chrono::milliseconds(0));
    ASSERT_TRUE(mPlayer->playRow(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mFailed.isEmpty(); }, 20000));
    EXPECT_EQ(mFailed, (QList<QPair<int, bool>>{{0, false}}));
    EXPECT_EQ(mWhy, QList<PlayFailure>({PlayFailure::Unreadable}));
    EXPECT_FALSE(mPlayer->isPlaying());
    EXPECT_EQ(mHint, "Vevez");
    // The list stops there, as after any failure; the next track is the user's to start.
    EXPECT_EQ(mRowsPlayed, QList<int>({0}));
    EXPECT_EQ(mPlayer->buttons(), unsigned(kBtnPlay | kBtnNext | kBtnPrev));

    // A track that does start within the limit is left alone.
    mPlayer->setStartLimit(kStartLimit);
    ASSERT_TRUE(mPlayer->playRow(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mPlayer->position() > 0; }, 20000));
    mPlayer->stop();
    EXPECT_EQ(mFailed.size(), 1);
}

TEST_F(MusicPlayerTest, ALostSoundServerIsToldAsNoOutputNotAsAnUnreadableFile)
{
    addTrack("longa.wav", WavFile(20000));
    addTrack("curta.wav", WavFile(300));
    // While it plays.
    ASSERT_TRUE(mPlayer->playRow(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mPlayer->position() > 0; }, 20000));
    Sound().stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mFailed.isEmpty(); }, 20000));
    EXPECT_EQ(mWhy, QList<PlayFailure>({PlayFailure::NoOutput}));
    EXPECT_FALSE(mPlayer->isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([] { return !SoundOutputs::instance().isAvailable(); }, 20000));

    // A track asked for while there is none.
    mPlayer->playRow(1, true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return mFailed.size() == 2; }, int(kStartLimit.count()) + 20000));
    EXPECT_EQ(mFailed[1], (QPair<int, bool>(1, true)));
    EXPECT_EQ(mWhy[1], PlayFailure::NoOutput);

    // The server back: the same track plays.
    ASSERT_TRUE(Sound().start());
    ASSERT_TRUE(QTest::qWaitFor([] { return SoundOutputs::instance().isAvailable(); }, 20000));
    mAdvanced.clear();
    ASSERT_TRUE(mPlayer->playRow(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return mAdvanced.contains(1) && !mPlayer->isPlaying(); }, 20000));
    EXPECT_EQ(mFailed.size(), 2);
}

TEST(SoundOutputsListing, AlsaPlaybackDevicesAreToldFromCaptureOnlyOnes)
{
    struct Case
    {
        const char* listing;
        bool playback;
    };
    const Case cases[] = {
        {"00-00: ALC257 Analog : ALC257 Analog : playback 1 : capture 1\n", true},
        {"00-03: HDMI 0 : HDMI 0 : playback 1\n", true},
        {"01-00: USB Audio : USB Audio : capture 1\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlsaListsPlayback(c.listing), c.playback) << c.listing;
}

TEST_F(MusicPlayerTest, AnotherSourceTakingTheOutputStopsTheList)
{
    addTrack("longa.wav", WavFile(4000));
    ASSERT_TRUE(mPlayer->playRow(0));
    ASSERT_TRUE(QTest::qWaitFor([this] { return mPlayer->isPlaying(); }, 5000));
    QObject slideshow;
    AudioFocus::instance().acquire(&slideshow);
    EXPECT_FALSE(mPlayer->isPlaying());
    EXPECT_EQ(mHint, "Vevez");
    AudioFocus::instance().release(&slideshow);
    // And the list taking it back stops the other one.
    QSignalSpy asked(&AudioFocus::instance(), &AudioFocus::stopRequested);
    AudioFocus::instance().acquire(&slideshow);
    mPlayer->playRow(0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<QObject*>(), &slideshow);
    mPlayer->stop();
}
