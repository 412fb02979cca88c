/*
 * Packs one file into a zip package. It uses libzip for a single archive, and writes a split
 * archive by hand when the file would not fit one volume. The split path first deflates the whole
 * file into a hidden temporary file beside the package, so the CRC and packed size are known
 * before the local header is written. VolumeWriter then lays the header, data, central directory
 * and end record across numbered volumes, and finally renames the last volume to the package name.
 * Progress runs 0–50 while deflating and 50–100 while copying into volumes.
 */
#include "platform/zippackage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>
#include <zlib.h>

#include <memory>

// The writers. The reader is in zipreader.cpp.

namespace vevez {

namespace {

// Volume sizes below this are raised to it, leaving room for the headers, which putWhole never
// splits.
constexpr qint64 kMinVolumeBytes = 64 * 1024;
// The size fields are 32-bit and no Zip64 records are written, so larger files are refused before
// any volume exists.
constexpr qint64 kMaxEntryBytes = 0xFFFFFFFELL; // no Zip64: a 4 GB photo is not mail

// Zip fields are little-endian: Put16(out, 0x0800) appends the bytes 00 then 08.
void Put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void Put32(QByteArray& out, quint32 v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// MS-DOS date and time of the entry, local time as zip tools expect.
void DosTime(const QDateTime& when, quint32* time, quint32* date)
{
    // DOS dates start in 1980, so invalid or earlier times become its first midnight. Seconds are
    // stored halved: 14:30:47 is stored as 23 and read back as :46.
    const QDateTime t = when.isValid() && when.date().year() >= 1980
                            ? when
                            : QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    *time = quint32(t.time().hour() << 11 | t.time().minute() << 5 | t.time().second() / 2);
    *date = quint32((t.date().year() - 1980) << 9 | t.date().month() << 5 | t.date().day());
}

// ".Z01" beside ".ZIP" and ".z01" beside ".zip": tools on case-sensitive disks (7-Zip)
// look for the volumes in the case of the last one.
QString VolumeName(const QString& zipPath, int number)
{
    // Swaps the last three characters for the letter and a two-digit number, so pack.zip with 3
    // gives pack.z03.
    const QChar z = zipPath.endsWith(QLatin1String("ZIP")) ? u'Z' : u'z';
    return zipPath.left(zipPath.size() - 3) + z +
           QStringLiteral("%1").arg(number, 2, 10, QChar(u'0'));
}

// Deflates the whole source into a raw (headerless) stream in out, as zip stores it.
bool DeflateTo(QFile& in, QIODevice& out, quint32* crc, qint64* packed, QString* error,
               const ZipProgress& progress)
{
    z_stream zs{};
    // Window bits -15 select raw deflate, without the zlib header and trailer that zip entries
    // must not carry. The CRC-32 is computed separately from the input bytes.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        *error = QStringLiteral("Não foi possível comprimir o ficheiro.");
        return false;
    }
    // deflateEnd runs on every return from here on, early failures included.
    std::unique_ptr<z_stream, decltype(&deflateEnd)> guard(&zs, &deflateEnd);
    QByteArray inBuf(256 * 1024, Qt::Uninitialized);
    QByteArray outBuf(256 * 1024, Qt::Uninitialized);
    uLong sum = crc32(0, nullptr, 0);
    // At least 1, so an empty file does not divide by zero in the progress sum.
    const qint64 total = qMax<qint64>(1, in.size());
    qint64 done = 0;
    *packed = 0;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 got = in.read(inBuf.data(), inBuf.size());
        if (got < 0) {
            *error = QStringLiteral("Não foi possível ler o ficheiro \"%1\".").arg(in.fileName());
            return false;
        }
        done += got;
        sum = crc32(sum, reinterpret_cast<const Bytef*>(inBuf.constData()), uInt(got));
        // The last chunk gets Z_FINISH. An empty file reads 0 bytes at once and finishes in the
        // first round, still producing a valid empty stream.
        flush = in.atEnd() || got == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        zs.avail_in = uInt(got);
        // Output is drained until deflate leaves room in the buffer, which means it has nothing
        // more to give for this input.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            zs.avail_out = uInt(outBuf.size());
            deflate(&zs, flush);
            const qint64 have = outBuf.size() - zs.avail_out;
            if (out.write(outBuf.constData(), have) != have) {
                *error = QStringLiteral("Não foi possível escrever o pacote (disco cheio?).");
                return false;
            }
            *packed += have;
        } while (zs.avail_out == 0);
        if (progress)
            progress(int(done * 50 / total));
    } while (flush != Z_FINISH);
    *crc = quint32(sum);
    return true;
}

