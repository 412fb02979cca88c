#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

// A small tmpfs of our own that can be filled to the last byte, for the full-disk cases.
// Mounting needs root (as on CI); elsewhere the test using it skips.
class FullDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        ASSERT_TRUE(mMountPoint.isValid());
        if (::mount("tmpfs", QFile::encodeName(mMountPoint.path()).constData(), "tmpfs", 0,
                    "size=512k,mode=0777") != 0) {
            GTEST_SKIP() << "tmpfs could not be mounted: " << std::strerror(errno);
        }
        mMounted = true;
    }

    void TearDown() override
    {
        if (mMounted)
            ::umount2(QFile::encodeName(mMountPoint.path()).constData(), MNT_DETACH);
    }

    QString path(const QString& name) const { return mMountPoint.filePath(name); }

    // Writes a file directly (before the disk is filled).
    QString put(const QString& name, const QByteArray& bytes) const
    {
        QFile out(path(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_EQ(out.write(bytes), bytes.size());
        out.close();
        return path(name);
    }

    // Takes every free byte, so that any further write fails with ENOSPC.
    void fill() const
    {
        const int fd = ::open(QFile::encodeName(path(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        // The last partial page.
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
    }

    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QTemporaryDir mMountPoint;
    bool mMounted = false;
};
