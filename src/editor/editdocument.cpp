#include "editdocument.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <zstd.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcEditor, "vevez.editor")

namespace vevez::editor {

namespace {

// Spilled pictures are compressed, in independent chunks so that reading one back is
// shared out over the cores. Reading back is what the user waits for: the fast levels
// below 1 store the literals as they are, which expands at nearly the speed of a copy
// (three times the speed of level 1 on a noisy photo) and still leaves out the constant
// alpha bytes and flat areas.
constexpr qint64 kChunkBytes = qint64(4) * 1024 * 1024;
constexpr int kSpillLevel = -1;
// Spills written at once in the background; beyond this an edit waits for the oldest,
// so a quick run of edits cannot pile up pictures waiting to be written.
constexpr int kSpillsInFlight = 2;

} // namespace

// A picture in a spill file: where each compressed chunk lies. The file goes when the
// last user of it does (the snapshot, or a write or read still running).
struct SpillFile
{
    QString path;
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    int dpmX = 0, dpmY = 0;
    qint64 rawBytes = 0;
    struct Chunk
    {
        qint64 offset, packed, rawOffset, raw;
    };
    std::vector<Chunk> chunks;
    qint64 fileBytes = 0;

    ~SpillFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }

    // In a worker thread: the picture compressed chunk by chunk into the file.
    bool write(const QImage& image)
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qCWarning(lcEditor) << "undo snapshot kept in memory:" << out.errorString();
            return false;
        }
        std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(),
                                                                   ZSTD_freeCCtx);
        const uchar* bits = image.constBits();
        std::vector<char> packed(ZSTD_compressBound(size_t(kChunkBytes)));
        for (qint64 from = 0; from < rawBytes; from += kChunkBytes) {
            const qint64 raw = std::min(kChunkBytes, rawBytes - from);
            const size_t size = ZSTD_compressCCtx(context.get(), packed.data(), packed.size(),
                                                  bits + from, size_t(raw), kSpillLevel);
            if (ZSTD_isError(size) || out.write(packed.data(), qint64(size)) != qint64(size)) {
                qCWarning(lcEditor) << "undo snapshot kept in memory:"
                                    << (ZSTD_isError(size) ? ZSTD_getErrorName(size)
                                                           : qPrintable(out.errorString()));
                return false;
            }
            chunks.push_back({fileBytes, qint64(size), from, raw});
            fileBytes += qint64(size);
        }
        if (!out.flush()) {
            qCWarning(lcEditor) << "undo snapshot kept in memory:" << out.errorString();
            return false;
        }
        return true;
    }

    // The picture back, its chunks read and expanded in parallel; null when it cannot be.
    QImage read() const
    {
        QImage image(size, format);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (image.isNull() || fd < 0 || image.sizeInBytes() != rawBytes) {
            if (fd >= 0)
                ::close(fd);
            qCWarning(lcEditor) << "spilled undo snapshot unreadable:" << path;
            return {};
        }
        uchar* bits = image.bits();
        std::atomic<bool> failed = false;
        QtConcurrent::blockingMap(chunks, [&](const Chunk& chunk) {
            std::vector<char> packed(size_t(chunk.packed));
            const ssize_t got = ::pread(fd, packed.data(), packed.size(), off_t(chunk.offset));
            if (got != ssize_t(chunk.packed) ||
                ZSTD_decompress(bits + chunk.rawOffset, size_t(chunk.raw), packed.data(),
                                packed.size()) != size_t(chunk.raw))
                failed = true;
        });
        ::close(fd);
        if (failed) {
            qCWarning(lcEditor) << "spilled undo snapshot unreadable:" << path;
            return {};
        }
        image.setDotsPerMeterX(dpmX);
        image.setDotsPerMeterY(dpmY);
        return image;
    }
};

