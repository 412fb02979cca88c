// The writers for the save formats the platform's picture writers lack: Targa and PCX
// (run-length coded, written here), GIF (giflib, after a median-cut palette), JPEG 2000
// (OpenJPEG) and Encapsulated PostScript (written here).

#include "photosave.h"

#include "imageops.h"

#include <QHash>
#include <QSet>
#include <QThread>

#include <gif_lib.h>
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vevez::editor {

namespace {

// Writes the low 16 bits of value, low byte first: 640 (0x280) appends 0x80, then 0x02.
void PutLe16(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Targa, PCX and GIF headers hold each side in 16 bits, so 65535 is the largest; a larger side
// fails with a reason.
bool FitsIn16Bits(const QImage& image, QString* why)
{
    if (image.width() <= 65535 && image.height() <= 65535)
        return true;
    *why = QStringLiteral("a imagem é grande demais para este formato (máximo 65535 pixels de "
                          "lado).");
    return false;
}

} // namespace

// Writes an 18-byte header, then the rows bottom first, each pixel as blue, green, red and, with
// alpha, alpha, then a 26-byte footer. Pictures with alpha become ARGB32 with 32-bit pixels,
// others RGB32 with 24-bit pixels.
QByteArray EncodeTga(const QImage& image, bool rle, QString* why)
{
    if (image.isNull() || !FitsIn16Bits(image, why))
        return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage picture =
        image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height(), depth = alpha ? 4 : 3;
    QByteArray out;
    // Reserves the header, the uncoded pixels and the footer; run-length output can come out
    // slightly larger or much smaller.
    out.reserve(18 + qsizetype(w) * h * depth + 26);
    // No identification field: the platform's Targa reader would take it for pixels.
    out.append(char(0));
    out.append(char(0));            // no colour map
    out.append(char(rle ? 10 : 2)); // true colour, run-length coded or not
    out.append(5, char(0));         // colour map: first entry, length, entry size
    PutLe16(out, 0);                // origin
    PutLe16(out, 0);
    PutLe16(out, w);
    PutLe16(out, h);
    out.append(char(depth * 8));
    // The descriptor byte holds the alpha bit count (8 or 0) and leaves the origin bits zero,
    // which is why the loop below writes the last row first.
    out.append(char(alpha ? 8 : 0)); // alpha bits; rows from the bottom up
    auto put = [&](QRgb p) {
        out.append(char(qBlue(p)));
        out.append(char(qGreen(p)));
        out.append(char(qRed(p)));
        if (alpha)
            out.append(char(qAlpha(p)));
    };
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (!rle) {
            for (int x = 0; x < w; ++x)
                put(line[x]);
            continue;
        }
        // Packets of up to 128 pixels that stay within the row: a repeated pixel once
        // with its count, or a stretch of differing pixels as they are.
        for (int x = 0; x < w;) {
            int run = 1;
            // Counts identical pixels from x, at most 128: for A A A B a run of 3 is found and
            // written as 0x82 followed by A.
            while (x + run < w && run < 128 && line[x + run] == line[x])
                ++run;
            if (run >= 2) {
                out.append(char(0x80 | (run - 1)));
                put(line[x]);
                x += run;
                continue;
            }
            int end = x + 1;
            // A raw stretch grows until it reaches 128 pixels, the row's end, or a pixel equal to
            // the next one, which then starts a run: for A B C C the stretch is A B, written as
            // count byte 1 and two pixels.
            while (end < w && end - x < 128 && !(end + 1 < w && line[end] == line[end + 1]))
                ++end;
            out.append(char(end - x - 1));
            for (int i = x; i < end; ++i)
                put(line[i]);
            x = end;
        }
    }
    // The version 2 footer, without extension or developer areas.
    out.append(8, char(0));
    out.append("TRUEVISION-XFILE.", 17);
    out.append(char(0));
    return out;
}

// Writes a 128-byte header, then each row as three run-length coded planes (red, green, blue) with
// one byte per pixel in each. The picture is flattened to RGB32, so transparency is not kept.
QByteArray EncodePcx(const QImage& image, int dpi, QString* why)
{
    if (image.isNull() || !FitsIn16Bits(image, why))
        return {};
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height();
    // Rounds the width up to even: a 5-pixel row has 6 bytes per plane, and the extra byte keeps
    // the zero it was created with, because the fill loop writes only the first w entries.
    const int bytesPerLine = (w + 1) & ~1; // every plane row an even number of bytes
    QByteArray out;
    out.reserve(128 + qsizetype(w) * h * 3);
    out.append(char(0x0a)); // manufacturer
    out.append(char(5));    // version 3.0 and later: 24-bit colour
    out.append(char(1));    // run-length coded
    out.append(char(8));    // bits per sample in each plane
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, w - 1);
    PutLe16(out, h - 1);
    // The horizontal and vertical resolution, each limited to 16 bits.
    PutLe16(out, std::clamp(dpi, 1, 65535));
    PutLe16(out, std::clamp(dpi, 1, 65535));
    out.append(48, char(0)); // 16-colour palette, unused
    out.append(char(0));
    out.append(char(3)); // red, green and blue planes
    PutLe16(out, bytesPerLine);
    PutLe16(out, 1); // colour
    PutLe16(out, 0);
    PutLe16(out, 0);
    // Zero filler brings the header to 128 bytes; 74 were written above.
    out.append(54, char(0));
    std::vector<quint8> plane(size_t(bytesPerLine), 0);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int shift : {16, 8, 0}) {
            for (int x = 0; x < w; ++x)
                plane[size_t(x)] = quint8(line[x] >> shift);
            // Runs of up to 63; a single byte with both top bits set must be written as
            // a run of one, or it would read as a count.
            for (int x = 0; x < bytesPerLine;) {
                int run = 1;
                while (x + run < bytesPerLine && run < 63 &&
                       plane[size_t(x + run)] == plane[size_t(x)])
                    ++run;
                // A run is a count byte 0xc0 | n followed by the value: four bytes of 7 become
                // 0xc4 0x07, a single 0xd0 becomes 0xc1 0xd0, and a single 0x40 is written bare.
                if (run > 1 || plane[size_t(x)] >= 0xc0)
                    out.append(char(0xc0 | run));
                out.append(char(plane[size_t(x)]));
                x += run;
            }
        }
    }
    return out;
}

