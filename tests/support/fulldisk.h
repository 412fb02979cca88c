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
// Mounting needs root (as on CI); elsewhere mount() says why and the test skips.
class ScratchDisk
{
public:
    ScratchDisk() = default;
    ~ScratchDisk()
    {
        if (mMounted)
            ::umount2(QFile::encodeName(mMountPoint.path()).constData(), MNT_DETACH);
    }
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    // Empty when mounted, otherwise the reason to skip. The size is tmpfs's ("512k",
    // "8m"): room for what a test puts there before filling the rest.
    std::string mount(const char* size = "512k")
    {
        if (::geteuid() != 0)
            return "mounting a small tmpfs needs root";
        if (!mMountPoint.isValid())
            return "no temporary folder";
        const std::string options = std::string("size=") + size + ",mode=0777";
        if (::mount("tmpfs", QFile::encodeName(mMountPoint.path()).constData(), "tmpfs", 0,
                    options.c_str()) != 0) {
            return std::string("tmpfs could not be mounted: ") + std::strerror(errno);
        }
        mMounted = true;
        return {};
    }

    QString root() const { return mMountPoint.path(); }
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

private:
    QTemporaryDir mMountPoint;
    bool mMounted = false;
};

class FullDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string why = mDisk.mount();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    QString path(const QString& name) const { return mDisk.path(name); }
    QString put(const QString& name, const QByteArray& bytes) const
    {
        return mDisk.put(name, bytes);
    }
    void fill() const { mDisk.fill(); }

    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    ScratchDisk mDisk;
};
