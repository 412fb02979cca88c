#pragma once

#include "editor/blend.h"

#include <QFuture>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The picture being edited: a stack of layers (layer 0 is the photo) with a current layer,
// and for every layer its own undo and redo snapshots. Every change goes through apply(),
// which keeps a snapshot of what it replaces. A long session on a large photo must not run
// out of memory, so only the newest snapshots stay in memory: once they pass the budget,
// the oldest are compressed into the spill folder in the background. When an undo or
// redo leaves a spilled snapshot next in line, it is read back in the background, so
// the step after does not wait for the disk.

namespace vevez::editor {

class Snapshot;
struct SpillFile;

struct Layer
{
    QImage image;
    QPoint position; // where its top-left lies over layer 0
    bool visible = true;
    int transparency = 255; // 0 clear .. 255 opaque
    QString name;
    BlendMode operation = BlendMode::Normal; // how it combines with the layers below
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

    // A copy of the current layer's picture made ahead, in the background, for a change
    // that paints into a copy of the whole picture (a brush stroke, a red-eye correction):
    // copying 24 MP into fresh memory takes tens of milliseconds the user would wait for.
    void prepareCopy();
    // The current layer's picture, copied: the copy made ahead when it is still of this
    // very picture, otherwise one made now.
    QImage copyOfCurrent();

    bool canUndo() const;
    bool canRedo() const;
    int undoCount() const;
    int redoCount() const;
    // Steps back or forward one change of the current layer; false when there is none
    // (or a spilled snapshot could not be read back, which drops it).
    bool undo();
    bool redo();

    // Bytes of the snapshots now held in memory (a spill still being written included),
    // of the pictures moved out to spill files, and of those files on the disk.
    qint64 memoryBytes() const;
    qint64 spilledBytes() const;
    qint64 spillFileBytes() const;
    // Waits until the background writes and reads are done and taken in.
    void finishBackgroundWork();

private:
    struct Entry
    {
        Layer layer;
        std::deque<std::unique_ptr<Snapshot>> undo, redo;
        // The spill file the layer's picture was read back from, while the picture
        // (known by its cache key) is unchanged: keeping it again needs no new write.
        std::shared_ptr<SpillFile> file;
        qint64 fileKey = 0;
    };
    std::unique_ptr<Snapshot> keep(const Entry& entry);
    void pushUndo(Entry& entry);
    void restore(Entry& entry, Snapshot& snapshot, QImage image);
    void settleBudget();
    // Lets go of a copy made ahead of a picture that is no longer the current one.
    void dropStaleCopy();
    void prefetchNext();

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
    // Writes and reads of spill files; destroyed after the layers, waiting for them.
    QThreadPool mBackground;
    QFuture<QImage> mPrepared; // the copy made ahead, of the picture with this key
    qint64 mPreparedKey = 0;
    std::deque<Entry> mLayers;
    int mCurrent = 0;
};

} // namespace vevez::editor