// One kept picture and where the layer lay: the picture in memory, or compressed in a
// spill file. Writing the file and
// reading it back early (when an undo or redo is about to need it) run in the
// background; the picture stays in memory until its file is complete.
class Snapshot
{
public:
    Snapshot(QImage image, QPoint position) : mImage(std::move(image)), mPosition(position) {}
    // A picture that is also complete in a spill file already: spilling it only lets go
    // of the memory.
    Snapshot(QImage image, QPoint position, std::shared_ptr<SpillFile> file)
        : mImage(std::move(image)), mPosition(position), mFile(std::move(file)), mWritten(true)
    {
    }
    ~Snapshot() = default;

    // The complete spill file of the picture, if it has one.
    std::shared_ptr<SpillFile> file() const { return mWritten ? mFile : nullptr; }
    QPoint position() const { return mPosition; }

    // Held in memory: never spilled, being spilled, or read back (or being read).
    bool inMemory() const { return !mImage.isNull() || mReading.isValid() || !mFile; }
    bool spilling() const { return mWriting.isValid() && !mWritten; }
    qint64 bytes() const { return mFile ? mFile->rawBytes : mImage.sizeInBytes(); }
    qint64 fileBytes() const { return mFile && mWritten ? mFile->fileBytes : 0; }

    // Starts writing the picture to a new file in the folder. A picture read back from
    // its file only lets go of the memory.
    void spill(const QString& folder, QThreadPool* pool)
    {
        settle(false);
        if (mFile && mWritten) {
            mImage = QImage();
            mReading = {};
            return;
        }
        if (mImage.isNull() || mWriting.isValid())
            return;
        QTemporaryFile name(QDir(folder).filePath(QStringLiteral("vevez-undo-XXXXXX.zst")));
        name.setAutoRemove(false);
        if (!name.open()) {
            qCWarning(lcEditor) << "undo snapshot kept in memory:" << name.errorString();
            return;
        }
        auto file = std::make_shared<SpillFile>();
        file->path = name.fileName();
        file->size = mImage.size();
        file->format = mImage.format();
        file->dpmX = mImage.dotsPerMeterX();
        file->dpmY = mImage.dotsPerMeterY();
        file->rawBytes = mImage.sizeInBytes();
        mFile = file;
        mWritten = false;
        mWriting = QtConcurrent::run(pool, [file, image = mImage] { return file->write(image); });
    }

    // Takes in a finished write: the memory goes, or on failure the file does.
    void settle(bool wait)
    {
        if (!mWriting.isValid() || (!wait && !mWriting.isFinished()))
            return;
        const bool ok = mWriting.result();
        mWriting = {};
        if (ok) {
            mWritten = true;
            mImage = QImage();
        } else {
            mFile.reset();
        }
    }

    // Starts reading a spilled picture back, so that taking it later need not wait.
    void prefetch(QThreadPool* pool)
    {
        settle(false);
        if (!mImage.isNull() || !mFile || !mWritten || mReading.isValid())
            return;
        std::shared_ptr<const SpillFile> file = mFile;
        mReading = QtConcurrent::run(pool, [file] { return file->read(); });
    }

    // The picture; null when a spilled one cannot be read back.
    QImage take()
    {
        if (!mImage.isNull()) {
            // Still in memory (a write still running is simply left to finish alone).
            mWriting = {};
            return std::exchange(mImage, QImage());
        }
        if (!mFile)
            return {};
        if (mReading.isValid())
            return mReading.result();
        return mFile->read();
    }

private:
    QImage mImage;
    QPoint mPosition;
    std::shared_ptr<SpillFile> mFile;
    bool mWritten = false;
    QFuture<bool> mWriting;
    QFuture<QImage> mReading;
};

EditDocument::EditDocument(QString spillFolder, qint64 memoryBudget)
    : mSpillFolder(std::move(spillFolder)), mBudget(memoryBudget)
{
    mBackground.setMaxThreadCount(2);
    mLayers.emplace_back();
    mLayers.back().layer.name = QStringLiteral("Fundo");
}

EditDocument::~EditDocument() = default;

void EditDocument::loadPhoto(const QImage& photo)
{
    mLayers[0].layer.image = photo;
    mLayers[0].layer.position = {};
    mLayers[0].file.reset();
    mCurrent = 0;
}

