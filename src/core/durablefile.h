#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// Replace-when-complete writes: the one way Vevez replaces a file (settings, photos,
// pasted files, the wallpaper bitmap, documents). The new contents go to a temporary file
// in the target's folder, which is flushed, synced to the disk and checked for its full
// size before it is given the original's permissions and renamed over the target; the
// folder is then synced so the rename survives a power cut. On any failure the target is
// left byte for byte as it was and the temporary file is removed.
//
// QSaveFile alone is not enough: Qt 6.4 reports a successful commit on a full disk when
// the last buffered bytes could not be written, and the photo or settings file ends up
// empty.
//
// Error texts are Portuguese sentences in lower case, ready to follow a caller's
// "Não foi possível ... :" line, e.g. "o disco está cheio.".
//
// Depends on Qt Core only, so every layer (platform included) can link it.

namespace vevez {

class DurableFile
{
public:
    // A symbolic link is followed: the file it points to is replaced, the link stays.
    explicit DurableFile(const QString& target);
    // Removes the temporary file when commit() was not reached or failed.
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Creates the temporary file. False with the reason in *error.
    bool open(QString* error);
    // An unbuffered device on the temporary file, for writers that stream (images,
    // copies). Valid between open() and commit()/cancel().
    QIODevice* device();
    // Appends bytes; a failure is remembered and reported by commit() as well.
    bool write(const QByteArray& bytes);
    // Makes the new contents durable and puts them in place of the target.
    bool commit(QString* error);
    // Gives up: the temporary file is removed, the target untouched.
    void cancel();

    // The file that will be replaced (the target, or what its link points to).
    QString targetPath() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The whole contents at once.
bool WriteFileDurably(const QString& target, const QByteArray& contents, QString* error);

// Streams through `produce`, which writes to the device and returns false (with a reason
// in its argument, or empty to let the device's error speak) when it cannot finish.
bool WriteFileDurably(const QString& target,
                      const std::function<bool(QIODevice& out, QString* why)>& produce,
                      QString* error);

// A Portuguese reason for an errno value ("o disco está cheio.", ...).
QString DiskErrorText(int errorNumber);

} // namespace vevez