// Writes bytes into numbered volumes of at most limit bytes each.
class VolumeWriter
{
public:
    VolumeWriter(const QString& zipPath, qint64 limit) : mZipPath(zipPath), mLimit(limit) {}

    // Opens volume 1 and writes the four-byte spanning marker, so offsets in the first volume
    // begin at 4.
    bool start(QString* error)
    {
        if (!next(error))
            return false;
        QByteArray sig;
        Put32(sig, 0x08074b50); // spanning signature at the head of the first volume
        return put(sig, error);
    }
    // Headers never straddle two volumes: a new volume is begun when they do not fit.
    bool putWhole(const QByteArray& bytes, QString* error)
    {
        // A header that would pass the limit opens a new volume first, and is then written whole
        // there.
        if (mUsed + bytes.size() > mLimit && !next(error))
            return false;
        return put(bytes, error);
    }
    // Entry data may cross any number of volumes.
    bool putSpanning(const char* data, qint64 size, QString* error)
    {
        while (size > 0) {
            if (mUsed >= mLimit && !next(error))
                return false;
            // Fills each volume exactly to the limit. With a 65536 limit, 65000 used and 2000
            // bytes to write, 536 go here and 1464 open the next volume.
            const qint64 n = qMin(size, mLimit - mUsed);
            if (!put(QByteArray::fromRawData(data, int(n)), error))
                return false;
            data += n;
            size -= n;
        }
        return true;
    }
    // Zero-based number of the volume being written, as the zip records count disks.
    int disk() const { return mNumber - 1; }
    qint64 offset() const { return mUsed; }
    // The last volume takes the package's own name.
    bool finish(QStringList* parts, QString* error)
    {
        mFile.close();
        const QString last = VolumeName(mZipPath, mNumber);
        // QFile::rename does not overwrite, so an older package of that name is removed first.
        QFile::remove(mZipPath);
        if (!QFile::rename(last, mZipPath)) {
            *error = QStringLiteral("Não foi possível criar o pacote \"%1\".").arg(mZipPath);
            return false;
        }
        // The returned list ends with the package name in place of the last volume's name.
        // Clearing mWritten keeps the destructor from deleting the finished parts.
        mWritten.removeLast();
        mWritten.append(mZipPath);
        *parts = mWritten;
        mWritten.clear();
        return true;
    }
    ~VolumeWriter()
    {
        // On any failure before finish, every volume written so far is still listed and is removed
        // here.
        mFile.close();
        for (const QString& f : std::as_const(mWritten))
            QFile::remove(f);
    }

private:
    bool next(QString* error)
    {
        if (mNumber >= kMaxZipVolumes) {
            *error = QStringLiteral("O pacote precisaria de mais de %1 volumes.\rIndique um "
                                    "tamanho de volume maior.")
                         .arg(kMaxZipVolumes);
            return false;
        }
        mFile.close();
        // mNumber counts from 1 in file names; disk() reports it minus one.
        ++mNumber;
        mFile.setFileName(VolumeName(mZipPath, mNumber));
        mWritten.append(mFile.fileName());
        if (!mFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error =
                QStringLiteral("Não foi possível criar o volume \"%1\".").arg(mFile.fileName());
            return false;
        }
        mUsed = 0;
        return true;
    }
    bool put(const QByteArray& bytes, QString* error)
    {
        if (mFile.write(bytes) != bytes.size()) {
            *error = QStringLiteral("Não foi possível escrever o volume \"%1\" (disco cheio?).")
                         .arg(mFile.fileName());
            return false;
        }
        mUsed += bytes.size();
        return true;
    }

