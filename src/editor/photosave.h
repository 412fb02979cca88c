#pragma once

#include <QDateTime>
#include <QImage>
#include <QSqlDatabase>
#include <QString>

// Writing the edited picture to a file: encoded in the chosen format with its options,
// the opened photo's metadata carried over, and the file replaced only once the new one
// is complete on the disk. Then the catalogue row and thumbnail of the written file.

namespace vevez::editor {

// The resolution of a saved picture whose photo states none.
inline constexpr int kDefaultDpi = 96;

struct SaveSettings
{
    int formatIndex = 1;  // into SaveFormats()
    int jpegQuality = 90; // 1..100
    bool jpegProgressive = false;
    int tiffCompression = 1; // 0 none, 1 LZW
    int pngCompression = 6;  // 0..9
    int webpQuality = 90;    // 1..100, 100 lossless
    bool tgaRle = false;     // run-length coded Targa (not every reader takes it)
    int jpeg2000Rate = 10;   // compression ratio; 1 keeps every bit
    int dpi = kDefaultDpi;
    // The resolution is the photo's own, unchanged by the user: the saved file keeps the
    // photo's (its JFIF and EXIF values as they were) and dpi only goes where the photo
    // stated none.
    bool keepResolution = false;
};

struct SaveOutcome
{
    bool saved = false;
    QString error; // why nothing was written
    // True when the photo's metadata went into the new file; false with a format that
    // cannot hold it (metadataNote says so) or when the photo had none to give.
    bool metadataCarried = false;
    QString metadataNote;
};

// The EXIF date text of a moment: "yyyy:MM:dd hh:mm:ss".
QString ExifDateText(const QDateTime& moment);

// Encodes `image` as the format asks, without writing anything; empty with *why.
QByteArray EncodePicture(const QImage& image, const SaveSettings& settings, QString* why);

// The writers of this program for the formats the platform's picture writers lack. Each
// gives the file's bytes, or nothing with *why. Pictures with transparency keep it in
// Targa, JPEG 2000 and GIF (one transparent palette entry); GIF has at most 256 colours
// (a median-cut palette); EPS is PostScript level 2, sized by the resolution.
QByteArray EncodeTga(const QImage& image, bool rle, QString* why);
QByteArray EncodePcx(const QImage& image, int dpi, QString* why);
QByteArray EncodeGif(const QImage& image, QString* why);
QByteArray EncodeJpeg2000(const QImage& image, bool codestream, int rate, QString* why);
QByteArray EncodeEps(const QImage& image, int dpi, QString* why);

// Saves the picture to `target`. When `sourcePhoto` exists, its metadata goes into the
// new file (a format without metadata is saved anyway, with a note). `software` is the
// EXIF Software text and `now` the moment of the edit.
SaveOutcome SaveEditedPhoto(const QImage& image, const QString& target,
                            const SaveSettings& settings, const QString& sourcePhoto,
                            const QString& software, const QDateTime& now);

// Makes the catalogue follow a written file: its row (if any) is replaced by a new one
// read from the file, with a new thumbnail. A file that is not a photo of the index is
// left alone. db may be invalid (no catalogue).
bool FollowSavedFile(const QSqlDatabase& db, const QString& file, QString* error = nullptr);

} // namespace vevez::editor
