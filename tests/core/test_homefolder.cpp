/*
 * Checks how the home folder is chosen: a "--home" argument, spaced or with "=", beats the
 * environment value, which beats an absolute fallback; FileArguments keeps only the non-option
 * arguments.
 */
#include "core/homefolder.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vevez;

TEST(HomeFolder, ArgumentThenEnvironmentThenUserFolder)
{
    EXPECT_EQ(ResolveHomeFolder({"vevez", "--home", "/tmp/a"}, "/tmp/env"), "/tmp/a");
    // The trailing slash is dropped from the "=" form.
    EXPECT_EQ(ResolveHomeFolder({"vevez", "--home=/tmp/b/"}, "/tmp/env"), "/tmp/b");
    EXPECT_EQ(ResolveHomeFolder({"vevez", "photo.jpg"}, "/tmp/env"), "/tmp/env");
    const QString fallback = ResolveHomeFolder({"vevez"}, "");
    EXPECT_FALSE(fallback.isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(fallback));
}

TEST(HomeFolder, FileArgumentsLeaveTheOptionsOut)
{
    const QStringList files =
        FileArguments({"vevez", "--home", "/tmp/h", "/p/a b.jpg", "--verbose", "/p/c.jpg"});
    EXPECT_EQ(files, QStringList({"/p/a b.jpg", "/p/c.jpg"}));
}