namespace {

// The giflib output callback: UserData is the QByteArray given to EGifOpen, and returning the full
// length reports every byte as written.
int AppendToArray(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

} // namespace

// Finds whether the opaque colours fit the palette and reduces them with ConvertToColours if not.
// It then maps each pixel to a palette index and writes one image with giflib into a byte array.
QByteArray EncodeGif(const QImage& image, QString* why)
{
    if (image.isNull() || !FitsIn16Bits(image, why))
        return {};
    // Fully or mostly transparent pixels share one palette entry marked transparent. A
    // picture with few enough colours keeps them exactly; others get a median-cut palette.
    const bool alpha = image.hasAlphaChannel();
    const QImage source =
        image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // With alpha, one of the 256 entries stays free for the transparent pixels.
    const int room = alpha ? 255 : 256;
    bool few = true;
    {
        QSet<QRgb> seen;
        for (int y = 0; few && y < source.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; few && x < source.width(); ++x) {
                // Pixels with alpha below 128 will be transparent, so their colours take no
                // palette room.
                if (alpha && qAlpha(line[x]) < 128)
                    continue;
                // Forcing alpha to 255 counts colours that differ only in alpha as one.
                seen.insert(line[x] | 0xff000000u);
                // The scan stops as soon as room is exceeded: the 257th distinct colour, or the
                // 256th with alpha, turns few false.
                few = seen.size() <= room;
            }
        }
    }
    const QImage reduced = few ? source : ConvertToColours(source, room, ColourDither::Threshold);
    const int w = reduced.width(), h = reduced.height();
    std::vector<GifColorType> colours;
    QHash<QRgb, int> index;
    std::vector<GifPixelType> pixels(size_t(w) * size_t(h));
    int transparent = -1;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(reduced.constScanLine(y));
        // Transparency is judged on source, because the reduced picture's alpha is never read.
        const auto* original = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        GifPixelType* out = pixels.data() + size_t(y) * w;
        QRgb last = 0;
        int lastIndex = -1;
        for (int x = 0; x < w; ++x) {
            if (alpha && qAlpha(original[x]) < 128) {
                if (transparent < 0) {
                    // The transparent entry is made at the first transparent pixel, so its index
                    // falls wherever that pixel comes in the order of first appearance; its colour
                    // is black.
                    transparent = int(colours.size());
                    colours.push_back({0, 0, 0});
                }
                out[x] = GifPixelType(transparent);
                continue;
            }
            const QRgb p = line[x] | 0xff000000u;
            // Neighbouring pixels of the same colour reuse the last index and skip the hash
            // lookup; a transparent pixel in between leaves last and lastIndex as they were.
            if (p != last || lastIndex < 0) {
                auto found = index.constFind(p);
                if (found == index.constEnd()) {
                    // Once 256 entries exist, a further distinct colour ends encoding with a
                    // reason.
                    if (colours.size() >= 256) {
                        *why = QStringLiteral("a imagem tem cores demais para GIF.");
                        return {};
                    }
                    found = index.insert(p, int(colours.size()));
                    colours.push_back(
                        {GifByteType(qRed(p)), GifByteType(qGreen(p)), GifByteType(qBlue(p))});
                }
                last = p;
                lastIndex = found.value();
            }
            out[x] = GifPixelType(lastIndex);
        }
    }
    // The palette is padded with black to 2^bits entries: 5 colours need 3 bits and become 8
    // entries.
    const int bits = std::max(1, GifBitSize(int(colours.size())));
    colours.resize(size_t(1) << bits, GifColorType{0, 0, 0});

    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendToArray, &error);
    if (!gif) {
        *why = QString::fromUtf8(GifErrorString(error));
        return {};
    }
    // Asks for the GIF89a header, which the transparency extension below needs.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    bool ok = map && EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK;
    if (ok && transparent >= 0) {
        // In the graphic control block, the first byte 0x01 marks the last byte as the transparent
        // palette index; the delay bytes stay zero.
        const GifByteType control[4] = {0x01, 0, 0, GifByteType(transparent)};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, pixels.data() + size_t(y) * w, w) == GIF_OK;
    // Keeps giflib's error for the failed step; the map is freed and the file closed either way.
    if (!ok)
        *why = QString::fromUtf8(GifErrorString(gif->Error));
    GifFreeMapObject(map);
    // A close failure replaces the reason only when nothing failed before, so the first error is
    // the one reported.
    if (EGifCloseFile(gif, &error) != GIF_OK && ok) {
        *why = QString::fromUtf8(GifErrorString(error));
        ok = false;
    }
    return ok ? bytes : QByteArray();
}

