/*
 * Reads a photo's EXIF tags, IPTC datasets and embedded previews through exiv2 and turns them into
 * the plain structures of the header. Each public read first goes through OpenImage. OpenImage
 * sets exiv2 up once per process, routing its log to the debug category and serialising XMP work
 * behind a mutex, and then parses the file. From then on every exception is caught and becomes an
 * empty result with its message in *error. ToTag converts one exiv2 datum into an ExifTag by its
 * value type (text, numeric components or raw bytes), and findExif looks the converted tags up by
 * number.
 */
#include "exifreader.h"

#include "platformlog.h"

#include <QFile>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
#include <exiv2/exiv2.hpp>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <mutex>

namespace vevez::platform {
namespace {

// Every exiv2 message lands at debug level, with exiv2's own level number in front and the
// trailing newline trimmed away.
void RouteExiv2Log(int level, const char* message)
{
    // Its complaints are about the files being read (damaged blocks, odd maker notes),
    // which the callers already turn into empty values.
    qCDebug(lcPlatform).noquote() << "exiv2:" << level << QString::fromLocal8Bit(message).trimmed();
}

// Shared by every thread: exiv2 calls XmpLock with true before its XMP toolkit work and with false
// after it.
std::mutex gXmpMutex;

void XmpLock(void*, bool lock)
{
    if (lock)
        gXmpMutex.lock();
    else
        gXmpMutex.unlock();
}

// call_once keeps the handler, the level and the XMP initialisation to a single run even when
// several threads open files at the same moment. XMP must be initialised before readMetadata may
// parse XMP, which is why OpenImage calls this first.
void InitialiseExiv2Once()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setHandler(RouteExiv2Log);
        // Messages below warning are dropped inside exiv2 and never reach RouteExiv2Log.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::XmpParser::initialize(XmpLock, nullptr);
    });
}

// Opens and parses the file; null with *error on any failure.
Exiv2::Image::AutoPtr OpenImage(const QString& file, QString* error)
{
    InitialiseExiv2Once();
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
        // A null image without an exception is reported as an unrecognised format.
        if (image.get() == nullptr) {
            *error = QStringLiteral("formato não reconhecido");
            return image;
        }
        // The data lists stay empty until this parse, so every reader below depends on it.
        image->readMetadata();
        return image;
    } catch (const std::exception& e) {
        // Exiv2::AnyError derives from std::exception; allocation failures on absurd sizes
        // read from damaged files end here too.
        *error = QString::fromLocal8Bit(e.what());
        return Exiv2::Image::AutoPtr();
    }
}

// tiffIfd counts as numeric, so an IFD pointer reads as a number (its offset). Undefined, comment
// and every other type fall to Kind::Bytes.
bool IsNumeric(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
    case Exiv2::tiffIfd:
        return true;
    default:
        return false;
    }
}

// Serialises the value in big-endian order, so numeric bytes do not depend on the file's byte
// order; text and undefined bytes are copied unchanged. Empty for a value of size 0.
QByteArray ValueBytes(const Exiv2::Value& value)
{
    const long size = value.size();
    if (size <= 0)
        return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    value.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::bigEndian);
    return bytes;
}

ExifTag ToTag(const Exiv2::Exifdatum& datum)
{
    ExifTag tag;
    tag.tag = datum.tag();
    // "Photo" is exiv2's group for the Exif IFD; ReadFileMetadata passes only Photo and Image, so
    // anything else here is IFD0.
    tag.inExifIfd = datum.groupName() == "Photo";
    const Exiv2::TypeId type = datum.typeId();
    if (type == Exiv2::asciiString) {
        tag.kind = ExifTag::Kind::Text;
        QByteArray raw = ValueBytes(datum.value());
        // Cut at the first NUL: "Canon\0\0" becomes "Canon", and anything after an embedded NUL is
        // dropped as well.
        const qsizetype nul = raw.indexOf('\0');
        if (nul >= 0)
            raw.truncate(nul);
        // EXIF text is ASCII by the book; cameras and editors write UTF-8 or Latin-1.
        QString text = QString::fromUtf8(raw);
        // A lone byte 0xE9 is invalid UTF-8 and decodes to U+FFFD, so the whole value is read
        // again as Latin-1 and gives 'é'.
        if (text.contains(QChar::ReplacementCharacter))
            text = QString::fromLatin1(raw);
        tag.text = text.trimmed();
    } else if (IsNumeric(type)) {
        tag.kind = ExifTag::Kind::Number;
        // At most 64 components go into numbers, so a long table does not fill the list; tag.text
        // below still holds exiv2's full text.
        const long count = std::min<long>(datum.count(), 64);
        const bool rational = type == Exiv2::unsignedRational || type == Exiv2::signedRational;
        const auto* unsignedRational =
            type == Exiv2::unsignedRational
                ? dynamic_cast<const Exiv2::URationalValue*>(&datum.value())
                : nullptr;
        for (long i = 0; i < count; ++i) {
            if (unsignedRational) {
                // toRational() converts to signed 32 bits, so 4294967295/1 (a distance of
                // "infinity") would read as -1.
                const Exiv2::URational r = unsignedRational->value_[size_t(i)];
                // A zero denominator gives NaN rather than infinity; 4294967295/1 gives
                // 4294967295.0 here.
                tag.numbers << (r.second == 0 ? qQNaN() : double(r.first) / double(r.second));
            } else if (rational) {
                // exiv2's toFloat() is single precision: 2.2 would show as 2.20000005.
                const Exiv2::Rational r = datum.toRational(i);
                tag.numbers << (r.second == 0 ? qQNaN() : double(r.first) / double(r.second));
            } else if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble) {
                tag.numbers << double(datum.toFloat(i));
            } else {
                tag.numbers << double(datum.toLong(i));
            }
        }
        // exiv2's own rendering, for example "1/250" for an exposure time.
        tag.text = QString::fromStdString(datum.toString());
    } else {
        tag.kind = ExifTag::Kind::Bytes;
        tag.bytes = ValueBytes(datum.value());
        QByteArray printable = tag.bytes;
        const qsizetype nul = printable.indexOf('\0');
        if (nul >= 0)
            printable.truncate(nul);
        // The printable part of the bytes, read as Latin-1 up to the first NUL: an ExifVersion
        // stored as "0230" shows as "0230".
        tag.text = QString::fromLatin1(printable).trimmed();
    }
    return tag;
}

} // namespace

