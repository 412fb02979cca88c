#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;

// Notices storage that the user plugs in: the mounted volumes are compared whenever the
// kernel says the mount table changed (and, where it cannot say so, every few seconds),
// and a volume that was not there before is reported when it is removable (a card, a USB
// disk or stick, a camera seen as a disk). Bind mounts, network shares and the system's
// own file systems are never reported.

namespace vevez::devices {

struct MountedVolume
{
    QString root;   // mount point
    QString device; // "/dev/sdb1"
    QString name;   // label, or the mount point's name
    bool removable = false;
};

// The volumes mounted now, each with whether its disk is removable (by /sys/block, or a
// mount point under /media or /run/media where the desktop mounts what is plugged in).
QList<MountedVolume> MountedVolumes();

class StorageWatch : public QObject
{
    Q_OBJECT

public:
    explicit StorageWatch(QObject* parent = nullptr);
    ~StorageWatch() override;

    // Tests hand in the volumes they make; the default reads the system.
    void setVolumeSource(std::function<QList<MountedVolume>()> source);
    // Remembers what is mounted now (reported never) and starts comparing: at each
    // change of the mount table, or every `intervalMs` when the kernel gives no notice.
    void start(int intervalMs = 2000);
    void stop();
    // Whether changes of the mount table arrive as they happen (no polling).
    bool isNotified() const { return mMountTable >= 0; }
    // One comparison now.
    void poll();

signals:
    void volumeAdded(const vevez::devices::MountedVolume& volume);

private:
    void onMountTableChanged();
    void drainMountTable();

    std::function<QList<MountedVolume>()> mSource;
    QSet<QString> mKnown;
    QTimer mTimer;
    int mMountTable = -1;
    QSocketNotifier* mNotifier = nullptr;
};

} // namespace vevez::devices
