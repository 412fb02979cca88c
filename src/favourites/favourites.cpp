/*
 * Keeps the catalogue's favourite folders and their contents: photo favourites in Favoritas,
 * internet ones in FavoritasNet, music in FavoritasMusic, and received files in FavoritasPart.
 * Folders live in PastasFavoritas, keyed by StarNumber, which every content row carries in its
 * stars column. Multi-statement changes run inside a Transaction that is committed only after
 * every statement succeeded. Failures are reported through an optional error string and the return
 * value. Photo favourites also store a JPEG thumbnail made here, either from the photo or from a
 * drawn placeholder when the photo cannot be read. Received files are moved to the trash before
 * their rows are deleted.
 */
#include "favourites.h"

#include "browse/resample/resample.h"
#include "catalogue/catalogue.h"
#include "core/formats.h"
#include "core/utils.h"
#include "platform/imagereader.h"
#include "platform/trash.h"

#include <QBuffer>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace vevez {
namespace {

// The error pointer may be null; callers that do not want the text pass nullptr.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool execPrepared(QSqlQuery& query, QString* error)
{
    if (query.exec())
        return true;
    setError(error, DatabaseFailureText(query.lastError()));
    return false;
}

QString cleanFolderName(const QString& name)
{
    // Trimming comes first, so a name of only spaces becomes empty and is rejected by its callers.
    // The limit is applied after trimming.
    return name.trimmed().left(kFavouriteFolderNameLength);
}

int countOf(const QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values)
{
    // Returns 0 both when no row comes back and when the query fails.
    QSqlQuery query = RunQuery(db, sql, values);
    return query.next() ? query.value(0).toInt() : 0;
}

// Runs one statement per value (bound as the last parameter after `leading`) inside a
// single transaction.
bool deleteEach(const QSqlDatabase& db, const QString& sql, const QList<QVariantList>& rows,
                QString* error)
{
    // Each row's values are bound by position 0..n-1, so a row must have one value per
    // placeholder. An empty list commits an empty transaction and returns true. A failing
    // statement returns before commit.
    Transaction transaction(db);
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        setError(error, DatabaseFailureText(query.lastError()));
        return false;
    }
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            query.bindValue(i, row[i]);
        if (!execPrepared(query, error))
            return false;
    }
    if (!transaction.commit()) {
        setError(error, transaction.failureText());
        return false;
    }
    return true;
}

} // namespace

