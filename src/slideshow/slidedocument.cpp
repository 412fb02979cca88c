/*
 * Reads and writes slideshow documents stored as INI text. The title sits under Geral, the photo
 * count under TotalFotos, one key per position in Fotos and the four effect sections, and the
 * music file under Musica. ReadSlideDocument rebuilds a SlideDocument, repairs out-of-range values
 * with defaults and collects each distinct warning once. WriteSlideDocument validates the title
 * with SlideTitleProblem, builds the path with SlideDocumentPath and writes only positions whose
 * photo file exists.
 */
#include "slidedocument.h"

#include "core/homefolder.h"
#include "core/settings.h"
#include "effects.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vevez::slideshow {
namespace {

// These section and key names are shared by reading and writing, so both must use the same
// spellings.
const QString kGeral = QStringLiteral("Geral");
const QString kTitulo = QStringLiteral("Titulo");
const QString kTotalFotos = QStringLiteral("TotalFotos");
const QString kCount = QStringLiteral("Count");
const QString kFotos = QStringLiteral("Fotos");
const QString kEfxtype = QStringLiteral("Efxtype");
const QString kEfxspeed = QStringLiteral("Efxspeed");
const QString kEfxlum = QStringLiteral("Efxlum");
const QString kEfxFit = QStringLiteral("EfxFit");
const QString kMusica = QStringLiteral("Musica");
const QString kFicheiro = QStringLiteral("Ficheiro");

// The highest position number that any per-photo section names, or -1.
int highestPosition(const IniDocument& ini)
{
    int highest = -1;
    for (const QString& section : {kFotos, kEfxtype, kEfxspeed, kEfxlum, kEfxFit}) {
        for (const QString& key : ini.keys(section)) {
            bool ok = false;
            const int position = key.trimmed().toInt(&ok);
            // Keys that are not numbers, are negative, or are at or above kMaxPositions are
            // skipped; if none remain, the result stays -1.
            if (ok && position >= 0 && position < kMaxPositions)
                highest = std::max(highest, position);
        }
    }
    return highest;
}

} // namespace

bool ReadSlideDocument(const QString& file, SlideDocument* document, QString* error,
                       QStringList* notes)
{
    *document = {};
    // The document is already emptied, so a failed load returns false with an empty document and,
    // when error is given, the reason.
    IniDocument ini;
    QString why;
    if (!ini.load(file, &why)) {
        if (error)
            *error = QStringLiteral("Não foi possível ler o SlideShow \"%1\": %2").arg(file, why);
        return false;
    }
    // Adds each warning text once, however many positions trigger it; notes may be null.
    const auto note = [notes](const QString& text) {
        if (notes && !notes->contains(text))
            notes->append(text);
    };
    document->title = ini.value(kGeral, kTitulo);
    document->music = ini.value(kMusica, kFicheiro);
    int count = ini.intValue(kTotalFotos, kCount, 0);
    // A count beyond kMaxPositions is not trusted. With Count 1000000 and keys 0 ... 4 present,
    // only 5 positions are read.
    if (count > kMaxPositions) {
        const int present = highestPosition(ini) + 1;
        note(QStringLiteral("O SlideShow indica %1 fotos; só foram lidas as %2 posições que "
                            "têm dados.")
                 .arg(count)
                 .arg(present));
        count = present;
    }
    // A negative Count, or no usable keys (a highest position of -1 gives 0), reads no photos.
    count = std::max(0, count);
    const SlideEffect defaults = DefaultReadEffect();
    document->photos.reserve(count);
    document->effects.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString key = QString::number(i);
        SlideEffect effect;
        effect.Efxtype = ini.intValue(kEfxtype, key, defaults.Efxtype);
        // Numbers outside -1 ... kEffectCount, such as 200 or -2, are replaced by the read
        // default.
        if (!IsStoredEffectNumber(effect.Efxtype)) {
            note(QStringLiteral("O SlideShow tem números de efeito desconhecidos; foi usado o "
                                "efeito \"%1\".")
                     .arg(EffectName(1)));
            effect.Efxtype = defaults.Efxtype;
        }
        const int speed = ini.intValue(kEfxspeed, key, defaults.Efxspeed);
        // Durations are clamped to 1 ... 60 seconds: 0 becomes 1 and 90 becomes 60, each with a
        // note.
        effect.Efxspeed = std::clamp(speed, 1, 60);
        if (speed != effect.Efxspeed)
            note(QStringLiteral("O SlideShow tem durações de efeito fora de 1 a 60 segundos; "
                                "foram acertadas."));
        // Only a stored 1 turns luminosity on; any other number reads as 0.
        effect.Efxlum = ini.intValue(kEfxlum, key, defaults.Efxlum) == 1 ? 1 : 0;
        // Fit is true for "Sim" in any letter case; writing stores "Sim" or "Não".
        effect.EfxFit = ini.value(kEfxFit, key).toUpper() == QStringLiteral("SIM");
        document->photos.append(ini.value(kFotos, key));
        document->effects.append(effect);
    }
    return true;
}

