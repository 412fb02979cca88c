#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <cmath>

// Small music files built byte by byte, so each test shows exactly which tag it reads.

// An ID3v1 block: 128 bytes, each text field padded with zero bytes.
inline QByteArray Id3v1Block(const QByteArray& title, const QByteArray& artist,
                             const QByteArray& album, const QByteArray& year,
                             const QByteArray& comment, unsigned char genre)
{
    QByteArray block("TAG");
    for (const auto& [text, width] :
         {QPair<QByteArray, int>{title, 30}, {artist, 30}, {album, 30}, {year, 4}, {comment, 30}})
        block += text.left(width).leftJustified(width, '\0');
    block += char(genre);
    return block;
}

// An ID3v2.3 tag with Latin-1 text frames; "COMM" gets its language and empty
// description. declaredSize replaces the header's size when not negative (damaged tags).
inline QByteArray Id3v2Tag(const QList<QPair<QByteArray, QByteArray>>& frames,
                           qint64 declaredSize = -1)
{
    QByteArray body;
    for (const auto& [id, text] : frames) {
        QByteArray data("\0", 1);
        if (id == "COMM")
            data += QByteArray("por\0", 4);
        data += text;
        char size[4];
        qToBigEndian<quint32>(quint32(data.size()), size);
        body += id + QByteArray(size, 4) + QByteArray(2, '\0') + data;
    }
    body += QByteArray(16, '\0'); // padding
    const quint32 n = quint32(declaredSize < 0 ? body.size() : declaredSize);
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag += char((n >> shift) & 0x7F);
    return tag + body;
}

// One silent MPEG-1 layer III frame (128 kbit/s, 44.1 kHz): enough to look like an MP3.
inline QByteArray MpegFrame()
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    return frame;
}

inline QByteArray LittleEndian32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// A RIFF chunk: its id, size and data, padded to an even length.
inline QByteArray RiffChunk(const QByteArray& id, const QByteArray& data)
{
    QByteArray chunk = id + LittleEndian32(quint32(data.size())) + data;
    if (data.size() % 2)
        chunk += '\0';
    return chunk;
}

// A RIFF "LIST" chunk of type INFO ("INAM", "IART"...), each text ended by a zero byte
// as the usual writers do.
inline QByteArray RiffInfoList(const QList<QPair<QByteArray, QByteArray>>& fields)
{
    QByteArray body("INFO");
    for (const auto& [id, text] : fields)
        body += RiffChunk(id, text + '\0');
    return RiffChunk("LIST", body);
}

// The INFO list of a WAV with every field the list shows (the date in full, as writers
// put it; the list shows the year).
inline QByteArray FullInfoList()
{
    return RiffInfoList({{"INAM", "Canção"},
                         {"IART", "Mariza"},
                         {"IPRD", "Fado Curvo"},
                         {"ICRD", "2003-05-01"},
                         {"IGNR", "Fado"},
                         {"ICMT", "ao vivo"}});
}

// A mono 16-bit PCM WAV with a quiet tone, lasting the given milliseconds; extraChunks
// (tags) follow the sound.
inline QByteArray WavFile(int milliseconds, int rate = 8000, const QByteArray& extraChunks = {})
{
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(3000 * std::sin(i * 0.25)), pcm.data() + 2 * i);
    auto le16 = [](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        return QByteArray(b, 2);
    };
    const QByteArray format =
        le16(1) + le16(1) + LittleEndian32(rate) + LittleEndian32(rate * 2) + le16(2) + le16(16);
    const QByteArray chunks = RiffChunk("fmt ", format) + RiffChunk("data", pcm) + extraChunks;
    return "RIFF" + LittleEndian32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}
