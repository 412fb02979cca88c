#pragma once

#include "imagereader.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// What the program and its decoding helper (vevez-decode) say to each other over a
// local socket: frames of a 4-byte little-endian length followed by that many bytes.
// A request names a file and the read wanted; the reply carries the decoded picture's
// pixels, or a message. Either side treats a malformed frame as the end of the talk.

namespace vevez::platform::decodeprotocol {

// Frames above this are refused: no picture the program shows needs more.
constexpr quint32 kLargestFrame = 1024u * 1024u * 1024u;

enum class ReadResult { Ok, Closed, TimedOut, Malformed };

// Writes the whole frame; false when the other side has gone. Never raises SIGPIPE.
bool WriteFrame(int fd, const QByteArray& payload);
// Reads one whole frame, waiting at most timeoutMs in all (below 0: no limit).
ReadResult ReadFrame(int fd, QByteArray* payload, int timeoutMs);

QByteArray EncodeRequest(const QString& file, const ImageReadRequest& request);
bool DecodeRequest(const QByteArray& payload, QString* file, ImageReadRequest* request);

QByteArray EncodeReply(const QImage& image, const QString& error);
// False when the reply is malformed; otherwise *image (null on failure) and *error.
bool DecodeReply(const QByteArray& payload, QImage* image, QString* error);

} // namespace vevez::platform::decodeprotocol
