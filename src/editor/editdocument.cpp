#include "editdocument.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcEditor, "vevez.editor")

namespace vevez::editor {

// One kept picture and where the layer lay: the picture in memory, or its raw pixel rows
// in a temporary file.
class Snapshot
{
public:
    Snapshot(QImage image, QPoint position) : mImage(std::move(image)), mPosition(position) {}

    QPoint position() const { return mPosition; }
    bool inMemory() const { return !mFile; }
    qint64 bytes() const { return mBytes ? mBytes : mImage.sizeInBytes(); }

    // Moves the pixels to a file in the folder; stays in memory when it cannot.
    void spill(const QString& folder)
    {
        if (mFile || mImage.isNull())
            return;
        auto file = std::make_unique<QTemporaryFile>(
            QDir(folder).filePath(QStringLiteral("vevez-undo-XXXXXX.raw")));
        const qint64 size = mImage.sizeInBytes();
        if (!file->open() ||
            file->write(reinterpret_cast<const char*>(mImage.constBits()), size) != size ||
            !file->flush()) {
            qCWarning(lcEditor) << "undo snapshot kept in memory:" << file->errorString();
            return;
        }
        mSize = mImage.size();
        mFormat = mImage.format();
        mDpmX = mImage.dotsPerMeterX();
        mDpmY = mImage.dotsPerMeterY();
        mBytes = size;
        mFile = std::move(file);
        mImage = QImage();
    }

    // The picture; null when a spilled one cannot be read back.
    QImage take()
    {
        if (!mFile)
            return std::exchange(mImage, QImage());
        QImage image(mSize, mFormat);
        if (image.isNull() || !mFile->seek(0) ||
            mFile->read(reinterpret_cast<char*>(image.bits()), mBytes) != mBytes) {
            qCWarning(lcEditor) << "spilled undo snapshot unreadable:" << mFile->errorString();
            return {};
        }
        image.setDotsPerMeterX(mDpmX);
        image.setDotsPerMeterY(mDpmY);
        return image;
    }

private:
    QImage mImage;
    QPoint mPosition;
    std::unique_ptr<QTemporaryFile> mFile;
    QSize mSize;
    QImage::Format mFormat = QImage::Format_Invalid;
    int mDpmX = 0, mDpmY = 0;
    qint64 mBytes = 0;
};

EditDocument::EditDocument(QString spillFolder, qint64 memoryBudget)
    : mSpillFolder(std::move(spillFolder)), mBudget(memoryBudget)
{
    mLayers.emplace_back();
    mLayers.back().layer.name = QStringLiteral("Fundo");
}

EditDocument::~EditDocument() = default;

void EditDocument::loadPhoto(const QImage& photo)
{
    mLayers[0].layer.image = photo;
    mLayers[0].layer.position = {};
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

std::unique_ptr<Snapshot> EditDocument::keep(const Layer& layer)
{
    return std::make_unique<Snapshot>(layer.image, layer.position);
}

void EditDocument::pushUndo(Entry& entry)
{
    entry.undo.push_back(keep(entry.layer));
    while (int(entry.undo.size()) > kMaxUndo)
        entry.undo.pop_front();
    entry.redo.clear();
}

void EditDocument::apply(const QImage& result)
{
    Entry& entry = mLayers[size_t(mCurrent)];
    pushUndo(entry);
    entry.layer.image = result;
    settleBudget();
}

void EditDocument::replace(const QImage& picture)
{
    mLayers[size_t(mCurrent)].layer.image = picture;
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
        const QPoint position = entry.undo.back()->position();
        QImage previous = entry.undo.back()->take();
        entry.undo.pop_back();
        if (previous.isNull())
            continue; // lost with its spill file; the next older one is the step back
        entry.redo.push_back(keep(entry.layer));
        entry.layer.image = std::move(previous);
        entry.layer.position = position;
        settleBudget();
        return true;
    }
    return false;
}

bool EditDocument::redo()
{
    Entry& entry = mLayers[size_t(mCurrent)];
    while (!entry.redo.empty()) {
        const QPoint position = entry.redo.back()->position();
        QImage next = entry.redo.back()->take();
        entry.redo.pop_back();
        if (next.isNull())
            continue;
        entry.undo.push_back(keep(entry.layer));
        entry.layer.image = std::move(next);
        entry.layer.position = position;
        settleBudget();
        return true;
    }
    return false;
}

qint64 EditDocument::memoryBytes() const
{
    qint64 total = 0;
    for (const Entry& entry : mLayers) {
        for (const auto& s : entry.undo)
            total += s->inMemory() ? s->bytes() : 0;
        for (const auto& s : entry.redo)
            total += s->inMemory() ? s->bytes() : 0;
    }
    return total;
}

qint64 EditDocument::spilledBytes() const
{
    qint64 total = 0;
    for (const Entry& entry : mLayers) {
        for (const auto& s : entry.undo)
            total += s->inMemory() ? 0 : s->bytes();
        for (const auto& s : entry.redo)
            total += s->inMemory() ? 0 : s->bytes();
    }
    return total;
}

void EditDocument::settleBudget()
{
    if (mSpillFolder.isEmpty())
        return;
    qint64 held = memoryBytes();
    // The oldest first: the bottoms of the undo stacks, then the far ends of the redo
    // stacks. The newest undo step of the current layer stays in memory, so the step
    // back the user most likely takes is instant.
    for (Entry& entry : mLayers) {
        for (size_t i = 0; held > mBudget && i < entry.undo.size(); ++i) {
            if (&entry == &mLayers[size_t(mCurrent)] && i + 1 == entry.undo.size())
                break;
            Snapshot& s = *entry.undo[i];
            if (!s.inMemory())
                continue;
            const qint64 bytes = s.bytes();
            s.spill(mSpillFolder);
            if (!s.inMemory())
                held -= bytes;
        }
        for (size_t i = 0; held > mBudget && i + 1 < entry.redo.size(); ++i) {
            Snapshot& s = *entry.redo[i];
            if (!s.inMemory())
                continue;
            const qint64 bytes = s.bytes();
            s.spill(mSpillFolder);
            if (!s.inMemory())
                held -= bytes;
        }
    }
}

} // namespace vevez::editor