    QString mZipPath;
    qint64 mLimit;
    QFile mFile;
    int mNumber = 0;
    qint64 mUsed = 0;
    QStringList mWritten;
};

void ProgressCallback(zip_t*, double done, void* state)
{
    // state points at the copy that WriteOneVolume keeps alive until zip_close returns; libzip
    // reports done from 0 to 1.
    const auto* progress = static_cast<const ZipProgress*>(state);
    if (*progress)
        (*progress)(int(done * 100));
}

bool WriteOneVolume(const QString& source, const QString& zipPath, QString* error,
                    const ZipProgress& progress)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        *error = QStringLiteral("Não foi possível criar o pacote \"%1\".").arg(zipPath);
        return false;
    }
    // Offset 0 and length -1 take the whole file, which is read when zip_close writes the archive.
    zip_source_t* src = zip_source_file(z, QFile::encodeName(source).constData(), 0, -1);
    const QByteArray name = QFileInfo(source).fileName().toUtf8();
    zip_int64_t index = src ? zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // After a failed add the source is still the caller's to free; after a successful one the
        // archive owns it.
        if (src)
            zip_source_free(src);
        *error = QStringLiteral("Não foi possível ler o ficheiro \"%1\".").arg(source);
        zip_discard(z);
        return false;
    }
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    // A regular file with rw-r--r--, placed in the upper 16 bits of the external attributes where
    // Unix zip tools read it.
    const zip_uint32_t unixMode = 0100644;
    zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, unixMode << 16);
    ZipProgress copy = progress;
    zip_register_progress_callback_with_state(z, 0.01, ProgressCallback, nullptr, &copy);
    // Compression and writing happen inside zip_close, which also drives the progress callback.
    // After a failure the archive is discarded and the partial file removed.
    if (zip_close(z) != 0) {
        *error = QStringLiteral("Não foi possível escrever o pacote \"%1\": %2")
                     .arg(zipPath, QString::fromUtf8(zip_strerror(z)));
        zip_discard(z);
        QFile::remove(zipPath);
        return false;
    }
    return true;
}

} // namespace

