#pragma once

#include <QByteArray>
#include <QString>

// The tag columns of the music list. The ID3v1 block at the end of a file is read by
// hand (it is 128 fixed bytes and the list reads thousands of them); a file without one
// is given to TagLib, so an ID3v2-only MP3 or a WAV with an INFO chunk still shows its
// artist and album instead of empty columns.

namespace vevez {

struct MusicTag
{
    QString artist;
    QString album;
    QString year;
    QString genre; // the genre's name, or its number when it has none
    QString comment;
    bool found = false; // a tag was there, even when every field is empty
};

inline constexpr int kId3v1Size = 128;

// Decodes the last 128 bytes of a file. Anything that does not start with "TAG" gives an
// empty tag. Each text field ends at its first zero byte and keeps its trailing spaces;
// the bytes are Windows-1252.
MusicTag DecodeId3v1(const QByteArray& block);

// Genre number to name (0..147: the ID3v1 list with the Winamp additions); any other
// number as decimal text.
QString Id3v1GenreName(int number);

// The tag of a music file: ID3v1 when the file ends in one, else whatever TagLib finds
// (ID3v2, APE, RIFF INFO...). A missing, unreadable or damaged file gives an empty tag;
// nothing here throws or blocks on a bad file.
MusicTag ReadMusicTag(const QString& file);

// Windows-1252 bytes to text (the code page the ID3v1 fields were written in).
QString DecodeWindows1252(const char* data, qsizetype length);

} // namespace vevez
