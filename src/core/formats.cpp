#include "formats.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <set>

namespace vevez {
namespace {

// Slot texts as the picture library lists its formats: one slot per (format, extension)
// pair, so an extension shared by several formats (".PIC", ".RAW", ".IMG") takes several
// slots. Slots 114, 196 and 227 to 230 stay empty.
// clang-format off
constexpr std::array<const char*, kSupportedExtensionSlots> kSlots{{
    /*   0 */ ".APX", ".AI", ".PSD", ".PIX", ".ALS", ".ALIAS", ".IFF", ".BLK",
    /*   8 */ ".FLI", ".FLC", ".PIC", ".CAL", ".CALS", ".GP4", ".MIL", ".CR2",
    /*  16 */ ".CRW", ".CAM", ".CMP", ".CLO", ".CLOE", ".GIF", ".GIFF", ".LBM",
    /*  24 */ ".ILBM", ".IFF", ".DCM", ".ACR", ".DIC", ".DICOM", ".DC3", ".TDIM",
    /*  32 */ ".DDS", ".DIS", ".DNG", ".DPX", ".EI", ".EIDI", ".PS", ".EPS",
    /*  40 */ ".EPI", ".EPT", ".EPS", ".TDI", ".FX3", ".RAF", ".XCF", ".GBR",
    /*  48 */ ".ICO", ".PAT", ".HDR", ".HDRI", ".ICL", ".MIF", ".MIFF", ".G3N",
    /*  56 */ ".ITG", ".CIT", ".RLE", ".JIF", ".JPG", ".JPEG", ".JFIF", ".J",
    /*  64 */ ".JPE", ".CIN", ".KDC", ".K25", ".PCD", ".DCR", ".KQP", ".LFF",
    /*  72 */ ".ICNS", ".PICT", ".PICT2", ".PCT", ".PIC", ".PDX", ".MRW", ".MTV",
    /*  80 */ ".MNG", ".NEF", ".MOS", ".ORF", ".OIL", ".BMP", ".BGA", ".JBF",
    /*  88 */ ".PSPBRUS", ".JBR", ".PFR", ".PSPFRAM", ".PSP", ".PSPIMAG", ".PSPMASK", ".MSK",
    /*  96 */ ".TUB", ".PSPTUBE", ".TEX", ".PDB", ".SRF", ".PXS", ".PXA", ".PEF",
    /* 104 */ ".PRC", ".PXR", ".PIC", ".PPICIO", ".PIXAR", ".PIX", ".PXB", ".PBM",
    /* 112 */ ".RPBM", ".PPMA", "", ".PGM", ".RPGM", ".PNM", ".RPNM", ".PPM",
    /* 120 */ ".RPPM", ".PNG", ".PS1", ".PS2", ".PS3", ".PRN", ".PS", ".MBM",
    /* 128 */ ".QRT", ".VPB", ".QTIF", ".QTI", ".RAW", ".GRY", ".GREY", ".RAW",
    /* 136 */ ".RSB", ".J6I", ".SCT", ".CT", ".CH", ".SFW", ".PWP", ".SJ1",
    /* 144 */ ".X3F", ".RGB", ".RGBA", ".RAW", ".BW", ".IRIS", ".SGI", ".INT",
    /* 152 */ ".INTA", ".SI", ".PIC", ".PMP", ".TIM", ".TM2", ".ICON", ".CURSOR",
    /* 160 */ ".PR", ".RAS", ".RAST", ".SUN", ".SR", ".SCR", ".RS", ".VFF",
    /* 168 */ ".SUNIFF", ".TAAC", ".SYN", ".SYNU", ".TIF", ".TIFF", ".TGA", ".TARGA",
    /* 176 */ ".BPX", ".IVB", ".URT", ".RLE", ".VST", ".IMG", ".WRL", ".RLA",
    /* 184 */ ".RLB", ".RPF", ".IMG", ".WMF", ".ANI", ".VGA", ".IMG", ".SCR",
    /* 192 */ ".RL4", ".RL8", ".BMP", ".CLP", "", ".EMZ", ".WMZ", ".CUR",
    /* 200 */ ".ICO", ".DIB", ".BMP", ".EMF", ".FXS", ".FXO", ".WFX", ".FXR",
    /* 208 */ ".FXD", ".FXM", ".WBMP", ".WBM", ".WAP", ".XWD", ".X11", ".XBM",
    /* 216 */ ".BM", ".XPM", ".PM", ".P7", ".YUV", ".QTL", ".UYVY", ".RAW",
    /* 224 */ ".DCX", ".PCX", ".PCC", "", "", "", "",
}};
// clang-format on

// The extension as the table test sees it: from the last "." of the file name on,
// upper-cased. A bare trailing "." counts as no extension, since "." alone would occur
// in every slot and take names like "notes." for pictures.
QString UpperExtension(const QString& fileName)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || dot < slash || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot).toUpper();
}

