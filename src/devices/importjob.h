#pragma once

#include <QFutureWatcher>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// The copying half of an import, on a worker thread.
//
// Each file goes to a temporary name in the destination folder, is synced to the disk,
// read back and compared with the source (size and checksum) and only then given its
// name. A name that is taken is never overwritten: the copy gets the next free numbered
// name ("Foto (2).jpg") and is counted as renamed. A card pulled out, a full disk or a
// read-only medium stop the import with a Portuguese reason; no temporary file stays
// behind, and the copies made before stay in place.

namespace vevez::devices {

// Where the bytes of one source file come from. The default reads a local file; a camera
// source hands in its own.
struct ImportSource
{
    QString path;     // shown to the user, and the file read by the default opener
    QString name;     // its bare file name
    qint64 size = -1; // -1: unknown until read
};

struct ImportPlan
{
    QList<ImportSource> files; // in the order of the selection
    QString destination;       // created by the caller
    bool renameByMask = false; // "Alterar nomes"
    QString mask;
    qint64 counter = 1;
};

struct ImportReport
{
    QStringList copied; // full paths of the copies, in order
    int renamed = 0;    // copies that got a numbered name because theirs was taken
    int skipped = 0;    // sources that had vanished before their turn
    bool cancelled = false;
    QString error; // Portuguese, empty when every file was copied
};

// Reads a source file's bytes; the default opener for local files. `sink` gets the
// bytes in order and returns false to stop. Returns false with the reason in *error.
using SourceReader =
    std::function<bool(const ImportSource& source,
                       const std::function<bool(const char*, qint64)>& sink, QString* error)>;
// Whether a source still exists at its turn.
using SourceProbe = std::function<bool(const ImportSource& source)>;

struct ImportSteps
{
    std::function<bool()> cancelRequested;
    // After each file (copied or skipped): files done, total, the copy's path (empty for
    // a skipped one).
    std::function<void(int done, int total, const QString& copy)> progress;
    SourceReader reader; // empty: local files
    SourceProbe exists;  // empty: local files
};

// Runs the plan on the calling thread.
ImportReport ImportFiles(const ImportPlan& plan, const ImportSteps& steps);

// One file copied to a free name in the folder; the name it got in *copy.
bool CopyOneChecked(const ImportSource& source, const QString& folder, const QString& name,
                    const SourceReader& reader, QString* copy, bool* renamed, QString* error);

// The job on a worker, reporting on the thread that owns it.
class ImportJob : public QObject
{
    Q_OBJECT

public:
    explicit ImportJob(QObject* parent = nullptr);
    ~ImportJob() override;

    void setReader(SourceReader reader, SourceProbe probe)
    {
        mReader = std::move(reader);
        mProbe = std::move(probe);
    }
    bool start(const ImportPlan& plan);
    // Stops before the next file; the file under way is finished or undone.
    void cancel();
    bool isRunning() const { return mWatcher.isRunning(); }
    ImportReport report() const { return mReport; }

signals:
    void progress(int done, int total, const QString& copy);
    void finished(const vevez::devices::ImportReport& report);

private:
    SourceReader mReader;
    SourceProbe mProbe;
    std::shared_ptr<std::atomic<bool>> mCancel;
    ImportReport mReport;
    QFutureWatcher<ImportReport> mWatcher;
};

} // namespace vevez::devices

Q_DECLARE_METATYPE(vevez::devices::ImportReport)
