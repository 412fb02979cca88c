/*
 * Carries out copies, moves, exports, trashing, the external editor and the wallpaper on real
 * files, and keeps the AuxThumb rows, keyed by folder and file name, in step. PasteFiles and
 * ExportFiles both go through TransferAll, which checks for a cancel and reports progress between
 * files and calls Transfer for each one. Transfer picks the target and asks about an existing one,
 * then renames or copies and moves, copies or deletes rows. Copies go through CopyFileSafely,
 * which streams the source into WriteFileDurably and then restores its time and permissions. Row
 * changes are skipped whenever the database is not open.
 */
#include "fileops.h"

#include "catalogue/catalogue.h"
#include "catalogue/exifcolumns.h"
#include "core/durablefile.h"
#include "core/logging.h"
#include "core/utils.h"
#include "platform/imagereader.h"
#include "platform/trash.h"
#include "platform/wallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QProcess>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vevez {

namespace {

QString FolderOf(const QString& path)
{
    // Rows are keyed by the normalised folder plus the bare file name, so every lookup here builds
    // both the same way.
    return NormalFolderPath(QFileInfo(path).absolutePath());
}

QString NameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString Join(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// Every column of AuxThumb but its key, for duplicating a row under a new name.
QString CopiedColumns()
{
    // The same list appears on both sides of INSERT ... SELECT, so each value lands in its own
    // column.
    QString columns = QStringLiteral("time, size, thumb");
    for (const ExifColumn& column : kExifColumns)
        columns +=
            QStringLiteral(", EXIF_") + QLatin1String(column.name.data(), column.name.size());
    return columns;
}

bool HasCatalogue(const QSqlDatabase& db)
{
    return db.isValid() && db.isOpen();
}

void DeleteRow(const QSqlDatabase& db, const QString& file)
{
    if (!HasCatalogue(db))
        return;
    Exec(db, QStringLiteral("DELETE FROM AuxThumb WHERE path = ? AND file = ?"),
         {FolderOf(file), NameOf(file)});
}

void MoveRow(const QSqlDatabase& db, const QString& from, const QString& to)
{
    if (!HasCatalogue(db))
        return;
    // The destination's old row is deleted first, so a replaced file's row is not left beside the
    // one that takes its name.
    DeleteRow(db, to);
    Exec(db, QStringLiteral("UPDATE AuxThumb SET path = ?, file = ? WHERE path = ? AND file = ?"),
         {FolderOf(to), NameOf(to), FolderOf(from), NameOf(from)});
}

void CopyRow(const QSqlDatabase& db, const QString& from, const QString& to)
{
    if (!HasCatalogue(db))
        return;
    DeleteRow(db, to);
    const QString columns = CopiedColumns();
    Exec(db,
         QStringLiteral("INSERT INTO AuxThumb (path, file, ") + columns +
             QStringLiteral(") SELECT ?, ?, ") + columns +
             QStringLiteral(" FROM AuxThumb WHERE path = ? AND file = ?"),
         {FolderOf(to), NameOf(to), FolderOf(from), NameOf(from)});
}

// "foto.jpg" -> "foto (cópia).jpg", "foto (cópia 2).jpg", ... whichever is free.
QString FreeCopyName(const QString& folder, const QString& name)
{
    // dot > 0 keeps a leading dot as part of the name: ".perfil" gets " (cópia)" appended and has
    // no extension.
    const int dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // Counts up without a limit until a name is free; n = 1 carries no number, so the second copy
    // is " (cópia 2)".
    for (int n = 1;; ++n) {
        const QString suffix =
            n == 1 ? QStringLiteral(" (cópia)") : QStringLiteral(" (cópia %1)").arg(n);
        const QString candidate = Join(folder, base + suffix + extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

enum class Step { Done, Skipped, Failed, Cancelled };

// One file of a paste or an export.
Step Transfer(const QSqlDatabase& db, const QString& source, const QString& folder, MarkMode mode,
              const AskReplace& ask, QStringList* errors)
{
    const QFileInfo from(source);
    if (!from.exists()) {
        errors->append(QStringLiteral("\"%1\": o ficheiro já não existe.").arg(source));
        return Step::Failed;
    }
    QString target = Join(folder, from.fileName());
    // Comparing absolute paths catches a paste into the file's own folder.
    const bool samePlace = QFileInfo(target).absoluteFilePath() == from.absoluteFilePath();
    if (samePlace) {
        if (mode == MarkMode::Move)
            return Step::Skipped; // already where it should go
        target = FreeCopyName(folder, from.fileName());
    } else if (QFileInfo::exists(target)) {
        // Without a question callback, an existing destination is skipped.
        switch (ask ? ask(source, target) : ReplaceAnswer::Skip) {
        case ReplaceAnswer::Replace:
            break;
        case ReplaceAnswer::Skip:
            return Step::Skipped;
        case ReplaceAnswer::Cancel:
            return Step::Cancelled;
        }
    }

    QString error;
    if (mode == MarkMode::Move) {
        // rename() replaces the destination in one step on the same file system.
        if (::rename(QFile::encodeName(source).constData(),
                     QFile::encodeName(target).constData()) == 0) {
            MoveRow(db, source, target);
            return Step::Done;
        }
        // EXDEV means source and target are on different file systems, and only then is the
        // copy-and-delete path taken; any other failure is reported with the system's text.
        if (errno != EXDEV) {
            errors->append(
                QStringLiteral("\"%1\": %2").arg(source, QString::fromLocal8Bit(strerror(errno))));
            return Step::Failed;
        }
        if (!CopyFileSafely(source, target, &error)) {
            errors->append(error);
            return Step::Failed;
        }
        if (!QFile::remove(source)) {
            // The copy is complete; the original stays too, nothing is lost.
            errors->append(QStringLiteral("\"%1\" foi copiado mas não pôde ser apagado da origem.")
                               .arg(source));
            // Both files now exist, so the row is duplicated rather than moved, and the step
            // counts as failed.
            CopyRow(db, source, target);
            return Step::Failed;
        }
        MoveRow(db, source, target);
        return Step::Done;
    }
    if (!CopyFileSafely(source, target, &error)) {
        errors->append(error);
        return Step::Failed;
    }
    CopyRow(db, source, target);
    return Step::Done;
}

TransferReport TransferAll(const QSqlDatabase& db, const QStringList& files, const QString& folder,
                           MarkMode mode, const AskReplace& ask, const TransferSteps& steps)
{
    TransferReport report;
    if (!QFileInfo(folder).isDir()) {
        report.errors.append(QStringLiteral("A pasta \"%1\" não existe.").arg(folder));
        return report;
    }
    const int total = int(files.size());
    for (int index = 0; index < total; ++index) {
        // A cancel takes effect between files: the file under way is always completed.
        if (steps.cancelRequested && steps.cancelRequested()) {
            report.cancelled = true;
            return report;
        }
        // Progress reports the index of the file about to start: with 3 files the calls are (0,3),
        // (1,3), (2,3), then (3,3) after the loop.
        if (steps.progress)
            steps.progress(index, total);
        const QString& file = files[index];
        switch (Transfer(db, file, folder, mode, ask, &report.errors)) {
        case Step::Done:
            ++report.done;
            break;
        case Step::Skipped:
            ++report.skipped;
            break;
        // A failed file is already listed in errors; the loop goes on with the next one.
        case Step::Failed:
            break;
        // A Cancel answer to the question stops the whole run and leaves later files untouched.
        case Step::Cancelled:
            report.cancelled = true;
            return report;
        }
    }
    if (steps.progress)
        steps.progress(total, total);
    return report;
}

} // namespace

QString TransferReport::message() const
{
    if (errors.isEmpty())
        return {};
    return QStringLiteral("Alguns ficheiros não foram copiados:\n\n") + errors.join(u'\n');
}

bool CopyFileSafely(const QString& source, const QString& destination, QString* error)
{
    // fail wraps any reason with the source's name and the destination's folder, and always
    // returns false.
    const auto fail = [&](const QString& why) {
        if (error) {
            *error = QStringLiteral("\"%1\" não foi copiado para \"%2\": %3")
                         .arg(NameOf(source), FolderOf(destination), why);
        }
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    QString why;
    const bool copied = WriteFileDurably(
        destination,
        [&in](QIODevice& out, QString* readWhy) {
            while (!in.atEnd()) {
                // Reads 1 MiB (1 << 20 bytes) at a time, so a large photo is never held whole in
                // memory.
                const QByteArray chunk = in.read(1 << 20);
                // An empty chunk alone is not an error; only together with a device error does it
                // stop the copy with the read's reason.
                if (chunk.isEmpty() && in.error() != QFile::NoError) {
                    *readWhy = in.errorString();
                    return false;
                }
                // A short write returns false without setting a reason here.
                if (out.write(chunk) != chunk.size())
                    return false;
            }
            return true;
        },
        &why);
    if (!copied)
        return fail(why);
    // Like a copy made by the desktop: same time and permissions, so the index row that
    // follows the copy still describes it. The time first: a read-only copy could not be
    // opened to set it.
    QFile result(destination);
    // ExistingOnly keeps this open from creating a file; if the file cannot be opened, the time is
    // left as written and the copy still succeeds.
    if (result.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        result.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
        result.close();
    }
    // A failure to set the permissions is not reported; the copy still counts as made.
    result.setPermissions(in.permissions());
    return true;
}

TransferReport PasteFiles(const QSqlDatabase& db, const MarkedFiles& marked, const QString& folder,
                          const AskReplace& ask, const TransferSteps& steps)
{
    return TransferAll(db, marked.files, folder, marked.mode, ask, steps);
}

TransferReport ExportFiles(const QSqlDatabase& db, const QStringList& files, const QString& folder,
                           const AskReplace& ask, const TransferSteps& steps)
{
    // Files missing at this point are neither counted nor reported, unlike a paste, where they
    // fail.
    QStringList present;
    for (const QString& file : files) {
        if (QFileInfo::exists(file))
            present.append(file);
    }
    return TransferAll(db, present, folder, MarkMode::Copy, ask, steps);
}

TrashReport SendToTrash(const QSqlDatabase& db, const QStringList& files)
{
    TrashReport report;
    // A file the trash refused stays on disk, and so does its row: the view keeps
    // showing what is still there.
    QStringList gone;
    for (const QString& file : files) {
        // A dangling symbolic link reports as not existing, yet it is still an entry to trash, so
        // it is let through.
        if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) {
            gone.append(file);
            continue;
        }
        QString error;
        if (platform::MoveToTrash(file, &error)) {
            ++report.trashed;
            gone.append(file);
        } else {
            report.errors.append(error);
        }
    }
    if (HasCatalogue(db)) {
        for (const QString& file : std::as_const(gone)) {
            QSqlQuery query =
                RunQuery(db, QStringLiteral("DELETE FROM AuxThumb WHERE path = ? AND file = ?"),
                         {FolderOf(file), NameOf(file)});
            // numRowsAffected can be -1 when the count is unknown; such a result adds nothing.
            report.rowsRemoved += std::max(0, query.numRowsAffected());
        }
    }
    return report;
}

bool StartExternalEditor(const QString& program, const QString& photo, QString* error)
{
    // A missing or non-file program returns false and leaves error unset, so the caller gets no
    // message.
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return false;
    if (!QProcess::startDetached(program, {photo})) {
        if (error) {
            *error =
                QStringLiteral("Não foi possível iniciar o editor externo \"%1\".").arg(program);
        }
        return false;
    }
    return true;
}

QString WallpaperFileName(const QString& photo)
{
    const QString name = NameOf(photo);
    // The first dot is used, not the last: "a.b.jpg" gives "a.bmp".
    const int dot = name.indexOf(u'.');
    return (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".bmp");
}

bool SetPhotoAsWallpaper(const QString& photo, const QString& folder, QString* error)
{
    QString why;
    const QImage picture = platform::LoadWithImageLibrary(photo, {0, true, false}, &why);
    if (picture.isNull()) {
        if (error) {
            *error =
                QStringLiteral("Não foi possível ler a foto \"%1\".\n%2").arg(NameOf(photo), why);
        }
        return false;
    }
    // The result of mkpath is not checked; an unusable folder shows up as the write below failing.
    QDir().mkpath(folder);
    const QString bitmap = Join(folder, WallpaperFileName(photo));
    const bool written = WriteFileDurably(
        bitmap,
        [&picture](QIODevice& out, QString* writerWhy) {
            QImageWriter writer(&out, "bmp");
            if (writer.write(picture))
                return true;
            *writerWhy = QStringLiteral("a imagem não pôde ser convertida para BMP.");
            return false;
        },
        &why);
    if (!written) {
        if (error) {
            *error = QStringLiteral("Não foi possível gravar a imagem de fundo \"%1\":\n%2")
                         .arg(bitmap, why);
        }
        return false;
    }
    // The wallpaper is set only after the bitmap is fully written, and its result and message are
    // passed back as they come.
    return platform::SetDesktopWallpaper(bitmap, error);
}

} // namespace vevez
