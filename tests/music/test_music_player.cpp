#include "core/audiofocus.h"
#include "music/musicplayer.h"

#include "musicfixtures.h"
#include "support/tempdir.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace vevez;

namespace {

// Real playback through Qt Multimedia. A machine without a sound device still decodes
// and clocks the tracks (GStreamer falls back to a sink that discards the sound), so
// positions, ends and the next row are real either way.
class MusicPlayerTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_music_player";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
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
                         [this](int row, const QString&, bool doubleClick) {
                             mFailed << QPair<int, bool>(row, doubleClick);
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
    QString mHint;
};

} // namespace

TEST_F(MusicPlayerTest, PlaysTheListInOrderToTheEndOfTheLastRow)
{
    std::printf("sound output: %s\n", MusicPlayer::hasAudioOutput() ? "yes" : "none (silent)");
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

TEST_F(MusicPlayerTest, MissingNotAudioAndTruncatedFilesFailOrEndWithoutHanging)
{
    mTracks.append({path("gone.mp3"), "gone.mp3", {}});
    addTrack("texto.mp3", QByteArray(4000, 'a'));
    QByteArray truncated = WavFile(2000);
    truncated.truncate(truncated.size() / 4);
    addTrack("cortada.wav", truncated);

    EXPECT_FALSE(mPlayer->playRow(0, true));
    ASSERT_EQ(mFailed.size(), 1);
    EXPECT_EQ(mFailed[0], (QPair<int, bool>(0, true)));
    EXPECT_EQ(mHint, "Vevez");

    mPlayer->playRow(1, true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return mFailed.size() == 2; }, 10000));
    EXPECT_EQ(mFailed[1], (QPair<int, bool>(1, true)));
    EXPECT_FALSE(mPlayer->isPlaying());

    // A cut file plays what it has and ends, or is refused; either way it finishes.
    mPlayer->playRow(2);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return mFailed.size() == 3 || (!mPlayer->isPlaying() && mRowsPlayed.size() == 3);
        },
        10000));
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