QList<FavouriteFolder> ListFavouriteFolders(const QSqlDatabase& db, FavouriteKind kind,
                                            QString* error)
{
    QList<FavouriteFolder> folders;
    QSqlQuery query = RunQuery(db,
                               QStringLiteral("SELECT StarNumber, NomeFavoritas FROM "
                                              "PastasFavoritas WHERE local = ? "
                                              "ORDER BY NomeFavoritas, StarNumber"),
                               {static_cast<int>(kind)});
    // On a query error the list is empty and the error text is set; that is the only way to tell
    // failure from a kind with no folders.
    if (query.lastError().isValid()) {
        setError(error, DatabaseFailureText(query.lastError()));
        return folders;
    }
    while (query.next())
        folders.append({query.value(0).toInt(), query.value(1).toString()});
    // SQLite compares code points, which would put "Árvores" after "Zoo".
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The SQL order is kept for names the collator finds equal, so such folders stay ordered by
    // StarNumber.
    std::stable_sort(folders.begin(), folders.end(),
                     [&](const FavouriteFolder& a, const FavouriteFolder& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return folders;
}

int CountFavouriteFolders(const QSqlDatabase& db)
{
    return countOf(db, QStringLiteral("SELECT count(*) FROM PastasFavoritas"), {});
}

int CountFavouriteFolders(const QSqlDatabase& db, FavouriteKind kind)
{
    return countOf(db, QStringLiteral("SELECT count(*) FROM PastasFavoritas WHERE local = ?"),
                   {static_cast<int>(kind)});
}

int CountChangedInternetFavourites(const QSqlDatabase& db, int star)
{
    // Counts only rows whose changed value is exactly 1, within one folder.
    return countOf(db,
                   QStringLiteral("SELECT count(*) FROM FavoritasNet WHERE stars = ? AND "
                                  "changed = 1"),
                   {star});
}

void FillStarList(StarList& stars, const QList<FavouriteFolder>& folders)
{
    // Each index of stars matches the same index of folders.
    stars.clear();
    for (const FavouriteFolder& folder : folders)
        stars.append(folder.starNumber);
}

int AddFavouriteFolder(const QSqlDatabase& db, FavouriteKind kind, const QString& name,
                       QString* error)
{
    const QString clean = cleanFolderName(name);
    if (clean.isEmpty()) {
        setError(error, QStringLiteral("Indique o nome da pasta de Favoritas."));
        return -1;
    }
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO PastasFavoritas (local, NomeFavoritas) VALUES (?, ?)"));
    query.addBindValue(static_cast<int>(kind));
    query.addBindValue(clean);
    if (!execPrepared(query, error))
        return -1;
    // The new folder's StarNumber, as assigned by the database; -1 reports failure.
    return query.lastInsertId().toInt();
}

bool RenameFavouriteFolder(const QSqlDatabase& db, int star, const QString& name, QString* error)
{
    const QString clean = cleanFolderName(name);
    if (clean.isEmpty()) {
        setError(error, QStringLiteral("Indique o nome da pasta de Favoritas."));
        return false;
    }
    return Exec(db,
                QStringLiteral("UPDATE PastasFavoritas SET NomeFavoritas = ? WHERE "
                               "StarNumber = ?"),
                {clean, star}, error);
}

bool DeleteFavouriteFolder(const QSqlDatabase& db, int star, QString* error)
{
    // The kind lookup and both deletes share one transaction, so the contents and the folder go
    // together.
    Transaction transaction(db);
    QSqlQuery kindQuery = RunQuery(
        db, QStringLiteral("SELECT local FROM PastasFavoritas WHERE StarNumber = ?"), {star});
    if (kindQuery.lastError().isValid()) {
        setError(error, DatabaseFailureText(kindQuery.lastError()));
        return false;
    }
    // A missing folder is not an error, and nothing is written.
    if (!kindQuery.next())
        return true; // already gone
    const bool photos = kindQuery.value(0).toInt() == static_cast<int>(FavouriteKind::Photos);
    // The read statement is released before the deletes run on the same connection.
    kindQuery.finish();
    // Photo folders clear Favoritas; folders of every other kind clear FavoritasNet.
    const QString favourites = photos ? QStringLiteral("DELETE FROM Favoritas WHERE stars = ?")
                                      : QStringLiteral("DELETE FROM FavoritasNet WHERE stars = ?");
    if (!Exec(db, favourites, {star}, error) ||
        !Exec(db, QStringLiteral("DELETE FROM PastasFavoritas WHERE StarNumber = ?"), {star},
              error))
        return false;
    if (!transaction.commit()) {
        setError(error, transaction.failureText());
        return false;
    }
    return true;
}

QString PhotoFavourite::fullPath() const
{
    // Joins folder and file with a backslash, the separator the catalogue stores.
    return WithTrailingBackslash(path) + file;
}

QList<PhotoFavourite> ListPhotoFavourites(const QSqlDatabase& db, int star, QString* error)
{
    QList<PhotoFavourite> list;
    QSqlQuery query =
        RunQuery(db,
                 QStringLiteral("SELECT path, file, thumb FROM Favoritas WHERE stars = ? "
                                "ORDER BY stars, path, file"),
                 {star});
    if (query.lastError().isValid()) {
        setError(error, DatabaseFailureText(query.lastError()));
        return list;
    }
    while (query.next())
        list.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toByteArray()});
    return list;
}

QByteArray PhotoFavouriteCompanion(const QSqlDatabase& db, int star, const QString& folder,
                                   const QString& name)
{
    QSqlQuery query = RunQuery(
        db,
        QStringLiteral("SELECT auxexif FROM Favoritas WHERE stars = ? AND path = ? AND file = ?"),
        {star, folder, name});
    // Returns an empty array when no such favourite exists or its auxexif is NULL.
    return query.next() ? query.value(0).toByteArray() : QByteArray();
}

bool ReplaceFavouriteThumbnails(const QSqlDatabase& db, const QString& folder, const QString& name,
                                const QByteArray& jpeg, QString* error)
{
    // No stars filter: the photo's thumbnail is replaced in every folder that holds it.
    return Exec(db, QStringLiteral("UPDATE Favoritas SET thumb = ? WHERE path = ? AND file = ?"),
                {jpeg, folder, name}, error);
}