void EditDocument::setCurrentLayer(int index)
{
    if (index >= 0 && index < layerCount())
        mCurrent = index;
}

std::vector<EditDocument::Made> EditDocument::madeFrom(int count) const
{
    std::vector<Made> made;
    made.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Layer& l = mLayers[size_t(i)].layer;
        // The cache key changes with every write to the pixels, whoever makes it.
        made.push_back({l.image.cacheKey(), l.position, l.visible, l.transparency, l.operation});
    }
    return made;
}

QImage EditDocument::combine(int from, int to, QImage accumulated,
                             const std::function<void(int)>& progress) const
{
    const QPoint origin = mLayers[0].layer.position;
    for (int i = from; i < to; ++i) {
        const Layer& layer = mLayers[size_t(i)].layer;
        if (i == 0) {
            // Layer 0 is the canvas: its size is the picture's; hidden, it is clear.
            accumulated = layer.image.hasAlphaChannel()
                              ? layer.image.convertToFormat(QImage::Format_ARGB32)
                              : layer.image.convertToFormat(QImage::Format_RGB32);
            if (!layer.visible || layer.transparency < 255) {
                accumulated = accumulated.convertToFormat(QImage::Format_ARGB32);
                accumulated.fill(Qt::transparent);
                CombineLayer(accumulated, layer.image, {}, BlendMode::Normal,
                             layer.visible ? layer.transparency : 0);
            }
        } else if (layer.visible) {
            CombineLayer(accumulated, layer.image, layer.position - origin, layer.operation,
                         layer.transparency);
        }
        if (progress)
            progress(i + 1);
    }
    return accumulated;
}

QImage EditDocument::composite() const
{
    const QImage& base = mLayers[0].layer.image;
    if (base.isNull())
        return base;
    const int count = layerCount();
    const std::vector<Made> all = madeFrom(count);
    if (count == 1 && all[0].visible && all[0].transparency == 255)
        return base;
    if (all == mAllMade)
        return mAll;
    // The layers below the current one rarely change while the user works on it.
    const int below = std::max(1, mCurrent);
    const std::vector<Made> under(all.begin(), all.begin() + below);
    if (under != mBelowMade) {
        mBelow = combine(0, below, {}, {});
        mBelowMade = under;
    }
    mAll = below == count ? mBelow : combine(below, count, mBelow, {});
    mAllMade = all;
    return mAll;
}

