#include "musictags.h"

#include <QFile>
#include <QStringDecoder>

#include <taglib/fileref.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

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

// RIFF INFO fields carry no code page: programs on Windows wrote the system's (Windows-1252
// here), newer ones UTF-8. Valid UTF-8 is taken as such, anything else as Windows-1252;
// the text ends at the first zero byte, which most writers add.
class InfoText : public TagLib::RIFF::Info::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override
    {
        QByteArray text(data.data(), qsizetype(data.size()));
        if (const qsizetype end = text.indexOf('\0'); end >= 0)
            text.truncate(end);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8(text);
        if (utf8.hasError())
            decoded = DecodeWindows1252(text.constData(), text.size());
        return TagLib::String(decoded.toUtf8().toStdString(), TagLib::String::UTF8);
    }
};

// The handler is TagLib's one setting for every INFO tag; it is put in place once, before
// the first WAV is read (the folder listing reads tags on several threads at once).
void useInfoText()
{
    static const InfoText handler;
    static const bool installed = [] {
        TagLib::RIFF::Info::Tag::setStringHandler(&handler);
        return true;
    }();
    Q_UNUSED(installed);
}

// A WAV keeps its tags in an "id3 " chunk or in the RIFF INFO list; TagLib's general
// reader shows only the former, and most WAV writers use only the latter.
const TagLib::Tag* wavTag(const TagLib::RIFF::WAV::File& wav)
{
    if (wav.hasID3v2Tag() && !wav.ID3v2Tag()->isEmpty())
        return wav.ID3v2Tag();
    if (wav.hasInfoTag() && !wav.InfoTag()->isEmpty())
        return wav.InfoTag();
    return nullptr;
}

// The same columns from the file's other tags. TagLib chooses the reader by the
// extension and the content; it reads no audio properties here, which is what keeps a
// large folder quick.
MusicTag readOtherTags(const QString& file)
{
    MusicTag tag;
    useInfoText();
    const QByteArray name = QFile::encodeName(file);
    TagLib::FileRef ref(name.constData(), false);
    if (ref.isNull())
        return tag;
    const TagLib::Tag* t = ref.tag();
    if (const auto* wav = dynamic_cast<const TagLib::RIFF::WAV::File*>(ref.file()))
        t = wavTag(*wav);
    if (!t || t->isEmpty())
        return tag;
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