namespace {

// OpenJPEG writes through a stream; this one grows an array, and goes back in it to
// fill in the lengths of the boxes written before.
struct MemoryStream
{
    // Bytes written so far, which can extend past position after a seek back.
    QByteArray data;
    // Where the next write lands; seeks can move it backwards and skips move it forwards.
    qint64 position = 0;

    // Grows data with zeros to cover end and never shrinks it, so rewriting earlier bytes keeps
    // what follows them.
    void reach(qint64 end)
    {
        if (end > data.size())
            data.resize(end, '\0');
    }
};

// Copies at position after growing the array, and reports the full length as written.
OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T length, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    stream->reach(stream->position + qint64(length));
    std::memcpy(stream->data.data() + stream->position, buffer, length);
    stream->position += qint64(length);
    return length;
}

// Moving past the end fills the gap with zeros, so later writes land at the right offset.
OPJ_OFF_T StreamSkip(OPJ_OFF_T length, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    stream->position += length;
    stream->reach(stream->position);
    return length;
}

// Seeking always succeeds; a seek beyond the end grows the array with zeros.
OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    stream->position = position;
    stream->reach(position);
    return OPJ_TRUE;
}

// Keeps only the first OpenJPEG error message, trimmed, as the reason shown to the user.
void KeepMessage(const char* message, void* user)
{
    auto* text = static_cast<QString*>(user);
    if (text->isEmpty())
        *text = QString::fromUtf8(message).trimmed();
}

} // namespace

