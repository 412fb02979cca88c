#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

// The picture being edited: a stack of layers (layer 0 is the photo) with a current layer,
// and for every layer its own undo and redo snapshots. Every change goes through apply(),
// which keeps a snapshot of what it replaces. A long session on a large photo must not run
// out of memory, so only the newest snapshots stay in memory: once they pass the budget,
// the oldest are written to the spill folder and read back when an undo reaches them.

namespace vevez::editor {

class Snapshot;

struct Layer
{
    QImage image;
    QPoint position; // where its top-left lies over layer 0
    bool visible = true;
    int transparency = 255; // 0 clear .. 255 opaque
    QString name;
    // The alpha the brush's "restore" brings back (Grayscale8), kept when the layer is
    // first erased; null until then.
    QImage restoreAlpha;
};

class EditDocument
{
public:
    static constexpr int kMaxUndo = 20;
    // Bytes of snapshots kept in memory before the oldest are spilled.
    static constexpr qint64 kDefaultMemoryBudget = qint64(400) * 1024 * 1024;

    // `spillFolder` is where spilled snapshots go (the program's temporary folder); an
    // empty text keeps every snapshot in memory.
    explicit EditDocument(QString spillFolder = {}, qint64 memoryBudget = kDefaultMemoryBudget);
    ~EditDocument();
    EditDocument(const EditDocument&) = delete;
    EditDocument& operator=(const EditDocument&) = delete;

    // A newly loaded photo: layer 0 takes it and the other layers go. Layer 0 keeps its
    // snapshots, so an undo can still return to the previous photo.
    void loadPhoto(const QImage& photo);

    int layerCount() const { return int(mLayers.size()); }
    int currentLayer() const { return mCurrent; }
    void setCurrentLayer(int index);
    const Layer& layer(int index) const { return mLayers[size_t(index)].layer; }
    Layer& layer(int index) { return mLayers[size_t(index)].layer; }
    // The current layer's picture.
    const QImage& image() const { return mLayers[size_t(mCurrent)].layer.image; }
    // What the layers show together: the visible ones drawn over layer 0 in order, each
    // at its position with its transparency, clipped to layer 0.
    QImage composite() const;
    // Adds a layer above the others and makes it current.
    int addLayer(const Layer& layer);
    // Removes a layer other than 0; the one below becomes current.
    void removeLayer(int index);

    // Replaces the current layer's picture, keeping the old one as an undo snapshot
    // (at most kMaxUndo, the oldest dropped) and dropping every redo snapshot.
    void apply(const QImage& result);
    // Replaces the current layer's picture without a snapshot (pasting, the reference
    // copy put back before an equalisation).
    void replace(const QImage& picture);

    bool canUndo() const;
    bool canRedo() const;
    int undoCount() const;
    int redoCount() const;
    // Steps back or forward one change of the current layer; false when there is none
    // (or a spilled snapshot could not be read back, which drops it).
    bool undo();
    bool redo();

    // Bytes of snapshots now held in memory, and in spill files.
    qint64 memoryBytes() const;
    qint64 spilledBytes() const;

private:
    struct Entry
    {
        Layer layer;
        std::deque<std::unique_ptr<Snapshot>> undo, redo;
    };
    std::unique_ptr<Snapshot> keep(const QImage& image);
    void settleBudget();

    QString mSpillFolder;
    qint64 mBudget;
    std::deque<Entry> mLayers;
    int mCurrent = 0;
};

} // namespace vevez::editor