QList<InternetFavourite> ListInternetFavourites(const QSqlDatabase& db, int star, QString* error)
{
    QList<InternetFavourite> list;
    QSqlQuery query =
        RunQuery(db,
                 QStringLiteral("SELECT Descricao, url, thumb, changed FROM FavoritasNet "
                                "WHERE stars = ? ORDER BY stars, Descricao"),
                 {star});
    if (query.lastError().isValid()) {
        setError(error, DatabaseFailureText(query.lastError()));
        return list;
    }
    while (query.next())
        list.append({query.value(0).toString(), query.value(1).toString(),
                     query.value(2).toByteArray(), query.value(3).toInt() != 0});
    return list;
}

QImage MissingPhotoPlaceholder(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(48, 48, 56));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    // The frame is inset by 20% on each side. For example, 100 x 80 gives a 60 x 48 frame at (20,
    // 16).
    const QRectF frame(w * 0.2, h * 0.2, w * 0.6, h * 0.6);
    painter.setPen(QPen(QColor(150, 150, 160), 2));
    painter.setBrush(QColor(70, 70, 82));
    painter.drawRect(frame);
    // A small landscape: sun and two hills.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 150, 160));
    painter.drawEllipse(
        QPointF(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.3),
        frame.height() * 0.1, frame.height() * 0.1);
    QPainterPath hills;
    hills.moveTo(frame.left(), frame.bottom());
    hills.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.45);
    hills.lineTo(frame.left() + frame.width() * 0.55, frame.top() + frame.height() * 0.7);
    hills.lineTo(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.55);
    hills.lineTo(frame.right(), frame.bottom());
    hills.closeSubpath();
    painter.drawPath(hills);
    // Crossed out in red: the photo itself is not there.
    painter.setPen(QPen(QColor(210, 40, 40), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(frame.topLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomLeft());
    return image;
}

QByteArray FavouriteThumbnail(const QString& photoPath)
{
    QImage picture;
    // Unsupported extensions and missing files skip loading and fall through to the placeholder.
    if (IsSupportedImage(QFileInfo(photoPath).fileName()) && QFileInfo::exists(photoPath))
        picture = platform::LoadWithImageLibrary(photoPath, {800, true, false});
    if (picture.isNull())
        picture = MissingPhotoPlaceholder();
    // The width is fixed and the height keeps the aspect ratio; for example, a picture twice as
    // wide as high gets half the width as its height. max(1, ...) keeps very wide pictures at
    // least one pixel high.
    const int height =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(picture.height()) *
                                                 kFavouriteThumbWidth / picture.width())));
    QImage thumb =
        Resample(picture, QSize(kFavouriteThumbWidth, height), ResampleFilter::FastLinear);
    // 72 dpi on both axes.
    thumb.setDotsPerMeterX(2835);
    thumb.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    writer.setProgressiveScanWrite(true);
    // Converted to RGB32 before writing, because JPEG holds no alpha channel. The bytes stay empty
    // if the writer fails.
    writer.write(thumb.convertToFormat(QImage::Format_RGB32));
    return bytes;
}

bool AddPhotoToFavouriteFolder(const QSqlDatabase& db, int star, const QString& folder,
                               const QString& name, QString* error)
{
    // The normalised path is used for the stored row as well as for reading the photo, so deletes
    // and lookups must use the same form.
    const QString path = NormalFolderPath(folder);
    const QString photo = WithTrailingBackslash(path) + name;
    // The picture work happens before the transaction so the catalogue is locked only
    // for the two statements.
    const QByteArray thumb = FavouriteThumbnail(photo);
    QByteArray companion;
    const QString thm = CompanionThmPath(photo);
    // An empty companion path means there is no companion file. A file that cannot be read also
    // leaves companion empty, and it is stored as NULL below.
    if (!thm.isEmpty()) {
        QFile in(thm);
        if (in.open(QIODevice::ReadOnly))
            companion = in.readAll();
    }

    Transaction transaction(db);
    // Deleting first makes re-adding a photo to the same folder replace its row instead of adding
    // a second one.
    if (!Exec(db, QStringLiteral("DELETE FROM Favoritas WHERE stars = ? AND path = ? AND file = ?"),
              {star, path, name}, error))
        return false;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO Favoritas (stars, path, file, thumb, auxexif) VALUES (?, ?, ?, ?, ?)"));
    insert.addBindValue(star);
    insert.addBindValue(path);
    insert.addBindValue(name);
    insert.addBindValue(thumb);
    insert.addBindValue(companion.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                            : QVariant(companion));
    if (!execPrepared(insert, error))
        return false;
    if (!transaction.commit()) {
        setError(error, transaction.failureText());
        return false;
    }
    return true;
}

