#include "schema.h"

#include "exifcolumns.h"

namespace vevez {
namespace {

QString sqlType(ExifType type)
{
    switch (type) {
    case ExifType::Integer:
        return QStringLiteral("INTEGER");
    case ExifType::Float:
        return QStringLiteral("REAL");
    case ExifType::Date: // "yyyy-mm-dd"
    case ExifType::Text:
        break;
    }
    return QStringLiteral("TEXT");
}

QStringList version1()
{
    // Field names, order, required flags and indexes of the eight tables. Dates are
    // stored as "yyyy-mm-dd" text, date-times as ISO text, booleans as 0/1.
    return {
        QStringLiteral("CREATE TABLE PastasFavoritas ("
                       " StarNumber INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " local INTEGER NOT NULL,"
                       " NomeFavoritas TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX idx_local ON PastasFavoritas(local)"),
        QStringLiteral("CREATE TABLE Favoritas ("
                       " stars INTEGER NOT NULL,"
                       " path TEXT NOT NULL,"
                       " file TEXT NOT NULL,"
                       " thumb BLOB,"
                       " auxexif BLOB)"),
        QStringLiteral("CREATE INDEX idx_favoritas_stars ON Favoritas(stars)"),
        QStringLiteral("CREATE INDEX idx_favoritas_file ON Favoritas(path, file)"),
        QStringLiteral("CREATE TABLE FavoritasNet ("
                       " stars INTEGER NOT NULL,"
                       " Descricao TEXT NOT NULL,"
                       " url TEXT,"
                       " thumb BLOB,"
                       " lastsize INTEGER,"
                       " actualsize INTEGER,"
                       " changed INTEGER)"),
        QStringLiteral("CREATE INDEX idx_favoritasnet_stars ON FavoritasNet(stars)"),
        QStringLiteral("CREATE TABLE PastasFavoritasMusic ("
                       " StarNumber INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " NomeFavoritas TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE FavoritasMusic ("
                       " stars INTEGER,"
                       " path TEXT,"
                       " file TEXT,"
                       " size TEXT)"),
        QStringLiteral("CREATE INDEX idx_favoritasmusic_stars ON FavoritasMusic(stars)"),
        QStringLiteral("CREATE TABLE PastasPartilhadas ("
                       " StarNumber INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " NomePartilha TEXT NOT NULL,"
                       " MyRemoteUser INTEGER,"
                       " Password TEXT,"
                       " RootFolder TEXT,"
                       " Addr TEXT,"
                       " Port TEXT,"
                       " PortChat TEXT,"
                       " Telefone TEXT,"
                       " Morada TEXT,"
                       " Obs TEXT,"
                       " Foto BLOB,"
                       " SplitMail INTEGER,"
                       " MaxSplitMail REAL)"),
        QStringLiteral("CREATE INDEX idxStar ON PastasPartilhadas(StarNumber)"),
        QStringLiteral("CREATE TABLE FavoritasPart ("
                       " user INTEGER NOT NULL,"
                       " file TEXT NOT NULL,"
                       " received INTEGER NOT NULL,"
                       " extension TEXT,"
                       " ja_enviada INTEGER,"
                       " thumb BLOB,"
                       " auxexif BLOB,"
                       " localpath TEXT,"
                       " Resampled INTEGER,"
                       " comment TEXT)"),
        QStringLiteral("CREATE INDEX idx_favoritaspart_user ON FavoritasPart(user)"),
        AuxThumbTableStatement(),
        // The program keeps at most one row per photo; the engine now enforces it.
        QStringLiteral("CREATE UNIQUE INDEX idx_auxthumb_key ON AuxThumb(path, file)"),
    };
}

// The EXIF search reads the distinct values of eight columns and the chronological view
// counts photos per day; on a large index both would read the whole table every time.
QStringList searchIndexes()
{
    QStringList statements;
    for (const char* column : {"DateTimeOriginal", "Make", "ISO", "FNumber", "ExposureTime",
                               "FocalLength", "DateTime", "ExifImageWidth", "ExifImageHeight"}) {
        statements << QStringLiteral("CREATE INDEX idx_auxthumb_%1 ON AuxThumb(EXIF_%1)")
                          .arg(QLatin1String(column));
    }
    return statements;
}

// The index update compares every file of a folder with its row: with the time and size
// in the index it reads a few index pages per folder instead of one table row per file.
QStringList updateScanIndex()
{
    return {QStringLiteral("CREATE INDEX idx_auxthumb_scan ON AuxThumb(path, file, time, size)")};
}

// Folders written with a trailing separator ("/fotos/") or other stray spellings were
// once stored as they came, and a later listing of the same folder added a second row
// per photo. Every folder column now holds the one spelling (vevez_folder, the
// catalogue's NormalFolderPath); of the rows that meant the same photo the newest is
// kept (latest file time, then one with a thumbnail, then the last written).
QStringList oneSpellingPerFolder()
{
    return {
        QStringLiteral("DELETE FROM AuxThumb WHERE aux IN (SELECT aux FROM (SELECT aux,"
                       " row_number() OVER (PARTITION BY vevez_folder(path), file"
                       " ORDER BY time DESC, thumb IS NOT NULL DESC, aux DESC) AS n"
                       " FROM AuxThumb) WHERE n > 1)"),
        QStringLiteral("UPDATE AuxThumb SET path = vevez_folder(path)"
                       " WHERE path <> vevez_folder(path)"),
        QStringLiteral("DELETE FROM Favoritas WHERE rowid IN (SELECT rowid FROM (SELECT rowid,"
                       " row_number() OVER (PARTITION BY stars, vevez_folder(path), file"
                       " ORDER BY thumb IS NOT NULL DESC, rowid DESC) AS n"
                       " FROM Favoritas) WHERE n > 1)"),
        QStringLiteral("UPDATE Favoritas SET path = vevez_folder(path)"
                       " WHERE path <> vevez_folder(path)"),
        QStringLiteral("DELETE FROM FavoritasMusic WHERE rowid IN (SELECT rowid FROM (SELECT"
                       " rowid, row_number() OVER (PARTITION BY stars, vevez_folder(path), file"
                       " ORDER BY rowid DESC) AS n FROM FavoritasMusic) WHERE n > 1)"),
        QStringLiteral("UPDATE FavoritasMusic SET path = vevez_folder(path)"
                       " WHERE path <> vevez_folder(path)"),
        QStringLiteral("UPDATE FavoritasPart SET localpath = vevez_folder(localpath)"
                       " WHERE localpath <> vevez_folder(localpath)"),
        QStringLiteral("UPDATE PastasPartilhadas SET RootFolder = vevez_folder(RootFolder)"
                       " WHERE RootFolder <> vevez_folder(RootFolder)"),
    };
}

// A received photo was recorded under its name cut after the first "." followed by "JPG",
// with the real extension beside it: "a.b.jpg" and "...jpg" could not be found again, and
// IMG_0001.CR2 and IMG_0001.JPG of one contact shared a row key. The recorded name is now
// the name on disk; the older rows get it from their cut name and extension.
QStringList receivedNamesOnDisk()
{
    return {QStringLiteral(
        "UPDATE FavoritasPart SET file = substr(file, 1, instr(file, '.') - 1) || extension"
        " WHERE received = 1 AND instr(file, '.') > 0 AND coalesce(extension, '') <> ''"
        " AND substr(file, 1, instr(file, '.') - 1) || extension <> file")};
}

} // namespace

QString AuxThumbTableStatement()
{
    QString sql = QStringLiteral("CREATE TABLE AuxThumb ("
                                 " path TEXT NOT NULL,"
                                 " file TEXT NOT NULL,"
                                 " time TEXT,"
                                 " size REAL,"
                                 " aux INTEGER PRIMARY KEY AUTOINCREMENT,"
                                 " thumb BLOB");
    for (const ExifColumn& column : kExifColumns) {
        sql += QStringLiteral(", EXIF_") + QLatin1String(column.name.data(), column.name.size()) +
               u' ' + sqlType(column.type);
    }
    sql += u')';
    return sql;
}

const std::vector<QStringList>& SchemaMigrations()
{
    static const std::vector<QStringList> migrations{version1(), searchIndexes(), updateScanIndex(),
                                                     oneSpellingPerFolder(), receivedNamesOnDisk()};
    return migrations;
}

} // namespace vevez