// Copies each channel into an OpenJPEG image of 8-bit unsigned components (three, or four with
// alpha). It then compresses the image through MemoryStream as a bare codestream or a JP2 file. A
// null image returns nothing, without a reason.
QByteArray EncodeJpeg2000(const QImage& image, bool codestream, int rate, QString* why)
{
    if (image.isNull())
        return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage picture =
        image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height(), channels = alpha ? 4 : 3;

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One quality layer, its size set by tcp_rates below.
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    // Rate 1 keeps every bit (the reversible wavelet); above 1 it is the compression
    // ratio the encoder aims at.
    parameters.tcp_rates[0] = rate > 1 ? float(rate) : 0.f;
    parameters.irreversible = rate > 1 ? 1 : 0;
    // Each resolution level halves the picture; a small one has fewer of them.
    parameters.numresolution =
        std::clamp(int(std::floor(std::log2(double(std::min(w, h))))) + 1, 1, 6);

    std::vector<opj_image_cmptparm_t> components(static_cast<size_t>(channels));
    for (opj_image_cmptparm_t& c : components) {
        std::memset(&c, 0, sizeof c);
        c.dx = c.dy = 1;
        c.w = OPJ_UINT32(w);
        c.h = OPJ_UINT32(h);
        c.prec = 8;
        c.sgnd = 0;
    }
    std::unique_ptr<opj_image_t, void (*)(opj_image_t*)> jp(
        opj_image_create(OPJ_UINT32(channels), components.data(), OPJ_CLRSPC_SRGB),
        opj_image_destroy);
    if (!jp) {
        *why = QStringLiteral("falta memória para codificar a imagem.");
        return {};
    }
    jp->x0 = jp->y0 = 0;
    jp->x1 = OPJ_UINT32(w);
    jp->y1 = OPJ_UINT32(h);
    if (alpha)
        jp->comps[3].alpha = 1;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const size_t row = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            // Each component is a plane of ints, one value per pixel, row after row.
            jp->comps[0].data[row + size_t(x)] = qRed(line[x]);
            jp->comps[1].data[row + size_t(x)] = qGreen(line[x]);
            jp->comps[2].data[row + size_t(x)] = qBlue(line[x]);
            if (alpha)
                jp->comps[3].data[row + size_t(x)] = qAlpha(line[x]);
        }
    }

    std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(
        opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2), opj_destroy_codec);
    QString message;
    opj_set_error_handler(codec.get(), KeepMessage, &message);
    MemoryStream memory;
    std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(
        opj_stream_default_create(OPJ_FALSE), opj_stream_destroy);
    opj_stream_set_write_function(stream.get(), StreamWrite);
    opj_stream_set_skip_function(stream.get(), StreamSkip);
    opj_stream_set_seek_function(stream.get(), StreamSeek);
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    // Each step runs only if the one before it succeeded; the encoder uses as many threads as the
    // platform suggests, at least one.
    const bool ok = opj_setup_encoder(codec.get(), &parameters, jp.get()) &&
                    opj_codec_set_threads(codec.get(), std::max(1, QThread::idealThreadCount())) &&
                    opj_start_compress(codec.get(), jp.get(), stream.get()) &&
                    opj_encode(codec.get(), stream.get()) &&
                    opj_end_compress(codec.get(), stream.get());
    if (!ok) {
        *why = message.isEmpty() ? QStringLiteral("o codificador JPEG 2000 falhou.") : message;
        return {};
    }
    memory.data.resize(std::max(memory.position, qint64(memory.data.size())));
    return memory.data;
}

