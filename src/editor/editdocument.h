#pragma once

#include "editor/blend.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <deque>
#include <functional>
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
    BlendMode operation = BlendMode::Normal; // how it combines with the layers below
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

    // A newly loaded photo: layer 0 takes it and becomes current; the layers above stay.
    // Layer 0 keeps its snapshots, so an undo can still return to the previous photo.
    void loadPhoto(const QImage& photo);

    int layerCount() const { return int(mLayers.size()); }
    int currentLayer() const { return mCurrent; }
    void setCurrentLayer(int index);
    const Layer& layer(int index) const { return mLayers[size_t(index)].layer; }
    Layer& layer(int index) { return mLayers[size_t(index)].layer; }
    // The current layer's picture.
    const QImage& image() const { return mLayers[size_t(mCurrent)].layer.image; }
    // What the layers show together: the visible ones combined over layer 0 in order,
    // each at its position (counted from layer 0's) with its operation and transparency,
    // clipped to layer 0. Kept between calls and made again only from the first layer
    // that changed since, so redrawing after a change of the upper layer is cheap.
    QImage composite() const;
    // The composite as one opaque picture, black where nothing covers it: what merging
    // the layers gives. `progress` is told after each layer is combined.
    QImage flattened(const std::function<void(int combined)>& progress = {}) const;
    // Adds a layer above the others and makes it current.
    int addLayer(const Layer& layer);
    // Puts a layer at `index` (that layer and those above move up by one) and makes it
    // current.
    int insertLayer(int index, const Layer& layer);
    // Removes a layer when more than one is left; the one that was above it takes its
    // place and becomes current, or the new top layer when the top one went.
    void removeLayer(int index);
    // Moves a layer to another place in the stack with its snapshots; it stays current.
    // False when `to` is outside the stack.
    bool moveLayer(int from, int to);
    // Moves the current layer to `position`, as a step of its own that undo takes back.
    void moveCurrentTo(QPoint position);
    // Makes the flattened picture the only layer, without an undo step.
    void mergeLayers(const QImage& flattened);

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
    std::unique_ptr<Snapshot> keep(const Layer& layer);
    void pushUndo(Entry& entry);
    void settleBudget();

    // The composite of the layers below `count`, and what it was made from.
    struct Made
    {
        qint64 key;
        QPoint position;
        bool visible;
        int transparency;
        BlendMode operation;
        bool operator==(const Made&) const = default;
    };
    std::vector<Made> madeFrom(int count) const;
    QImage combine(int from, int to, QImage accumulated,
                   const std::function<void(int)>& progress) const;
    mutable QImage mBelow, mAll;
    mutable std::vector<Made> mBelowMade, mAllMade;

    QString mSpillFolder;
    qint64 mBudget;
    std::deque<Entry> mLayers;
    int mCurrent = 0;
};

} // namespace vevez::editor