QImage EditDocument::flattened(const std::function<void(int)>& progress) const
{
    const QImage all = combine(0, layerCount(), {}, progress);
    if (!all.hasAlphaChannel())
        return all;
    QImage out(all.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    CombineLayer(out, all, {}, BlendMode::Normal, 255);
    out.setDotsPerMeterX(all.dotsPerMeterX());
    out.setDotsPerMeterY(all.dotsPerMeterY());
    return out;
}

int EditDocument::addLayer(const Layer& layer)
{
    return insertLayer(layerCount(), layer);
}

int EditDocument::insertLayer(int index, const Layer& layer)
{
    index = std::clamp(index, 0, layerCount());
    mLayers.emplace(mLayers.begin() + index);
    mLayers[size_t(index)].layer = layer;
    mCurrent = index;
    return mCurrent;
}

void EditDocument::removeLayer(int index)
{
    if (layerCount() < 2 || index < 0 || index >= layerCount())
        return;
    mLayers.erase(mLayers.begin() + index);
    mCurrent = std::min(index, layerCount() - 1);
}

bool EditDocument::moveLayer(int from, int to)
{
    if (from < 0 || from >= layerCount() || to < 0 || to >= layerCount())
        return false;
    if (from != to) {
        Entry moved = std::move(mLayers[size_t(from)]);
        mLayers.erase(mLayers.begin() + from);
        mLayers.insert(mLayers.begin() + to, std::move(moved));
    }
    mCurrent = to;
    return true;
}

void EditDocument::moveCurrentTo(QPoint position)
{
    Entry& entry = mLayers[size_t(mCurrent)];
    if (entry.layer.position == position)
        return;
    pushUndo(entry);
    entry.layer.position = position;
    settleBudget();
}

void EditDocument::mergeLayers(const QImage& flattened)
{
    mLayers.resize(1);
    Layer& base = mLayers[0].layer;
    base.image = flattened;
    base.position = {};
    base.visible = true;
    base.transparency = 255;
    base.operation = BlendMode::Normal;
    mCurrent = 0;
}

std::unique_ptr<Snapshot> EditDocument::keep(const Entry& entry)
{
    // A picture read back from a spill file and not changed since still has its file.
    if (entry.file && entry.fileKey == entry.layer.image.cacheKey())
        return std::make_unique<Snapshot>(entry.layer.image, entry.layer.position, entry.file);
    return std::make_unique<Snapshot>(entry.layer.image, entry.layer.position);
}

void EditDocument::pushUndo(Entry& entry)
{
    entry.undo.push_back(keep(entry));
    while (int(entry.undo.size()) > kMaxUndo)
        entry.undo.pop_front();
    entry.redo.clear();
}

void EditDocument::restore(Entry& entry, Snapshot& snapshot, QImage image)
{
    entry.layer.image = std::move(image);
    entry.layer.position = snapshot.position();
    entry.file = snapshot.file();
    entry.fileKey = entry.layer.image.cacheKey();
}

void EditDocument::apply(const QImage& result)
{
    Entry& entry = mLayers[size_t(mCurrent)];
    pushUndo(entry);
    entry.layer.image = result;
    entry.file.reset();
    settleBudget();
    dropStaleCopy();
}

void EditDocument::replace(const QImage& picture)
{
    mLayers[size_t(mCurrent)].layer.image = picture;
    mLayers[size_t(mCurrent)].file.reset();
}

void EditDocument::dropStaleCopy()
{
    if (mPrepared.isValid() && mPreparedKey != image().cacheKey()) {
        mPrepared = {}; // its memory goes once the task is done
        mPreparedKey = 0;
    }
}

void EditDocument::prepareCopy()
{
    const QImage picture = image();
    if (picture.isNull() || (mPrepared.isValid() && mPreparedKey == picture.cacheKey()))
        return;
    mPreparedKey = picture.cacheKey();
    // The picture is shared with the task: a change made to it meanwhile goes to a copy
    // of its own and gives it a new key, so the copy made here is then left unused.
    mPrepared = QtConcurrent::run(&mBackground, [picture] { return picture.copy(); });
}

QImage EditDocument::copyOfCurrent()
{
    const QImage& picture = image();
    QImage copy;
    // One still queued (behind spill writes) would keep the user waiting longer than a
    // copy made now: it is left to finish unused.
    if (mPrepared.isValid() && mPreparedKey == picture.cacheKey() && mPrepared.isStarted())
        copy = mPrepared.result();
    mPrepared = {};
    mPreparedKey = 0;
    return copy.isNull() ? picture.copy() : copy;
}

bool EditDocument::canUndo() const
{
    return !mLayers[size_t(mCurrent)].undo.empty();
}

bool EditDocument::canRedo() const
{
    return !mLayers[size_t(mCurrent)].redo.empty();
}

int EditDocument::undoCount() const
{
    return int(mLayers[size_t(mCurrent)].undo.size());
}

int EditDocument::redoCount() const
{
    return int(mLayers[size_t(mCurrent)].redo.size());
}

bool EditDocument::undo()
{
    Entry& entry = mLayers[size_t(mCurrent)];
    while (!entry.undo.empty()) {
        std::unique_ptr<Snapshot> snapshot = std::move(entry.undo.back());
        entry.undo.pop_back();
        QImage previous = snapshot->take();
        if (previous.isNull())
            continue; // lost with its spill file; the next older one is the step back
        entry.redo.push_back(keep(entry));
        restore(entry, *snapshot, std::move(previous));
        settleBudget();
        prefetchNext();
        dropStaleCopy();
        return true;
    }
    return false;
}

bool EditDocument::redo()
{
    Entry& entry = mLayers[size_t(mCurrent)];
    while (!entry.redo.empty()) {
        std::unique_ptr<Snapshot> snapshot = std::move(entry.redo.back());
        entry.redo.pop_back();
        QImage next = snapshot->take();
        if (next.isNull())
            continue;
        entry.undo.push_back(keep(entry));
        restore(entry, *snapshot, std::move(next));
        settleBudget();
        prefetchNext();
        dropStaleCopy();
        return true;
    }
    return false;
}

qint64 EditDocument::memoryBytes() const
{
    qint64 total = 0;
    for (const Entry& entry : mLayers) {
        for (const auto* stack : {&entry.undo, &entry.redo})
            for (const auto& s : *stack)
                total += s->inMemory() ? s->bytes() : 0;
    }
    return total;
}

qint64 EditDocument::spilledBytes() const
{
    qint64 total = 0;
    for (const Entry& entry : mLayers) {
        for (const auto* stack : {&entry.undo, &entry.redo})
            for (const auto& s : *stack)
                total += s->inMemory() ? 0 : s->bytes();
    }
    return total;
}

qint64 EditDocument::spillFileBytes() const
{
    qint64 total = 0;
    for (const Entry& entry : mLayers) {
        for (const auto* stack : {&entry.undo, &entry.redo})
            for (const auto& s : *stack)
                total += s->fileBytes();
    }
    return total;
}

void EditDocument::finishBackgroundWork()
{
    mBackground.waitForDone();
    for (Entry& entry : mLayers) {
        for (auto* stack : {&entry.undo, &entry.redo})
            for (auto& s : *stack)
                s->settle(true);
    }
}

void EditDocument::prefetchNext()
{
    Entry& entry = mLayers[size_t(mCurrent)];
    if (!entry.undo.empty())
        entry.undo.back()->prefetch(&mBackground);
    if (!entry.redo.empty())
        entry.redo.back()->prefetch(&mBackground);
}

void EditDocument::settleBudget()
{
    if (mSpillFolder.isEmpty())
        return;
    // What stays in memory once the writes now running are done.
    qint64 held = 0;
    std::vector<Snapshot*> writing;
    for (Entry& entry : mLayers) {
        for (auto* stack : {&entry.undo, &entry.redo}) {
            for (auto& s : *stack) {
                s->settle(false);
                if (s->spilling())
                    writing.push_back(s.get());
                else if (s->inMemory())
                    held += s->bytes();
            }
        }
    }
    // First pass: only the pictures whose file is complete already (read back from it),
    // which cost nothing to let go; second pass: writes.
    bool freeOnly = true;
    auto spill = [&](Snapshot& s) {
        if (!s.inMemory() || s.spilling() || (freeOnly && !s.file()))
            return;
        // A quick run of edits waits here for the oldest write rather than piling up
        // pictures in memory waiting for the disk.
        while (!freeOnly && int(writing.size()) >= kSpillsInFlight) {
            writing.front()->settle(true);
            writing.erase(writing.begin());
        }
        const qint64 bytes = s.bytes();
        s.spill(mSpillFolder, &mBackground);
        if (s.spilling())
            writing.push_back(&s);
        if (s.spilling() || !s.inMemory())
            held -= bytes;
    };
    // The oldest first: the bottoms of the undo stacks, then the far ends of the redo
    // stacks. The newest undo and redo steps of the current layer stay in memory, so the
    // step the user most likely takes is instant.
    for (const bool pass : {true, false}) {
        freeOnly = pass;
        for (Entry& entry : mLayers) {
            const bool current = &entry == &mLayers[size_t(mCurrent)];
            for (size_t i = 0; held > mBudget && i < entry.undo.size(); ++i) {
                if (current && i + 1 == entry.undo.size())
                    break;
                spill(*entry.undo[i]);
            }
            for (size_t i = 0; held > mBudget && i + 1 < entry.redo.size(); ++i)
                spill(*entry.redo[i]);
        }
    }
}

} // namespace vevez::editor