QString SlideshowsFolder(const QString& homeFolder)
{
    return QDir(homeFolder).filePath(QString::fromLatin1(kSlideshowsFolderName));
}

QString SlideTitleProblem(const QString& title)
{
    const QString start = QStringLiteral("O título \"%1\" não pode ser usado como nome do "
                                         "ficheiro do SlideShow: ")
                              .arg(title);
    // The empty-title message stands alone; every later check prefixes the title.
    if (title.trimmed().isEmpty())
        return QStringLiteral("Escreva um título para o SlideShow.");
    if (title.contains(u'/') || title.contains(u'\\'))
        return start + QStringLiteral("não pode ter os caracteres \"/\" nem \"\\\".");
    for (const QChar c : title) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return start + QStringLiteral("tem caracteres de controlo.");
    }
    if (title.startsWith(u'.'))
        return start + QStringLiteral("não pode começar por \".\".");
    // File names hold at most 255 bytes; ".sls" takes four of them.
    if ((title + QStringLiteral(".sls")).toUtf8().size() > 255)
        return start + QStringLiteral("é demasiado comprido.");
    // An empty result means the title is usable. For the length check, 251 ASCII characters plus
    // ".sls" make 255 bytes and pass, while 252 fail; accented letters take two UTF-8 bytes each.
    return {};
}

QString SlideDocumentPath(const QString& folder, const QString& title)
{
    return QDir(folder).filePath(title + QStringLiteral(".sls"));
}

bool IsSlideMusic(const QString& path)
{
    // A case-sensitive substring test anywhere in the path, plus an existing file. "/m/song.mp3"
    // passes if the file exists, but "/m/SONG.MP3" does not.
    return !path.isEmpty() &&
           (path.contains(QLatin1String("mp3")) || path.contains(QLatin1String("wav"))) &&
           QFileInfo(path).isFile();
}

bool WriteSlideDocument(const QString& folder, const SlideDocument& document, QString* path,
                        QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Nothing is created or written until the title passes.
    if (const QString problem = SlideTitleProblem(document.title); !problem.isEmpty())
        return fail(problem);
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Não foi possivel criar a pasta \"%1\"").arg(folder));
    const QString file = SlideDocumentPath(folder, document.title);
    // The title was checked above; the document must still land in the folder itself.
    if (QDir::cleanPath(QFileInfo(file).absolutePath()) != QDir(folder).absolutePath())
        return fail(SlideTitleProblem(QStringLiteral("/")));

    IniDocument ini;
    ini.append(kGeral, kTitulo, document.title);
    // Count is the full photo list size even though missing files are left out below, so on
    // reading, those positions' effect values fall back to the read defaults.
    ini.append(kTotalFotos, kCount, QString::number(document.photos.size()));
    QList<int> present;
    for (int i = 0; i < document.photos.size(); ++i) {
        // Only positions whose photo is an existing file are written, each keeping its original
        // index as key.
        if (QFileInfo(document.photos[i]).isFile())
            present.append(i);
    }
    const auto section = [&](const QString& name, auto valueOf) {
        for (int i : present)
            ini.append(name, QString::number(i), valueOf(i));
    };
    const auto effect = [&](int i) {
        // A shorter effects list is padded with NewSlideEffect for the remaining photos.
        return i < document.effects.size() ? document.effects[i] : NewSlideEffect();
    };
    // Each section is written whole in turn, with keys in position order.
    section(kFotos, [&](int i) { return document.photos[i]; });
    section(kEfxtype, [&](int i) { return QString::number(effect(i).Efxtype); });
    section(kEfxspeed, [&](int i) { return QString::number(effect(i).Efxspeed); });
    section(kEfxlum, [&](int i) { return QString::number(effect(i).Efxlum); });
    section(kEfxFit, [&](int i) {
        return effect(i).EfxFit ? QStringLiteral("Sim") : QStringLiteral("Não");
    });
    // Music that fails IsSlideMusic is stored as an empty value, so the key is still present.
    ini.append(kMusica, kFicheiro, IsSlideMusic(document.music) ? document.music : QString());

    QString why;
    if (!ini.save(file, &why))
        return fail(
            QStringLiteral("Não foi possível gravar o SlideShow \"%1\": %2").arg(file, why));
    // path is set only after a successful save.
    if (path)
        *path = file;
    return true;
}

} // namespace vevez::slideshow
