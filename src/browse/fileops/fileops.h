#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The file operations of the thumbnail view on real files: copy or move inside the
// program, export to a folder, the trash, the external editor. Each keeps the photo
// index in step and never loses a file silently: an existing destination is only
// replaced when the caller's question says so, and a copy is complete before it takes
// the destination's place.

namespace vevez {

enum class MarkMode { Copy, Move };

// What "Copiar" or "Cortar" marked; kept after a paste so it can be pasted again.
struct MarkedFiles
{
    MarkMode mode = MarkMode::Copy;
    QStringList files; // full paths, in selection order

    bool isEmpty() const { return files.isEmpty(); }
};

enum class ReplaceAnswer { Replace, Skip, Cancel };
// Asked once per destination that already exists.
using AskReplace = std::function<ReplaceAnswer(const QString& source, const QString& destination)>;

struct TransferReport
{
    int done = 0;
    int skipped = 0;
    bool cancelled = false;
    QStringList errors; // one Portuguese line per file that failed

    bool ok() const { return errors.isEmpty(); }
    // The errors as one message for a box; empty when all went well.
    QString message() const;
};

// Between the files of a paste or an export: how far it is, and whether to go on.
// Either may be empty.
struct TransferSteps
{
    std::function<void(int done, int total)> progress;
    std::function<bool()> cancelRequested;
};

// Copies the file to the destination path through a temporary file in the destination
// folder, then puts it in place (replacing what is there). The copy keeps the source's
// modification time and permissions. On failure nothing is left behind and an existing
// destination is untouched.
bool CopyFileSafely(const QString& source, const QString& destination, QString* error = nullptr);

// Pastes marked files into the folder. Moves rename when they can and copy-then-delete
// across file systems. A file copied onto itself (same folder) gets a new name
// "nome (cópia).jpg". Index rows follow: a moved file's row moves with it, a copied
// file's row is duplicated under its new name, a replaced destination loses its old
// row. db may be invalid (no catalogue).
TransferReport PasteFiles(const QSqlDatabase& db, const MarkedFiles& marked, const QString& folder,
                          const AskReplace& ask, const TransferSteps& steps = {});

// Copies the files into the destination folder; files that no longer exist are left
// out (as the listing of what to export does), everything else as PasteFiles' copy.
TransferReport ExportFiles(const QSqlDatabase& db, const QStringList& files, const QString& folder,
                           const AskReplace& ask, const TransferSteps& steps = {});

struct TrashReport
{
    int rowsRemoved = 0;
    int trashed = 0;
    QStringList errors;
};

// Moves the files that still exist to the desktop trash (platform/trash.h), then removes
// the index rows of the files that are gone. Files already gone only lose their row; a
// file the trash refuses keeps its row, and errors holds the reason, ready to show.
TrashReport SendToTrash(const QSqlDatabase& db, const QStringList& files);

// Starts the external editor with the photo as one argument (a path with blanks arrives
// whole). Does nothing and returns false when the program file does not exist.
bool StartExternalEditor(const QString& program, const QString& photo, QString* error = nullptr);

// The name the wallpaper picture gets: the photo's name up to its first "." and ".bmp"
// ("IMG_0001.JPG" gives "IMG_0001.bmp", "praia" gives "praia.bmp").
QString WallpaperFileName(const QString& photo);

// Reads the whole photo, writes it as a bitmap into the folder and makes it the desktop
// wallpaper, centred. Returns false with a Portuguese message (unreadable photo, folder
// not writable, no supported desktop).
bool SetPhotoAsWallpaper(const QString& photo, const QString& folder, QString* error = nullptr);

} // namespace vevez
