/*
 * Rebuilds a Photoshop image-resource stream so that it carries a new IPTC block and that block's
 * MD5 digest, mirrors changed record-2 datasets into XMP properties, and turns XMP data back into
 * a packet. ReplaceIptcResource walks the resource records in order and swaps or adds the two
 * IPTC-related ones. SyncXmpWithIptc compares the before and after texts of each dataset listed in
 * kEquivalents. For each dataset that changed, it calls Set, whose branch depends on the
 * property's shape, and it folds the creation date and time into one property through XmpDate.
 * EncodeXmpPacket is meant to run after the sync, so that the synced XMP data is what it
 * serialises.
 */
#include "iptcsync.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace vevez::platform {

namespace {

constexpr quint16 kIptcResource = 0x0404;
constexpr quint16 kDigestResource = 0x0425;

// Reads four bytes as an unsigned big-endian number, e.g. 00 00 01 02 gives 258. The caller must
// make sure the four bytes exist.
quint32 BigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const quint8*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}

// Builds one whole record: the signature, the id, an empty name (length byte plus pad), a 32-bit
// big-endian size, the data, and a pad byte when the data length is odd. For example, 5 data bytes
// give 4+2+2+4+5+1 = 18 bytes, so the next record starts at an even offset.
QByteArray Resource(quint16 id, const QByteArray& data)
{
    QByteArray out("8BIM", 4);
    out.append(char(id >> 8)).append(char(id & 0xFF));
    out.append("\0\0", 2); // empty name, padded to an even length
    const quint32 size = quint32(data.size());
    out.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8));
    out.append(char(size & 0xFF));
    out.append(data);
    if (data.size() % 2)
        out.append('\0');
    return out;
}

// The shape of the XMP property, which decides the branch taken in Set.
enum class XmpKind { Text, LangAlt, Bag, Seq };

struct XmpEquivalent
{
    int dataset;
    const char* key;
    XmpKind kind;
};

// The IPTC Core mapping of the items the details panel edits.
constexpr XmpEquivalent kEquivalents[] = {
    {5, "Xmp.dc.title", XmpKind::LangAlt},
    {10, "Xmp.photoshop.Urgency", XmpKind::Text},
    {15, "Xmp.photoshop.Category", XmpKind::Text},
    {20, "Xmp.photoshop.SupplementalCategories", XmpKind::Bag},
    {25, "Xmp.dc.subject", XmpKind::Bag},
    {40, "Xmp.photoshop.Instructions", XmpKind::Text},
    {80, "Xmp.dc.creator", XmpKind::Seq},
    {85, "Xmp.photoshop.AuthorsPosition", XmpKind::Text},
    {90, "Xmp.photoshop.City", XmpKind::Text},
    {92, "Xmp.iptc.Location", XmpKind::Text},
    {95, "Xmp.photoshop.State", XmpKind::Text},
    {100, "Xmp.iptc.CountryCode", XmpKind::Text},
    {101, "Xmp.photoshop.Country", XmpKind::Text},
    {103, "Xmp.photoshop.TransmissionReference", XmpKind::Text},
    {105, "Xmp.photoshop.Headline", XmpKind::Text},
    {110, "Xmp.photoshop.Credit", XmpKind::Text},
    {115, "Xmp.photoshop.Source", XmpKind::Text},
    {116, "Xmp.dc.rights", XmpKind::LangAlt},
    {120, "Xmp.dc.description", XmpKind::LangAlt},
    {122, "Xmp.photoshop.CaptionWriter", XmpKind::Text},
};

// Removes the entry that findKey finds for the key, and does nothing when there is none.
void Erase(Exiv2::XmpData& xmp, const char* key)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it != xmp.end())
        xmp.erase(it);
}

