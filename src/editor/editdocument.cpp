#include "editdocument.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryFile>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcEditor, "vevez.editor")

namespace vevez::editor {

// One kept picture: in memory, or its raw pixel rows in a temporary file.
class Snapshot
{
public:
    explicit Snapshot(QImage image) : mImage(std::move(image)) {}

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
    mLayers.resize(1);
    mLayers[0].layer.image = photo;
    mLayers[0].layer.position = {};
    mCurrent = 0;
}

void EditDocument::setCurrentLayer(int index)
{
    if (index >= 0 && index < layerCount())
        mCurrent = index;
}

QImage EditDocument::composite() const
{
    const QImage& base = mLayers[0].layer.image;
    if (mLayers.size() == 1 || base.isNull())
        return base;
    QImage out = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    for (size_t i = 1; i < mLayers.size(); ++i) {
        const Layer& layer = mLayers[i].layer;
        if (!layer.visible || layer.image.isNull())
            continue;
        painter.setOpacity(std::clamp(layer.transparency, 0, 255) / 255.0);
        painter.drawImage(layer.position, layer.image);
    }
    painter.end();
    return out.convertToFormat(base.hasAlphaChannel() ? QImage::Format_ARGB32
                                                      : QImage::Format_RGB32);
}

int EditDocument::addLayer(const Layer& layer)
{
    mLayers.emplace_back();
    mLayers.back().layer = layer;
    mCurrent = layerCount() - 1;
    return mCurrent;
}

void EditDocument::removeLayer(int index)
{
    if (index <= 0 || index >= layerCount())
        return;
    mLayers.erase(mLayers.begin() + index);
    mCurrent = std::min(std::max(0, index - 1), layerCount() - 1);
}

std::unique_ptr<Snapshot> EditDocument::keep(const QImage& image)
{
    return std::make_unique<Snapshot>(image);
}

void EditDocument::apply(const QImage& result)
{
    Entry& entry = mLayers[size_t(mCurrent)];
    entry.undo.push_back(keep(entry.layer.image));
    while (int(entry.undo.size()) > kMaxUndo)
        entry.undo.pop_front();
    entry.redo.clear();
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
        QImage previous = entry.undo.back()->take();
        entry.undo.pop_back();
        if (previous.isNull())
            continue; // lost with its spill file; the next older one is the step back
        entry.redo.push_back(keep(entry.layer.image));
        entry.layer.image = std::move(previous);
        settleBudget();
        return true;
    }
    return false;
}

bool EditDocument::redo()
{
    Entry& entry = mLayers[size_t(mCurrent)];
    while (!entry.redo.empty()) {
        QImage next = entry.redo.back()->take();
        entry.redo.pop_back();
        if (next.isNull())
            continue;
        entry.undo.push_back(keep(entry.layer.image));
        entry.layer.image = std::move(next);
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