bool ContainsAny(const QString& upperName, std::initializer_list<const char*> parts)
{
    return std::any_of(parts.begin(), parts.end(),
                       [&](const char* part) { return upperName.contains(QLatin1String(part)); });
}

} // namespace

const std::array<QString, kSupportedExtensionSlots>& SupportedExtensionTable()
{
    static const std::array<QString, kSupportedExtensionSlots> table = [] {
        std::array<QString, kSupportedExtensionSlots> texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = QString::fromLatin1(kSlots[i]);
        return texts;
    }();
    return table;
}

bool IsSupportedImage(const QString& fileName)
{
    const QString extension = UpperExtension(fileName);
    if (extension.isEmpty())
        return false;
    const auto& table = SupportedExtensionTable();
    // The slots are upper case already (the table test checks it), so no conversion per
    // slot: this runs for every entry of every folder listed.
    return std::any_of(table.begin(), table.end(),
                       [&](const QString& slot) { return slot.contains(extension); });
}

bool IsPhotoByFixedList(const QString& fileName)
{
    const QString upper = fileName.toUpper();
    return ContainsAny(upper, {".JPG", ".JP2", ".J2K", ".JPC", ".TIF", ".PNG", ".BMP", ".PCX",
                               ".GIF", ".DIB", ".RLE", ".TGA", ".PBM", ".PGM", ".PPM", ".WMF",
                               ".EMF", ".CUR", ".ORF", ".CRW", ".CR2", ".NEF"}) ||
           IsSupportedImage(fileName);
}

bool IsJpegOrTiff(const QString& fileName)
{
    const QString upper = fileName.toUpper();
    return ContainsAny(upper, {".JPG", ".TIF"});
}

bool IsCanonRaw(const QString& fileName)
{
    return UpperExtension(fileName).startsWith(QLatin1String(".CR"));
}

bool IsMusicFile(const QString& fileName)
{
    return ContainsAny(fileName.toUpper(), {".MP3", ".WAV"});
}

bool IsCameraRaw(const QString& fileName)
{
    static const std::set<QString> raw{
        QStringLiteral(".CRW"), QStringLiteral(".CR2"), QStringLiteral(".NEF"),
        QStringLiteral(".RAW"), QStringLiteral(".PEF"), QStringLiteral(".RAF"),
        QStringLiteral(".X3F"), QStringLiteral(".BAY"), QStringLiteral(".ORF"),
        QStringLiteral(".SRF"), QStringLiteral(".MRW"), QStringLiteral(".DCR"),
        QStringLiteral(".SR2")};
    return raw.count(UpperExtension(fileName)) > 0;
}

bool IsListedEntry(const QString& fileName)
{
    // Qt loads its image plug-ins once; the list does not change while the program runs.
    static const std::set<QString> known = [] {
        std::set<QString> suffixes;
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (const QByteArray& format : formats)
            suffixes.insert(u'.' + QString::fromLatin1(format).toUpper());
        return suffixes;
    }();
    return known.count(UpperExtension(fileName)) > 0 || IsSupportedImage(fileName) ||
           fileName.toUpper().contains(QLatin1String(".MP3"));
}

QString CompanionThmPath(const QString& photoPath)
{
    const QFileInfo info(photoPath);
    const QString name = info.fileName();
    const qsizetype dot = name.indexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(dot);
    if (stem.isEmpty())
        return {};
    const QDir folder = info.dir();
    for (const char* extension : {".THM", ".thm"}) {
        const QString candidate = folder.filePath(stem + QLatin1String(extension));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // Any other mix of letter case: the name filters of QDir ignore case, but read
    // "*", "?" and "[" as wildcards, so those are matched literally through a set.
    QString pattern;
    for (const QChar c : stem) {
        if (c == u'*' || c == u'?' || c == u'[')
            pattern += u'[' + QString(c) + u']';
        else
            pattern += c;
    }
    const QStringList found = folder.entryList({pattern + QLatin1String(".thm")}, QDir::Files);
    for (const QString& entry : found) {
        if (entry.compare(stem + QLatin1String(".THM"), Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return {};
}

} // namespace vevez
