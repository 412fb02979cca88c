#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Generated photos for the benchmarks: JPEGs made with libjpeg-turbo, textured like
// photos and carrying a small camera EXIF block (Make "Vevez Bench", Model, date).

namespace vevez::bench {

// A minimal EXIF APP1 segment: Make, Model, DateTimeOriginal, like a camera writes.
QByteArray ExifSegment(int index);

// A catalogue thumbnail: a width x height gradient saved as JPEG at the quality given.
QByteArray SampleThumbnail(int width, int height, int quality);

// Writes count JPEGs of width x height named PREFIX_NNNNN.jpg into folder.
bool MakeCorpus(const QString& folder, int count, int width, int height, const char* prefix);

// The pictures of a folder, full paths in name order.
QStringList PhotoFiles(const QString& folder);

// Reads every file once, so that every contender starts with the same page cache.
void WarmPageCache(const QStringList& files);

// Seconds for a bare libjpeg-turbo 1/8-scale decode of every file on `threads` threads.
double EighthScaleDecodeSeconds(const QStringList& files, int threads);

} // namespace vevez::bench
