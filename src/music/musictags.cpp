#include "musictags.h"

#include <QFile>

#include <taglib/fileref.h>
#include <taglib/id3v1genres.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>

#include <array>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vevez {
namespace {

// 0x80..0x9F of Windows-1252; the rest of the page is Latin-1. Undefined bytes become
// the replacement character rather than vanishing.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// A fixed-width field: up to the first zero byte, trailing spaces kept.
QString field(const QByteArray& block, int offset, int length)
{
    const char* data = block.constData() + offset;
    int used = 0;
    while (used < length && data[used] != '\0')
        ++used;
    return DecodeWindows1252(data, used);
}

QString fromTagLib(const TagLib::String& text)
{
    return QString::fromStdWString(text.toWString()).trimmed();
}

// The same columns from the file's other tags. TagLib chooses the reader by the
// extension and the content; it reads no audio properties here, which is what keeps a
// large folder quick.
MusicTag readOtherTags(const QString& file)
{
    MusicTag tag;
    const QByteArray name = QFile::encodeName(file);
    TagLib::FileRef ref(name.constData(), false);
    if (ref.isNull() || !ref.tag() || ref.tag()->isEmpty())
        return tag;
    const TagLib::Tag* t = ref.tag();
    tag.found = true;
    tag.artist = fromTagLib(t->artist());
    tag.album = fromTagLib(t->album());
    if (t->year() > 0)
        tag.year = QString::number(t->year());
    tag.genre = fromTagLib(t->genre());
    // ID3v2 keeps genres as "(17)" or "17" when they are numbers from the old list.
    if (!tag.genre.isEmpty()) {
        QString number = tag.genre;
        if (number.startsWith(u'(') && number.endsWith(u')'))
            number = number.mid(1, number.size() - 2);
        bool isNumber = false;
        const int value = number.toInt(&isNumber);
        if (isNumber)
            tag.genre = Id3v1GenreName(value);
    }
    tag.comment = fromTagLib(t->comment());
    return tag;
}

} // namespace

QString DecodeWindows1252(const char* data, qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out[i] = byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t(byte);
    }
    return text;
}

QString Id3v1GenreName(int number)
{
    if (number >= 0 && number <= 147)
        return fromTagLib(TagLib::ID3v1::genre(number));
    return QString::number(number);
}

MusicTag DecodeId3v1(const QByteArray& block)
{
    MusicTag tag;
    if (block.size() != kId3v1Size || !block.startsWith("TAG"))
        return tag;
    tag.found = true;
    tag.artist = field(block, 33, 30);
    tag.album = field(block, 63, 30);
    tag.year = field(block, 93, 4);
    tag.comment = field(block, 97, 30);
    tag.genre = Id3v1GenreName(static_cast<unsigned char>(block[127]));
    return tag;
}

MusicTag ReadMusicTag(const QString& file)
{
    // One open, one stat and one read: a folder of thousands is listed through here.
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info = {};
    QByteArray block(kId3v1Size, Qt::Uninitialized);
    const bool read =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kId3v1Size &&
        ::pread(fd, block.data(), kId3v1Size, info.st_size - kId3v1Size) == kId3v1Size;
    ::close(fd);
    if (read) {
        const MusicTag tag = DecodeId3v1(block);
        if (tag.found)
            return tag;
    }
    return readOtherTags(file);
}

} // namespace vevez