// Each branch erases the old entry before adding the new one, so only the new value stays under
// the key. An empty list only removes the property.
void Set(Exiv2::XmpData& xmp, const char* key, XmpKind kind, const QStringList& texts)
{
    if (texts.isEmpty()) {
        Erase(xmp, key);
        return;
    }
    const Exiv2::XmpKey xmpKey(key);
    switch (kind) {
    case XmpKind::Text: {
        // A single dataset: one text (several occurrences would be a broken file; the
        // first one is what readers of the IPTC show).
        const Exiv2::XmpTextValue value(texts.first().toStdString());
        Erase(xmp, key);
        xmp.add(xmpKey, &value);
        break;
    }
    case XmpKind::LangAlt: {
        // Only the default language follows the IPTC text; translations stay.
        Exiv2::LangAltValue value;
        const auto it = xmp.findKey(xmpKey);
        // Translations are copied only when the stored value really is a language alternative;
        // otherwise the new value starts with the default language alone.
        if (it != xmp.end() && it->typeId() == Exiv2::langAlt) {
            if (const auto* old = dynamic_cast<const Exiv2::LangAltValue*>(&it->value()))
                value.value_ = old->value_;
        }
        // For example, {x-default: old, pt: velho} becomes {x-default: new, pt: velho}.
        value.value_["x-default"] = texts.first().toStdString();
        Erase(xmp, key);
        xmp.add(xmpKey, &value);
        break;
    }
    case XmpKind::Bag:
    case XmpKind::Seq: {
        // Each read appends one item, so the texts keep their list order, e.g. two keywords become
        // two bag items.
        Exiv2::XmpArrayValue value(kind == XmpKind::Bag ? Exiv2::xmpBag : Exiv2::xmpSeq);
        for (const QString& text : texts)
            value.read(text.toStdString());
        Erase(xmp, key);
        xmp.add(xmpKey, &value);
        break;
    }
    }
}

// photoshop:DateCreated from the IPTC date (CCYYMMDD) and time (HHMMSS±HHMM); empty when
// the date is missing or not a date.
QString XmpDate(const QStringList& dates, const QStringList& times)
{
    // The date pattern turns CCYYMMDD into CCYY-MM-DD. A matching time adds THH:MM:SS, and its
    // optional offset ±HHMM is added as ±HH:MM. A time that does not match leaves only the date.
    // Only the first occurrence of each dataset is used, trimmed.
    static const QRegularExpression date(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression time(
        QStringLiteral("^(\\d{2})(\\d{2})(\\d{2})(?:([+-])(\\d{2})(\\d{2}))?$"));
    if (dates.isEmpty())
        return {};
    const auto d = date.match(dates.first().trimmed());
    if (!d.hasMatch())
        return {};
    QString result = QStringLiteral("%1-%2-%3").arg(d.captured(1), d.captured(2), d.captured(3));
    if (!times.isEmpty()) {
        const auto t = time.match(times.first().trimmed());
        if (t.hasMatch()) {
            result += QStringLiteral("T%1:%2:%3").arg(t.captured(1), t.captured(2), t.captured(3));
            if (!t.captured(4).isEmpty()) {
                result +=
                    QStringLiteral("%1%2:%3").arg(t.captured(4), t.captured(5), t.captured(6));
            }
        }
    }
    return result;
}

} // namespace

