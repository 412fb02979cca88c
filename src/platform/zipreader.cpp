/*
 * Extracts a zip package, either one file or a split set, by finding the end record in the ".zip",
 * checking that every numbered volume it names is on disk, and opening them all in a VolumeSet so
 * that each (disk, offset) pair from the directory becomes a single read position. The whole
 * central directory is read at once, and every entry is checked for encryption, method, sizes,
 * bomb limits and name before any byte is written. Unpack then inflates each entry into a numbered
 * temporary file in the destination. Only after every entry has passed are the temporary files
 * renamed to unique names. Any failure removes what this call created and records a ZipFailure
 * kind in the report.
 */
#include "platform/safename.h"
#include "platform/zippackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <zlib.h>

#include <memory>
#include <vector>

// Reads one-volume packages and Info-ZIP split sets alike: the volumes are seen as one
// stream, and a place in the archive (volume number, offset in that volume) maps onto it.

namespace vevez {

namespace {

// Upper bound on the central directory, which is read into memory in one piece; a larger directory
// is refused before it is read.
constexpr qint64 kMaxDirectoryBytes = 16 * 1024 * 1024;
// Entries of 1 MB or less unpacked skip the ratio check, so small and very compressible files such
// as blank text are still accepted.
constexpr qint64 kRatioFloor = 1024 * 1024;

// Little-endian 16-bit read with no bounds check: callers must keep at + 1 inside b. Bytes 0x50
// 0x4b give 0x4b50.
quint32 Get16(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
}

// Low half first: the bytes 50 4b 05 06 give 0x06054b50, the end-record signature searched for
// below.
quint32 Get32(const QByteArray& b, qsizetype at)
{
    return Get16(b, at) | Get16(b, at + 2) << 16;
}

// The one message refuse() gives for every structural fault; it names only the file, never its
// folder.
QString Damaged(const QString& zipPath)
{
    return QStringLiteral("O pacote \"%1\" está danificado ou incompleto; não foi recebido.")
        .arg(QFileInfo(zipPath).fileName());
}

// Holds every volume open together with the stream position where each one starts. With volumes of
// 100 and 50 bytes, mStart is {0, 100}, mTotal is 150, and place(1, 20) is 120.
class VolumeSet
{
public:
    // The list must be in set order (".z01" ... then ".zip"), because a disk number is used
    // directly as an index into it. Stops with false at the first file that cannot be opened.
    bool open(const QStringList& files)
    {
        for (const QString& f : files) {
            auto file = std::make_unique<QFile>(f);
            if (!file->open(QIODevice::ReadOnly))
                return false;
            mStart.push_back(mTotal);
            mTotal += file->size();
            mFiles.push_back(std::move(file));
        }
        return true;
    }
    qint64 volumeSize(int disk) const { return mFiles[size_t(disk)]->size(); }
    int count() const { return int(mFiles.size()); }
    qint64 total() const { return mTotal; }
    // -1 when the place is outside the set.
    qint64 place(int disk, qint64 offset) const
    {
        // An offset at or past the end of its volume is refused rather than allowed to spill into
        // the next volume.
        if (disk < 0 || disk >= count() || offset < 0 || offset >= volumeSize(disk))
            return -1;
        return mStart[size_t(disk)] + offset;
    }
    // Reads size bytes at the stream position pos, across volumes.
    bool read(qint64 pos, qint64 size, QByteArray* out)
    {
        out->resize(size);
        qint64 got = 0;
        while (got < size) {
            // Scans back from the last volume to the last one that starts at or before the wanted
            // position.
            int disk = count() - 1;
            while (disk > 0 && mStart[size_t(disk)] > pos + got)
                --disk;
            QFile& f = *mFiles[size_t(disk)];
            const qint64 inside = pos + got - mStart[size_t(disk)];
            // A position beyond the total lands past the end of the last volume and fails here. A
            // read that crosses a volume boundary is cut by the qMin below and continues in the
            // next volume on the next pass.
            if (inside >= f.size() || !f.seek(inside))
                return false;
            const qint64 n = f.read(out->data() + got, qMin(size - got, f.size() - inside));
            // A zero-byte read would otherwise repeat the same pass forever.
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    }

private:
    // Owned handles, kept open for the whole extraction.
    std::vector<std::unique_ptr<QFile>> mFiles;
    // Parallel to mFiles: the sum of the sizes of all earlier volumes.
    std::vector<qint64> mStart;
    qint64 mTotal = 0;
};

// Values are taken from the central directory record. offset is the position of the local header
// inside volume disk. packed and size are the 32-bit fields, so the ZIP64 marker 0xFFFFFFFF is
// refused by the caller.
struct Entry
{
    QString name;
    quint32 crc = 0;
    qint64 packed = 0;
    qint64 size = 0;
    int method = 0;
    int disk = 0;
    qint64 offset = 0;
};

// Inflates (or copies) one entry into out, checking its size and CRC.
bool Unpack(VolumeSet& set, const Entry& e, qint64 dataPos, QFile& out,
            const std::atomic_bool* cancel)
{
    // Method 8 is raw deflate: windowBits -15 means no zlib header, as zip stores it. The guard
    // runs inflateEnd only when inflateInit2 was called, because unique_ptr never calls its
    // deleter on null.
    z_stream zs{};
    if (e.method == 8 && inflateInit2(&zs, -15) != Z_OK)
        return false;
    std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(e.method == 8 ? &zs : nullptr,
                                                           &inflateEnd);
    QByteArray in;
    QByteArray buf(256 * 1024, Qt::Uninitialized);
    uLong sum = crc32(0, nullptr, 0);
    qint64 written = 0;
    qint64 left = e.packed;
    qint64 pos = dataPos;
    // A stored entry has no end marker and counts as ended at once. A deflated entry must reach
    // Z_STREAM_END, or the check at the end fails.
    bool ended = e.method == 0;
    while (left > 0) {
        if (cancel && *cancel)
            return false;
        // At most 256 KB of packed data per pass, so cancel is looked at between blocks of that
        // size.
        const qint64 chunk = qMin<qint64>(left, 256 * 1024);
        if (!set.read(pos, chunk, &in))
            return false;
        pos += chunk;
        left -= chunk;
        if (e.method == 0) {
            written += chunk;
            if (written > e.size || out.write(in) != chunk)
                return false;
            sum = crc32(sum, reinterpret_cast<const Bytef*>(in.constData()), uInt(chunk));
            continue;
        }
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = uInt(chunk);
        // Drains the input in output pieces of 256 KB. Once the stream has ended, any bytes left
        // in the chunk are ignored.
        while (zs.avail_in > 0 && !ended) {
            zs.next_out = reinterpret_cast<Bytef*>(buf.data());
            zs.avail_out = uInt(buf.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress could be made. It is let through and handled by
            // the break below, which avoids spinning on the same input.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return false;
            const qint64 have = buf.size() - zs.avail_out;
            written += have;
            // More than the directory promised: a bomb or a lie; stop before the disk fills.
            if (written > e.size || out.write(buf.constData(), have) != have)
                return false;
            sum = crc32(sum, reinterpret_cast<const Bytef*>(buf.constData()), uInt(have));
            ended = rc == Z_STREAM_END;
            if (rc == Z_BUF_ERROR && have == 0)
                break;
        }
    }
    // Size, CRC and end of stream are all required. Example: the directory says 10 bytes, 10 are
    // inflated, but the CRC differs, so the result is false and the caller refuses the package.
    return ended && written == e.size && quint32(sum) == e.crc && out.flush();
}

} // namespace

// The stem is the file name minus its last three characters: "foto.zip" gives "foto.", and
// "foto.z01" up to "foto.z98" are looked for. Each number takes the first listed file that matches
// it without regard to case. Numbers with no file are skipped, so the result can have gaps.
QStringList ZipVolumeFiles(const QString& zipPath)
{
    QStringList volumes;
    const QFileInfo info(zipPath);
    const QString stem = info.fileName().left(info.fileName().size() - 3);
    const QStringList present = info.absoluteDir().entryList(QDir::Files);
    for (int n = 1; n < kMaxZipVolumes; ++n) {
        const QString wanted = stem + QStringLiteral("z%1").arg(n, 2, 10, QChar(u'0'));
        for (const QString& name : present) {
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                volumes.append(info.absoluteDir().filePath(name));
                break;
            }
        }
    }
    return volumes;
}

bool ExtractZipPackage(const QString& zipPath, const QString& destFolder, QStringList* written,
                       QString* error, const ZipLimits& limits, ZipReadReport* report,
                       const std::atomic_bool* cancel)
{
    written->clear();
    // Lets the code below write to report without checking it for null.
    ZipReadReport ignored;
    if (!report)
        report = &ignored;
    *report = {};
    const QStringList found = ZipVolumeFiles(zipPath);
    // Filled in before anything is read, so that even the earliest refusal reports the volumes
    // that were found.
    report->volumes = found + QStringList{zipPath};
    const auto fail = [&](ZipFailure why, const QString& text) {
        report->failure = why;
        *error = text;
        return false;
    };
    const auto refuse = [&] { return fail(ZipFailure::Refused, Damaged(zipPath)); };
    QFile last(zipPath);
    // 22 bytes is the fixed size of an end record, the smallest valid archive.
    if (!last.open(QIODevice::ReadOnly) || last.size() < 22)
        return refuse();
    // The end record: the last signature in the final 64 KB + 22 bytes.
    const qint64 tail = qMin<qint64>(last.size(), 65535 + 22);
    last.seek(last.size() - tail);
    const QByteArray end = last.read(tail);
    last.close();
    // Starts at the last place where a whole record fits and walks back, so the last signature in
    // the file is used.
    qsizetype at = end.size() - 22;
    while (at >= 0 && Get32(end, at) != 0x06054b50)
        --at;
    if (at < 0)
        return refuse();
    // lastDisk is this volume's number, which equals the count of ".zNN" volumes: "a.z01",
    // "a.z02", "a.zip" give 2. entryCount is the set-wide total at offset 10, not the count for
    // this disk.
    const int lastDisk = int(Get16(end, at + 4));
    const int centralDisk = int(Get16(end, at + 6));
    const quint32 entryCount = Get16(end, at + 10);
    const qint64 centralSize = Get32(end, at + 12);
    const qint64 centralOffset = Get32(end, at + 16);
    if (lastDisk + 1 > kMaxZipVolumes || centralDisk > lastDisk)
        return fail(ZipFailure::Refused,
                    QStringLiteral("O pacote \"%1\" tem mais de %2 volumes; não foi recebido.")
                        .arg(QFileInfo(zipPath).fileName())
                        .arg(kMaxZipVolumes));
    // Volume n must be there under its own number; a gap is named, not guessed around
    // (the first one missing), and the set may still be completed by later mail.
    QStringList files;
    int missing = 0;
    // Example: lastDisk 3 with only z01 and z03 found gives missing = 2 and an Incomplete failure.
    // Only the first gap is reported.
    for (int n = 1; n <= lastDisk; ++n) {
        const QString suffix = QStringLiteral("z%1").arg(n, 2, 10, QChar(u'0'));
        qsizetype at = 0;
        while (at < found.size() && !found[at].endsWith(suffix, Qt::CaseInsensitive))
            ++at;
        if (at == found.size())
            missing = missing > 0 ? missing : n;
        else
            files.append(found[at]);
    }
    // The ".zip" is disk lastDisk, so each index in files equals its disk number.
    files.append(zipPath);
    report->volumes = files;
    if (missing > 0)
        return fail(ZipFailure::Incomplete,
                    QStringLiteral("Falta o volume %1 do pacote \"%2\"; não foi recebido.")
                        .arg(missing)
                        .arg(QFileInfo(zipPath).fileName()));
    VolumeSet set;
    QByteArray central;
    // If any volume fails to open, the position is -1 and the package is refused.
    const qint64 centralPos = set.open(files) ? set.place(centralDisk, centralOffset) : -1;
    // Every directory record takes at least 46 bytes, so 3 entries need at least 138. A count
    // claiming more than fits is refused before parsing.
    if (centralPos < 0 || centralSize > kMaxDirectoryBytes ||
        centralSize < 46 * qint64(entryCount) || !set.read(centralPos, centralSize, &central))
        return refuse();

    std::vector<Entry> entries;
    qint64 totalSize = 0;
    // Parsing stops at the first missing signature or at fewer than 46 bytes left; anything after
    // that is ignored.
    for (qsizetype p = 0; p + 46 <= central.size() && Get32(central, p) == 0x02014b50;) {
        const quint32 madeBy = Get16(central, p + 4);
        const quint32 flags = Get16(central, p + 8);
        Entry e;
        e.method = int(Get16(central, p + 10));
        e.crc = Get32(central, p + 16);
        e.packed = Get32(central, p + 20);
        e.size = Get32(central, p + 24);
        const qsizetype nameLen = Get16(central, p + 28);
        const qsizetype extraLen = Get16(central, p + 30);
        const qsizetype commentLen = Get16(central, p + 32);
        e.disk = int(Get16(central, p + 34));
        const quint32 external = Get32(central, p + 38);
        e.offset = Get32(central, p + 42);
        // Checked before mid(), so that a length field cannot read past the directory.
        if (p + 46 + nameLen + extraLen + commentLen > central.size())
            return refuse();
        const QByteArray rawName = central.mid(p + 46, nameLen);
        p += 46 + nameLen + extraLen + commentLen;
        e.name = (flags & 0x0800) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
        // Host system 3 (Unix) keeps the mode in the high 16 bits of the external attributes; type
        // 0120000 there is a symbolic link.
        const bool isLink = (madeBy >> 8) == 3 && ((external >> 16) & 0170000) == 0120000;
        // Folders and links are skipped before the encryption check, so an encrypted folder entry
        // does not refuse the package.
        if (rawName.endsWith('/') || rawName.endsWith('\\') || isLink)
            continue; // folders and links carry nothing we file
        // Bit 0 of the general-purpose flags marks an encrypted entry.
        if (flags & 1)
            return fail(ZipFailure::Refused,
                        QStringLiteral("O pacote \"%1\" está cifrado; não foi recebido.")
                            .arg(QFileInfo(zipPath).fileName()));
        // 0xFFFFFFFF means the real size lives in a ZIP64 extra field. That field is not parsed
        // here, so such entries are refused.
        if ((e.method != 0 && e.method != 8) || e.size == 0xFFFFFFFF || e.packed == 0xFFFFFFFF)
            return fail(ZipFailure::Refused,
                        QStringLiteral("O pacote \"%1\" usa um formato que o Vevez não lê; não "
                                       "foi recebido.")
                            .arg(QFileInfo(zipPath).fileName()));
        // Counted before the name check, so an entry later dropped for its name still counts
        // toward the limit. Ratio example: 2 MB packed into 1 KB gives 2048, above 1000, and is
        // refused. qMax keeps a packed size of 0 from dividing by zero.
        totalSize += e.size;
        if (totalSize > limits.maxTotalBytes ||
            (e.size > kRatioFloor && e.size / qMax<qint64>(1, e.packed) > limits.maxRatio))
            return fail(ZipFailure::Refused,
                        QStringLiteral("O pacote \"%1\" descompacta para um tamanho "
                                       "desproporcionado; não foi recebido.")
                            .arg(QFileInfo(zipPath).fileName()));
        e.name = SafeFileName(e.name);
        // An empty safe name drops the entry instead of failing the package.
        if (e.name.isEmpty())
            continue;
        entries.push_back(e);
    }
    if (!QDir().mkpath(destFolder))
        return fail(ZipFailure::Local,
                    QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(destFolder));
    const QString noSpace = QStringLiteral("Não há espaço no disco para receber o pacote \"%1\".")
                                .arg(QFileInfo(zipPath).fileName());
    const QStorageInfo disk(destFolder);
    // Asks for the unpacked total plus 1 MB of headroom. The check is skipped when the free space
    // cannot be known.
    if (disk.isValid() && disk.bytesAvailable() >= 0 &&
        disk.bytesAvailable() < totalSize + (1 << 20))
        return fail(ZipFailure::Local, noSpace);

    // Everything is unpacked under temporary names first, so that a failure in any entry
    // leaves nothing behind.
    std::vector<std::unique_ptr<QFile>> temps;
    // Removes every temporary file made so far, including the one that just failed.
    auto dropTemps = [&temps] {
        for (auto& t : temps)
            t->remove();
    };
    for (const Entry& e : entries) {
        QByteArray local;
        // Data begins after the local header's own 30 fixed bytes plus its name and extra lengths
        // (at 26 and 28). These can differ from the directory's, so they are read here.
        const qint64 localPos = set.place(e.disk, e.offset);
        if (localPos < 0 || !set.read(localPos, 30, &local) || Get32(local, 0) != 0x04034b50) {
            dropTemps();
            return refuse();
        }
        const qint64 dataPos = localPos + 30 + Get16(local, 26) + Get16(local, 28);
        // Packed data that would run past the end of the joined volumes is refused before any
        // read.
        if (dataPos + e.packed > set.total()) {
            dropTemps();
            return refuse();
        }
        auto out = std::make_unique<QFile>(
            QDir(destFolder).filePath(QStringLiteral(".vevez-unpack-%1").arg(temps.size())));
        const bool opened = out->open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Kept even when opening failed, so that dropTemps also removes it.
        temps.push_back(std::move(out));
        if (!opened || !Unpack(set, e, dataPos, *temps.back(), cancel)) {
            // Cancellation is checked first. A failed open or a write error is reported as Local
            // with the no-space text; any other failure, such as bad data or CRC, refuses the
            // package.
            const bool full = !opened || temps.back()->error() == QFileDevice::ResourceError ||
                              temps.back()->error() == QFileDevice::WriteError;
            temps.back()->close();
            dropTemps();
            if (cancel && *cancel)
                return fail(ZipFailure::Cancelled, QString());
            return full ? fail(ZipFailure::Local, noSpace) : refuse();
        }
        temps.back()->close();
    }
    // Names already chosen, lowercased, are passed to UniqueFileName for each later entry.
    QSet<QString> taken;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString name = UniqueFileName(destFolder, entries[i].name, taken);
        taken.insert(name.toLower());
        const QString target = QDir(destFolder).filePath(name);
        // A failure here removes the remaining temporary files and every file already renamed, so
        // nothing from the package stays.
        if (name.isEmpty() || !temps[i]->rename(target)) {
            dropTemps();
            for (const QString& f : std::as_const(*written))
                QFile::remove(f);
            written->clear();
            // Thousands of entries of one name are no package of ours.
            return name.isEmpty()
                       ? refuse()
                       : fail(ZipFailure::Local,
                              QStringLiteral("Não foi possível gravar \"%1\".").arg(target));
        }
        written->append(target);
    }
    return true;
}

} // namespace vevez