bool WriteZipPackage(const QString& source, const QString& zipPath, qint64 volumeBytes,
                     QStringList* parts, QString* error, const ZipProgress& progress)
{
    parts->clear();
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Não foi possível ler o ficheiro \"%1\".").arg(source);
        return false;
    }
    if (in.size() > kMaxEntryBytes) {
        *error = QStringLiteral("O ficheiro \"%1\" é grande demais para um pacote.").arg(source);
        return false;
    }
    const QByteArray name = QFileInfo(source).fileName().toUtf8();
    // A volumeBytes of 0 or less means no splitting. Otherwise the raw size, the name twice (local
    // and central headers) and 256 bytes covering the fixed record parts (30, 46 and 22 bytes)
    // must fit. A 1000000-byte file with a 12-byte name needs volumeBytes of at least 1000280.
    if (volumeBytes <= 0 || in.size() + 2 * name.size() + 256 <= volumeBytes) {
        // Deflate never grows data by more than a few bytes per block: a file that fits
        // uncompressed fits packed.
        if (!WriteOneVolume(source, zipPath, error, progress))
            return false;
        parts->append(zipPath);
        return true;
    }
    const qint64 limit = qMax(volumeBytes, kMinVolumeBytes);

    // The temporary file lives beside the package on the same disk, and QTemporaryFile deletes it
    // when this function returns.
    QTemporaryFile packed(QFileInfo(zipPath).absolutePath() +
                          QStringLiteral("/.vevez-pack-XXXXXX"));
    quint32 crc = 0;
    qint64 packedSize = 0;
    if (!packed.open() || !DeflateTo(in, packed, &crc, &packedSize, error, progress)) {
        // DeflateTo sets its own message; when no message is set, as after a failed open, the
        // generic one is used.
        if (error->isEmpty())
            *error = QStringLiteral("Não foi possível criar o pacote \"%1\".").arg(zipPath);
        return false;
    }
    quint32 dosTime = 0, dosDate = 0;
    DosTime(QFileInfo(source).lastModified(), &dosTime, &dosDate);

    VolumeWriter out(zipPath, limit);
    if (!out.start(error))
        return false;
    QByteArray local;
    // Local header fields in zip order: signature, version needed, flags, method 8 (deflate), DOS
    // time and date, CRC, packed and raw sizes, name length, extra length 0, then the name.
    Put32(local, 0x04034b50);
    Put16(local, 20);     // version needed: Deflate
    Put16(local, 0x0800); // the name is UTF-8
    Put16(local, 8);
    Put16(local, dosTime);
    Put16(local, dosDate);
    Put32(local, crc);
    Put32(local, quint32(packedSize));
    Put32(local, quint32(in.size()));
    Put16(local, quint32(name.size()));
    Put16(local, 0);
    local.append(name);
    if (!out.putWhole(local, error))
        return false;
    // The header may have opened a new volume: its place is where it ended minus itself.
    const int localDisk = out.disk();
    // For example, a 42-byte header that opened a new volume leaves offset 42, giving 0 on that
    // disk.
    const qint64 localOffset = out.offset() - local.size();

    packed.seek(0);
    QByteArray buf(256 * 1024, Qt::Uninitialized);
    qint64 copied = 0;
    // Copies the packed data back from the start of the temporary file; a failed read ends the
    // package with an error.
    while (!packed.atEnd()) {
        const qint64 got = packed.read(buf.data(), buf.size());
        if (got <= 0 || !out.putSpanning(buf.constData(), got, error)) {
            if (error->isEmpty())
                *error = QStringLiteral("Não foi possível criar o pacote \"%1\".").arg(zipPath);
            return false;
        }
        copied += got;
        if (progress)
            progress(50 + int(copied * 50 / qMax<qint64>(1, packedSize)));
    }

    QByteArray central;
    Put32(central, 0x02014b50);
    // Version made by: high byte 3 for Unix, low byte 20 for version 2.0.
    Put16(central, 3 << 8 | 20); // made on Unix, so the mode below is read
    Put16(central, 20);
    Put16(central, 0x0800);
    Put16(central, 8);
    Put16(central, dosTime);
    Put16(central, dosDate);
    Put32(central, crc);
    Put32(central, quint32(packedSize));
    Put32(central, quint32(in.size()));
    Put16(central, quint32(name.size()));
    Put16(central, 0);
    Put16(central, 0);
    // The disk where the local header begins, internal attributes 0, the Unix mode in the upper
    // half of the external attributes, then the header's offset on that disk.
    Put16(central, quint32(localDisk));
    Put16(central, 0);
    Put32(central, quint32(0100644) << 16);
    Put32(central, quint32(localOffset));
    central.append(name);
    if (!out.putWhole(central, error))
        return false;
    const int centralDisk = out.disk();
    const qint64 centralOffset = out.offset() - central.size();

    QByteArray end;
    Put32(end, 0x06054b50);
    // The end record (22 bytes) goes with the directory, or alone in one more volume.
    const bool sameDisk = out.offset() + 22 <= limit;
    const int lastDisk = sameDisk ? out.disk() : out.disk() + 1;
    Put16(end, quint32(lastDisk));
    Put16(end, quint32(centralDisk));
    // Entries on this disk: the single entry counts only when the directory and the end record
    // share a volume.
    Put16(end, lastDisk == centralDisk ? 1 : 0);
    Put16(end, 1);
    Put32(end, quint32(central.size()));
    Put32(end, quint32(centralOffset));
    Put16(end, 0);
    if (!out.putWhole(end, error))
        return false;
    if (progress)
        progress(100);
    // Renames the last volume to the package name and returns every volume in order.
    return out.finish(parts, error);
}

} // namespace vevez