// Writes a one-page PostScript level 2 file, with the picture scaled to its size at dpi and its
// samples inline in ASCII base-85. Grey pictures use one sample a pixel.
QByteArray EncodeEps(const QImage& image, int dpi, QString* why)
{
    if (image.isNull()) {
        *why = QStringLiteral("não há imagem.");
        return {};
    }
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height();
    // A grey picture needs one sample a pixel instead of three.
    bool grey = true;
    for (int y = 0; grey && y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; grey && x < w; ++x)
            grey = qRed(line[x]) == qGreen(line[x]) && qGreen(line[x]) == qBlue(line[x]);
    }
    // Points per pixel: at 300 dpi each pixel is 0.24 points, so 600 pixels make 144 points, two
    // inches.
    const double inch = 72.0 / std::max(1, dpi);
    const double width = w * inch, height = h * inch;
    QByteArray out;
    // Reserves the header, the samples grown by 5/4 for base-85, and the line breaks.
    out.reserve(1024 + qsizetype(w) * h * (grey ? 1 : 3) * 5 / 4 * 78 / 76);
    out += "%!PS-Adobe-3.0 EPSF-3.0\n";
    out += "%%Creator: Vevez\n";
    // The whole-point box is rounded up to contain the exact one given next, so 144.24 becomes
    // 145.
    out += QStringLiteral("%%BoundingBox: 0 0 %1 %2\n")
               .arg(int(std::ceil(width)))
               .arg(int(std::ceil(height)))
               .toLatin1();
    out += QStringLiteral("%%HiResBoundingBox: 0 0 %1 %2\n")
               .arg(width, 0, 'f', 4)
               .arg(height, 0, 'f', 4)
               .toLatin1();
    out += "%%LanguageLevel: 2\n%%Pages: 1\n%%DocumentData: Clean7Bit\n%%EndComments\n";
    out += "%%Page: 1 1\nsave\n";
    out += grey ? "/DeviceGray setcolorspace\n" : "/DeviceRGB setcolorspace\n";
    // Scales the unit square to the picture's size in points; the image matrix below maps the w by
    // h samples onto that square with the first row at the top.
    out += QStringLiteral("%1 %2 scale\n").arg(width, 0, 'f', 4).arg(height, 0, 'f', 4).toLatin1();
    out += QStringLiteral("<< /ImageType 1 /Width %1 /Height %2 /BitsPerComponent 8\n"
                          "   /Decode [%3] /ImageMatrix [%1 0 0 -%2 0 %2]\n"
                          "   /DataSource currentfile /ASCII85Decode filter >>\nimage\n")
               .arg(w)
               .arg(h)
               .arg(grey ? QStringLiteral("0 1") : QStringLiteral("0 1 0 1 0 1"))
               .toLatin1();
    // The samples in ASCII base-85, four bytes to five characters, in lines of 75; a line
    // never starts with "%", which a reader of the comments could take for one.
    int column = 0;
    // Emits characters while counting the column: after 75 comes a newline, and a '%' at a line's
    // start gets a space before it.
    auto write = [&](const char* text, int length) {
        for (int i = 0; i < length; ++i) {
            if (column == 0 && text[i] == '%')
                out.append(' '), ++column;
            out.append(text[i]);
            if (++column >= 75) {
                out.append('\n');
                column = 0;
            }
        }
    };
    quint8 group[4];
    int filled = 0;
    // Reads the group of up to four bytes as a 32-bit number and writes it as five base-85 digits
    // counted from '!', most significant first. A final partial group is padded with zeros and
    // written with filled + 1 digits, so two bytes give three characters.
    auto flush = [&](bool last) {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | (i < filled ? group[i] : 0u);
        // 'z' stands only for a full group of zeros; a final group of zeros still gets its digits.
        if (!last && value == 0) {
            write("z", 1);
        } else {
            char digits[5];
            for (int i = 4; i >= 0; --i) {
                digits[i] = char('!' + value % 85);
                value /= 85;
            }
            write(digits, last ? filled + 1 : 5);
        }
        filled = 0;
    };
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            const quint8 samples[3] = {quint8(qRed(p)), quint8(qGreen(p)), quint8(qBlue(p))};
            for (int c = 0; c < (grey ? 1 : 3); ++c) {
                group[filled++] = samples[c];
                if (filled == 4)
                    flush(false);
            }
        }
    }
    // One to three samples remain after the last pixel when the sample count is not a multiple of
    // four.
    if (filled)
        flush(true);
    if (column)
        out.append('\n');
    // '~>' ends the base-85 data, and restore undoes the save made before the picture.
    out += "~>\nrestore\nshowpage\n%%Trailer\n%%EOF\n";
    return out;
}

} // namespace vevez::editor
