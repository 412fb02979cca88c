#include "core/audiofocus.h"

#include <QList>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace vevez;

// Two sources never play at once: the one that takes the output tells the holder to stop;
// a source that went away leaves the output free.
TEST(AudioFocus, TheSecondSourceStopsTheFirst)
{
    AudioFocus& focus = AudioFocus::instance();
    QList<QObject*> stopped;
    QObject context;
    QObject::connect(&focus, &AudioFocus::stopRequested, &context,
                     [&](QObject* owner) { stopped.append(owner); });

    QObject list, slideshow;
    focus.acquire(&list);
    EXPECT_TRUE(stopped.isEmpty());
    focus.acquire(&list); // playing again is no change of owner
    EXPECT_TRUE(stopped.isEmpty());
    focus.acquire(&slideshow);
    ASSERT_EQ(stopped, QList<QObject*>{&list});
    EXPECT_EQ(focus.owner(), &slideshow);

    focus.release(&list); // no longer the holder: nothing changes
    EXPECT_EQ(focus.owner(), &slideshow);
    focus.release(&slideshow);
    EXPECT_EQ(focus.owner(), nullptr);

    {
        auto gone = std::make_unique<QObject>();
        focus.acquire(gone.get());
    }
    EXPECT_EQ(focus.owner(), nullptr);
    focus.acquire(&list);
    EXPECT_EQ(stopped.size(), 1); // the destroyed owner is not asked again
}
