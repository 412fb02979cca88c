#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The slideshow document: an INI text file "<title>.sls" in the slideshows folder that
// lists the photos in showing order with each photo's transition, its duration, its
// luminosity and whether it is fitted to the screen, plus the title and an optional
// background music file. Written as UTF-8; files from elsewhere in Windows-1252 open too.

namespace vevez::slideshow {

// The parameters of one photo position.
struct SlideEffect
{
    int Efxtype = 0;     // -1 random, 0 none, 1 ... 163 an effect number
    int Efxspeed = 1;    // transition duration in whole seconds, 1 ... 60
    int Efxlum = 0;      // 0 normal, 1 increased
    bool EfxFit = false; // fitted to the screen (else only larger photos are reduced)

    bool operator==(const SlideEffect&) const = default;
};

// What a new position made from a selected photo starts with.
inline SlideEffect NewSlideEffect()
{
    return {};
}
// What a position of a document takes for a value that is missing or not a number.
inline SlideEffect DefaultReadEffect()
{
    return {1, 1, 0, false};
}

struct SlideDocument
{
    QString title;
    QStringList photos;         // one full path per position; empty for a skipped one
    QList<SlideEffect> effects; // parallel to photos
    QString music;              // full path of the background music, or empty
};

// More positions than any document made by the editor can hold; a larger Count is a
// damaged file and only the positions that carry data are read.
inline constexpr int kMaxPositions = 100000;

// Reads the document. False (with *error) only when the file cannot be read; a file with
// no photos reads as a document with no positions. Damaged values are mended (see the
// notes, in Portuguese, for the user): an effect number outside -1 ... 163 becomes 1, a
// duration outside 1 ... 60 is brought into that range, a luminosity other than 0 or 1
// becomes 0, and a huge Count is cut to the positions present.
bool ReadSlideDocument(const QString& file, SlideDocument* document, QString* error,
                       QStringList* notes = nullptr);

// The slideshows folder of a home folder.
QString SlideshowsFolder(const QString& homeFolder);

// Why the title cannot name a document file, in Portuguese; empty when it can.
QString SlideTitleProblem(const QString& title);

// The document path of a title in the folder (the title must have passed
// SlideTitleProblem).
QString SlideDocumentPath(const QString& folder, const QString& title);

// A background music file the document keeps and the editor can play: the file exists
// and its path holds "mp3" or "wav" (in lower case).
bool IsSlideMusic(const QString& path);

// Writes the document as "<title>.sls" in the folder, creating the folder when missing,
// and replaces an earlier document of that name as a whole. Positions whose photo file
// does not exist are skipped (their number stays unused; Count still counts them). The
// music is written only when IsSlideMusic. Returns false with a Portuguese message; a
// failed write leaves any earlier document as it was. *path gets the document's path.
bool WriteSlideDocument(const QString& folder, const SlideDocument& document, QString* path,
                        QString* error);

} // namespace vevez::slideshow