// Records are copied until the first one with an unknown signature or an inconsistent length. The
// first IPTC and digest records are replaced, and any later duplicates are dropped.
QByteArray ReplaceIptcResource(const QByteArray& resources, const QByteArray& iptc)
{
    const QByteArray digest = QCryptographicHash::hash(iptc, QCryptographicHash::Md5);
    QByteArray out;
    bool iptcWritten = false;
    bool digestWritten = false;
    qsizetype pos = 0;
    const qsizetype size = resources.size();
    // Twelve bytes is the smallest header: signature 4, id 2, empty name 2, size 4.
    while (pos + 12 <= size) {
        const char* p = resources.constData() + pos;
        if (memcmp(p, "8BIM", 4) != 0 && memcmp(p, "MeSa", 4) != 0 && memcmp(p, "PHUT", 4) != 0 &&
            memcmp(p, "AgHg", 4) != 0 && memcmp(p, "DCSR", 4) != 0)
            break;
        const quint16 id = quint16((quint8(p[4]) << 8) | quint8(p[5]));
        const qsizetype nameLength = quint8(p[6]);
        // The name field is the length byte plus the name, rounded up to even: a length of 0 gives
        // 2 bytes, 3 gives 4, and 4 gives 6.
        const qsizetype nameField = (1 + nameLength + 1) & ~qsizetype(1);
        const qsizetype sizeAt = pos + 6 + nameField;
        if (sizeAt + 4 > size)
            break;
        const qsizetype dataSize = BigEndian32(resources.constData() + sizeAt);
        // Data is padded to an even length, so a dataSize of 5 occupies 6 bytes.
        const qsizetype end = sizeAt + 4 + ((dataSize + 1) & ~qsizetype(1));
        // A last record whose pad byte is missing is accepted. With a dataSize of 5, end may be
        // size + 1; the copy below clamps to size, and pos then passes size, so the tail is empty.
        if (dataSize > size || end > size + (dataSize % 2))
            break;
        // The IPTC and digest ids count only under Photoshop's own signature; the same ids under
        // other signatures are copied unchanged.
        const bool photoshop = memcmp(p, "8BIM", 4) == 0;
        if (photoshop && id == kIptcResource) {
            // When iptc is empty, nothing is written, but the flag is still set, so duplicates are
            // dropped and nothing is appended at the end.
            if (!iptcWritten && !iptc.isEmpty())
                out += Resource(kIptcResource, iptc);
            iptcWritten = true;
        } else if (photoshop && id == kDigestResource) {
            if (!digestWritten && !iptc.isEmpty())
                out += Resource(kDigestResource, digest);
            digestWritten = true;
        } else {
            out += resources.mid(pos, std::min(end, size) - pos);
        }
        pos = end;
    }
    // Whatever could not be read as resources is kept as it was, after the others.
    QByteArray tail = pos < size ? resources.mid(pos) : QByteArray();
    // A missing IPTC or digest record is appended after the existing records and before the
    // unreadable tail.
    if (!iptc.isEmpty()) {
        if (!iptcWritten)
            out += Resource(kIptcResource, iptc);
        if (!digestWritten)
            out += Resource(kDigestResource, digest);
    }
    return out + tail;
}

// value() gives an empty list for an absent dataset, so a dataset missing from after erases its
// property, and one missing on both sides is skipped.
bool SyncXmpWithIptc(Exiv2::XmpData& xmp, const IptcTexts& before, const IptcTexts& after)
{
    bool changed = false;
    for (const XmpEquivalent& equivalent : kEquivalents) {
        const QStringList texts = after.value(equivalent.dataset);
        if (texts == before.value(equivalent.dataset))
            continue;
        Set(xmp, equivalent.key, equivalent.kind, texts);
        changed = true;
    }
    // Date and time created are one XMP property.
    if (after.value(55) != before.value(55) || after.value(60) != before.value(60)) {
        const QString date = XmpDate(after.value(55), after.value(60));
        Set(xmp, "Xmp.photoshop.DateCreated", XmpKind::Text,
            date.isEmpty() ? QStringList() : QStringList{date});
        changed = true;
    }
    return changed;
}

std::string EncodeXmpPacket(const Exiv2::XmpData& xmp, const std::string& originalPacket)
{
    std::string packet;
    // An empty string signals failure, and the writer reports it.
    if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0)
        return {};
    // The toolkit attribute names who wrote the packet first; keep it as it was.
    static const QRegularExpression toolkit(QStringLiteral("x:xmptk=\"[^\"]*\""));
    const QString original = QString::fromStdString(originalPacket);
    // With no original packet, exiv2's own toolkit attribute stays.
    if (original.isEmpty())
        return packet; // a new packet names its writer
    const auto match = toolkit.match(original);
    QString text = QString::fromStdString(packet);
    // If the original packet had no toolkit attribute, the one exiv2 added is removed together
    // with its leading whitespace.
    if (match.hasMatch())
        text.replace(toolkit, match.captured(0));
    else
        text.replace(QRegularExpression(QStringLiteral("\\s*x:xmptk=\"[^\"]*\"")), QString());
    return text.toStdString();
}

} // namespace vevez::platform
