#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Zip packages of one file each, as the sharing feature sends and receives them.
// One volume is written through libzip. A package cut into volumes follows the Info-ZIP
// split format (".z01", ".z02", ... and the last volume ".zip", the first starting with
// the spanning signature), written and read by the small layer in zippackage.cpp so that
// 7-Zip reads our sets and we read the sets of "zip -s".
//
// Everything read from an archive is distrusted: entry names are reduced to plain file
// names, links and encrypted entries are refused, sizes and ratios are checked before a
// byte is written, and an entry whose CRC fails makes the whole package fail with nothing
// left behind. Error texts are Portuguese sentences.

namespace vevez {

inline constexpr int kMaxZipVolumes = 99;

// Progress in percent (0..100).
using ZipProgress = std::function<void(int percent)>;

// Writes source as the only entry (no folder names, Deflate, UTF-8 name) of the package
// zipPath. volumeBytes <= 0, or a package that fits in one volume: one ".zip" file.
// Otherwise volumes of at most volumeBytes (64 KB at least, as Info-ZIP requires) named
// zipPath without its last three characters followed by "z01", "z02", ... and the last
// one zipPath itself. *parts receives the files written, in name order. Nothing is left
// behind on failure.
bool WriteZipPackage(const QString& source, const QString& zipPath, qint64 volumeBytes,
                     QStringList* parts, QString* error, const ZipProgress& progress = {});

// Bounds against archive bombs, checked from the directory before extracting.
struct ZipLimits
{
    qint64 maxTotalBytes = qint64(4) << 30; // everything the package unpacks to
    qint64 maxRatio = 1000;                 // unpacked / packed, for entries above 1 MB
};

// The volumes of the set whose last volume is zipPath, in order, as found on disk (the
// ".zNN" files matched without regard to case). Missing volumes are not listed.
QStringList ZipVolumeFiles(const QString& zipPath);

// Why an extraction failed, for the caller to decide what becomes of the package.
enum class ZipFailure {
    None,
    Incomplete, // a volume is not there (yet): the set may still be completed
    Refused,    // the package itself is damaged, hostile or of a kind not read
    Local,      // this side could not write (disk full, no folder): worth another try
    Cancelled,  // stopped on request
};

struct ZipReadReport
{
    ZipFailure failure = ZipFailure::None;
    // The files of the set that were found: the ".zNN" volumes in order, then the ".zip".
    QStringList volumes;
};

// Extracts every file entry of the package (one volume or a split set, zipPath being the
// ".zip") into destFolder under safe, unused names; *written receives their paths in
// entry order. A missing, duplicated or misplaced volume, a damaged entry or a limit
// exceeded: false with the reason, and nothing is written. cancel (may be null) stops the
// extraction between blocks, leaving nothing either.
bool ExtractZipPackage(const QString& zipPath, const QString& destFolder, QStringList* written,
                       QString* error, const ZipLimits& limits = {},
                       ZipReadReport* report = nullptr, const std::atomic_bool* cancel = nullptr);

} // namespace vevez
