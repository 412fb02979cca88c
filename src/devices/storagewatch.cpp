#include "storagewatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStorageInfo>

#include <fcntl.h>
#include <unistd.h>

namespace vevez::devices {
namespace {

// The whole disk of a partition device: "sdb1" -> "sdb", "mmcblk0p1" -> "mmcblk0".
QString DiskOf(const QString& partition)
{
    const QString sys = QStringLiteral("/sys/class/block/") + partition;
    if (QFileInfo::exists(sys + QStringLiteral("/partition"))) {
        const QString parent = QFileInfo(QFileInfo(sys).canonicalFilePath()).path();
        return QFileInfo(parent).fileName();
    }
    return partition;
}

bool RemovableDisk(const QString& device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    const QString disk = DiskOf(QFileInfo(device).canonicalFilePath().mid(5));
    if (disk.isEmpty())
        return false;
    QFile flag(QStringLiteral("/sys/block/%1/removable").arg(disk));
    if (flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1")
        return true;
    // USB disks often say they are fixed; the bus they hang on tells.
    return QFileInfo(QStringLiteral("/sys/block/") + disk)
        .canonicalFilePath()
        .contains(QLatin1String("/usb"));
}

} // namespace

QList<MountedVolume> MountedVolumes()
{
    QList<MountedVolume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady())
            continue;
        MountedVolume volume;
        volume.root = storage.rootPath();
        volume.device = QString::fromLocal8Bit(storage.device());
        volume.name = storage.name().isEmpty() ? QFileInfo(volume.root).fileName() : storage.name();
        const bool desktopMount = volume.root.startsWith(QLatin1String("/media/")) ||
                                  volume.root.startsWith(QLatin1String("/run/media/"));
        // A bind mount shows the same device at a second place below "/": only a real
        // disk device counts.
        volume.removable = volume.device.startsWith(QLatin1String("/dev/")) &&
                           !volume.device.startsWith(QLatin1String("/dev/loop")) &&
                           (RemovableDisk(volume.device) || desktopMount);
        volumes.append(volume);
    }
    return volumes;
}

StorageWatch::StorageWatch(QObject* parent) : QObject(parent), mSource(MountedVolumes)
{
    qRegisterMetaType<MountedVolume>();
    connect(&mTimer, &QTimer::timeout, this, &StorageWatch::poll);
}

StorageWatch::~StorageWatch()
{
    stop();
}

void StorageWatch::setVolumeSource(std::function<QList<MountedVolume>()> source)
{
    mSource = std::move(source);
}

void StorageWatch::start(int intervalMs)
{
    mKnown.clear();
    stop();
    // The kernel marks the mount table "priority readable" whenever something is mounted
    // or unmounted; reading it to the end clears the mark.
    mMountTable = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (mMountTable >= 0) {
        drainMountTable();
        mNotifier = new QSocketNotifier(mMountTable, QSocketNotifier::Exception, this);
        connect(mNotifier, &QSocketNotifier::activated, this, &StorageWatch::onMountTableChanged);
    } else {
        mTimer.start(intervalMs);
    }
    for (const MountedVolume& volume : mSource())
        mKnown.insert(volume.root);
}

void StorageWatch::stop()
{
    mTimer.stop();
    delete mNotifier;
    mNotifier = nullptr;
    if (mMountTable >= 0)
        ::close(mMountTable);
    mMountTable = -1;
}

void StorageWatch::drainMountTable()
{
    char buffer[8192];
    ::lseek(mMountTable, 0, SEEK_SET);
    while (::read(mMountTable, buffer, sizeof buffer) > 0) {
    }
}

void StorageWatch::onMountTableChanged()
{
    drainMountTable();
    poll();
}

void StorageWatch::poll()
{
    QSet<QString> now;
    QList<MountedVolume> added;
    for (const MountedVolume& volume : mSource()) {
        now.insert(volume.root);
        if (!mKnown.contains(volume.root) && volume.removable)
            added.append(volume);
    }
    // A volume taken out and put back is new again.
    mKnown = now;
    for (const MountedVolume& volume : added)
        emit volumeAdded(volume);
}

} // namespace vevez::devices