// An IFD0 entry is returned as soon as it is met. An Exif IFD entry is only kept as a fallback, so
// IFD0 wins whatever the order; null when neither holds the tag.
const ExifTag* FileMetadata::findExif(quint16 tag) const
{
    const ExifTag* found = nullptr;
    for (const ExifTag& entry : exif) {
        if (entry.tag != tag)
            continue;
        if (!entry.inExifIfd)
            return &entry;
        if (!found)
            found = &entry;
    }
    return found;
}

FileMetadata ReadFileMetadata(const QString& file, int parts, QString* error)
{
    FileMetadata result;
    QString why;
    Exiv2::Image::AutoPtr image = OpenImage(file, &why);
    if (image.get() == nullptr) {
        if (error)
            *error = why;
        return result;
    }
    try {
        if (parts & kExifPart) {
            const Exiv2::ExifData& exif = image->exifData();
            for (const Exiv2::Exifdatum& datum : exif) {
                const std::string group = datum.groupName();
                // IFD1, GPS, interoperability and maker-note groups are skipped.
                if (group != "Image" && group != "Photo")
                    continue;
                result.exif << ToTag(datum);
                // Orientation is taken only from IFD0 tag 0x0112 and only when it has a component;
                // otherwise it stays 0.
                if (group == "Image" && datum.tag() == 0x0112 && datum.count() > 0)
                    result.orientation = int(datum.toLong(0));
            }
        }
        if (parts & kIptcPart) {
            const Exiv2::IptcData& iptc = image->iptcData();
            for (const Exiv2::Iptcdatum& datum : iptc) {
                IptcDataset item;
                item.record = datum.record();
                item.dataset = datum.tag();
                item.bytes = ValueBytes(datum.value());
                result.iptc << item;
            }
        }
        if (parts & kPreviewPart) {
            const Exiv2::PreviewManager manager(*image);
            for (const Exiv2::PreviewProperties& p : manager.getPreviewProperties()) {
                result.previews << EmbeddedPreviewInfo{QSize(int(p.width_), int(p.height_)),
                                                       QString::fromStdString(p.mimeType_),
                                                       p.size_};
            }
        }
        // readable is set only after every requested part has been read. An exception in any part
        // discards what was gathered and returns a default FileMetadata.
        result.readable = true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return FileMetadata();
    }
    return result;
}

QByteArray ReadEmbeddedPreview(const QString& file, int minLongSide, QSize* size, int* orientation,
                               QString* error)
{
    QString why;
    Exiv2::Image::AutoPtr image = OpenImage(file, &why);
    if (image.get() == nullptr) {
        if (error)
            *error = why;
        return {};
    }
    try {
        if (orientation) {
            *orientation = 0;
            const Exiv2::ExifData& exif = image->exifData();
            const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            if (it != exif.end() && it->count() > 0)
                *orientation = int(it->toLong(0));
        }
        const Exiv2::PreviewManager manager(*image);
        const Exiv2::PreviewPropertiesList list = manager.getPreviewProperties();
        // The list comes smallest first.
        const Exiv2::PreviewProperties* chosen = nullptr;
        // With minLongSide of at least 1 the loop stops at the first preview large enough;
        // otherwise it keeps overwriting chosen and ends on the last one. For long sides 160, 1620
        // and 6000: minLongSide 1000 picks 1620, 0 picks 6000, and 7000 picks none.
        for (const Exiv2::PreviewProperties& p : list) {
            const int longSide = int(std::max(p.width_, p.height_));
            if (minLongSide < 1 || longSide >= minLongSide) {
                chosen = &p;
                if (minLongSide >= 1)
                    break;
            }
        }
        if (!chosen)
            return {};
        const Exiv2::PreviewImage preview = manager.getPreviewImage(*chosen);
        // Empty preview data returns empty without touching *size.
        if (preview.size() == 0)
            return {};
        if (size)
            *size = QSize(int(chosen->width_), int(chosen->height_));
        return QByteArray(reinterpret_cast<const char*>(preview.pData()),
                          qsizetype(preview.size()));
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return {};
    }
}

} // namespace vevez::platform