bool DeletePhotoFavourites(const QSqlDatabase& db, int star, const QList<PhotoKey>& photos,
                           QString* error)
{
    QList<QVariantList> rows;
    for (const PhotoKey& key : photos)
        rows.append({star, key.path, key.file});
    // All rows are deleted in one transaction: either all of them go or, on failure, the function
    // returns before commit.
    return deleteEach(
        db, QStringLiteral("DELETE FROM Favoritas WHERE stars = ? AND path = ? AND file = ?"), rows,
        error);
}

bool DeleteInternetFavourites(const QSqlDatabase& db, int star, const QStringList& descricoes,
                              QString* error)
{
    QList<QVariantList> rows;
    for (const QString& d : descricoes)
        rows.append({star, d});
    return deleteEach(db,
                      QStringLiteral("DELETE FROM FavoritasNet WHERE stars = ? AND Descricao = ?"),
                      rows, error);
}

bool DeleteMusicFavourites(const QSqlDatabase& db, int star, const QStringList& files,
                           QString* error)
{
    QList<QVariantList> rows;
    // Names are trimmed before matching, so stored names are expected without surrounding spaces.
    for (const QString& f : files)
        rows.append({star, f.trimmed()});
    return deleteEach(db, QStringLiteral("DELETE FROM FavoritasMusic WHERE stars = ? AND file = ?"),
                      rows, error);
}

bool DeleteReceivedFiles(const QSqlDatabase& db, int user, const QString& sharedFolder,
                         const QStringList& files, QStringList* notTrashed, QString* error)
{
    // A negative user deletes nothing and reports success.
    if (user < 0)
        return true;
    // Names inside the shared folders match without regard to case ("IMG_1.JPG" is
    // recorded for the received "IMG_1.jpg").
    const QStringList present = QDir(sharedFolder).entryList(QDir::Files);
    const auto onDisk = [&](const QString& name) -> QString {
        // The exact name is tried first; the listing is scanned only when that misses.
        if (QFileInfo::exists(WithTrailingBackslash(sharedFolder) + name))
            return WithTrailingBackslash(sharedFolder) + name;
        for (const QString& entry : present) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return WithTrailingBackslash(sharedFolder) + entry;
        }
        return QString();
    };
    // The files go first and a row only once its file is gone: a file the trash refuses
    // keeps its row, so it stays in the list instead of lying unseen in the folder.
    QStringList gone;
    for (const QString& file : files) {
        QSqlQuery ext = RunQuery(db,
                                 QStringLiteral("SELECT extension FROM FavoritasPart WHERE "
                                                "user = ? AND file = ? AND received = 1"),
                                 {user, file});
        if (ext.lastError().isValid()) {
            setError(error, DatabaseFailureText(ext.lastError()));
            return false;
        }
        const QString disk =
            onDisk(ReceivedDiskName(file, ext.next() ? ext.value(0).toString() : QString()));
        ext.finish();
        QString why;
        // A file missing from the folder counts as gone, so its row is removed as well. On refusal
        // the trash's reason is collected, and the row stays.
        if (disk.isEmpty() || platform::MoveToTrash(disk, &why))
            gone.append(file);
        else if (notTrashed)
            notTrashed->append(why);
    }
    // Only rows of files that are gone are deleted, all within one transaction. The trash step
    // before this is not part of the transaction.
    Transaction transaction(db);
    for (const QString& file : std::as_const(gone)) {
        if (!Exec(db,
                  QStringLiteral("DELETE FROM FavoritasPart WHERE user = ? AND file = ? AND "
                                 "received = 1"),
                  {user, file}, error))
            return false;
    }
    if (!transaction.commit()) {
        setError(error, transaction.failureText());
        return false;
    }
    return true;
}

} // namespace vevez
