/*
 * Turns the burn window's choices into list-file lines, reads such lines back as a burn request,
 * and turns the request into the external commands that carry it out. Data flows from BurnChoices
 * through BurnListLines into a file, then through ParseBurnArguments (which expands "@FILE" words
 * with SplitOptionLine) into a BurnRequest, and from there through BurnCommands into an ordered
 * list of xorriso, ffmpeg and cdrskin calls. CheckDataFiles and CheckAudioLayout return the first
 * problem found as a Portuguese sentence, and an empty text when there is none. ListRecorders
 * names the optical drives found in the given sysfs folder.
 */
#include "burnlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace vevez::devices {
namespace {

// Each file is wrapped in double quotes and followed by a space: {"a", "b c"} gives "a" "b c" and
// a trailing blank, which SplitOptionLine turns back into two words.
QString Quoted(const QStringList& files)
{
    QString line;
    for (const QString& file : files)
        line += u'"' + file + QStringLiteral("\" ");
    return line;
}

// The ISO volume id holds 32 bytes; a longer title is cut at a whole character.
QString VolumeId(const QString& title)
{
    QString id = title;
    // The limit is on the UTF-8 length, so a title written only in two-byte accented letters keeps
    // at most 16 of them.
    while (id.toUtf8().size() > 32)
        id.chop(1);
    return id;
}

QString ReadSmall(const QString& file)
{
    QFile in(file);
    // Trimmed so that the newline ending a sysfs value does not split the label; a file that
    // cannot be opened gives an empty text.
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()).trimmed() : QString();
}

} // namespace

QString DiscTitle(const QString& typed, const QDate& today)
{
    // A title of spaces only counts as blank; tabs do not.
    if (QString(typed).remove(u' ').isEmpty())
        return QStringLiteral("Vevez_") + today.toString(QStringLiteral("yyyyMMdd"));
    // Double quotes are removed because the title is written inside a double-quoted --iso value.
    return QString(typed).remove(u'"');
}

QStringList BurnListLines(const BurnChoices& choices, const QDate& today)
{
    // With an empty speed the line is "--speed " alone; the parser then finds an option or nothing
    // after it and clears the speed, leaving the choice to the drive.
    QStringList lines{QStringLiteral("--write"), QStringLiteral("--drivename ") + choices.drive,
                      QStringLiteral("--speed ") + choices.speed};
    if (choices.underrunProtection)
        lines << QStringLiteral("--underrun_prot");
    // Leaving out --real is how a simulation is asked for: the burner then adds its dummy option.
    if (!choices.simulate)
        lines << QStringLiteral("--real");
    if (choices.audio) {
        // With no files, an audio list has no --audio line, so the parser leaves audio off and the
        // request fails later as a data disc without files.
        if (!choices.files.isEmpty())
            lines << QStringLiteral("--audio ") + Quoted(choices.files);
    } else {
        // The quotes keep a title with spaces together as the one value of --iso.
        lines << QStringLiteral("--iso \"") + DiscTitle(choices.title, today) + u'"';
        if (!choices.files.isEmpty())
            lines << Quoted(choices.files);
        if (choices.closeSession)
            lines << QStringLiteral("--close_session");
    }
    if (choices.dvd)
        lines << QStringLiteral("--dvd");
    return lines;
}

QStringList EraseArguments(bool entire, const QString& drive)
{
    // These are separate arguments for the process, not list-file lines, so option and drive are
    // two words.
    QStringList arguments{QStringLiteral("--erase")};
    if (entire)
        arguments << QStringLiteral("--entire");
    arguments << QStringLiteral("--drivename") << drive;
    return arguments;
}

// Quotes switch grouping on and off and are not kept. The flag any lets "" give an empty word:
// --iso "My disc" splits into --iso and My disc, and a""b gives ab. Carriage returns count as
// blanks so list files with CRLF endings read the same.
QStringList SplitOptionLine(const QString& line)
{
    QStringList words;
    QString word;
    bool quoted = false, any = false;
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == u' ' || c == u'\t' || c == u'\r')) {
            if (any)
                words << word;
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words << word;
    return words;
}

bool ParseBurnArguments(const QStringList& arguments, BurnRequest* request, QString* error)
{
    QStringList queue = arguments;
    int listFiles = 0;
    // Takes the next word as the option's value unless there is none or it is itself an option, in
    // which case the value is cleared.
    const auto value = [&](QString* into) {
        if (queue.isEmpty() || queue.first().startsWith(QLatin1String("--")))
            into->clear(); // "--speed " with nothing after it: the drive's own speed
        else
            *into = queue.takeFirst();
    };
    while (!queue.isEmpty()) {
        const QString word = queue.takeFirst();
        // A lone "@" is taken as a file name, not a list file.
        if (word.startsWith(u'@') && word.size() > 1) {
            // The count covers every list file read in the whole run, so a list file that names
            // itself stops at 16 reads instead of looping.
            if (++listFiles > 16) {
                *error = QStringLiteral("Demasiados ficheiros de opções encadeados.");
                return false;
            }
            QFile list(word.mid(1));
            if (!list.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("Não foi possível ler o ficheiro de opções \"%1\".")
                             .arg(word.mid(1));
                return false;
            }
            QStringList words;
            for (const QString& line : QString::fromUtf8(list.readAll()).split(u'\n'))
                words << SplitOptionLine(line);
            // The file's words go before what remains, so they are read in the place where the "@"
            // word stood.
            queue = words + queue;
            continue;
        }
        if (word == u"--write")
            request->write = true;
        else if (word == u"--erase")
            request->erase = true;
        else if (word == u"--entire")
            request->entire = true;
        else if (word == u"--real")
            request->real = true;
        else if (word == u"--underrun_prot")
            request->underrunProtection = true;
        else if (word == u"--close_session")
            request->closeSession = true;
        else if (word == u"--dvd")
            request->dvd = true;
        else if (word == u"--audio")
            request->audio = true;
        else if (word == u"--print")
            request->printOnly = true;
        else if (word == u"--drivename")
            value(&request->drive);
        else if (word == u"--speed")
            value(&request->speed);
        else if (word == u"--image")
            value(&request->image);
        else if (word == u"--iso") {
            // hasIso is set even when no title follows; the volume id is then empty.
            request->hasIso = true;
            value(&request->volumeId);
        } else if (word.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("Opção desconhecida: %1").arg(word);
            // Any other word starting with "--" is refused; every plain word is a file to burn.
            return false;
        } else {
            request->files << word;
        }
    }
    return true;
}

QString CheckDataFiles(const QStringList& files)
{
    if (files.isEmpty())
        return QStringLiteral("Não há ficheiros para gravar.");
    // Files are checked in order and the first problem found is returned.
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.exists())
            return QStringLiteral("O ficheiro \"%1\" não existe.").arg(file);
        if (!info.isReadable())
            return QStringLiteral("O ficheiro \"%1\" não pode ser lido.").arg(file);
        // Joliet keeps at most 103 characters of a name (with long names allowed).
        if (info.fileName().size() > 103)
            return QStringLiteral("O nome \"%1\" é demasiado longo para o disco (no máximo 103 "
                                  "caracteres).")
                .arg(info.fileName());
    }
    return {};
}

QString CheckAudioLayout(const QList<double>& seconds)
{
    if (seconds.isEmpty())
        return QStringLiteral("Não há faixas para gravar.");
    if (seconds.size() > kAudioCdTracks)
        return QStringLiteral("Um CD áudio leva no máximo %1 faixas; foram escolhidas %2.")
            .arg(kAudioCdTracks)
            .arg(seconds.size());
    double total = 0;
    for (int i = 0; i < seconds.size(); ++i) {
        // The track number in the message counts from 1.
        if (seconds.at(i) < 4.0)
            return QStringLiteral("A faixa %1 tem menos de 4 segundos, o mínimo de um CD áudio.")
                .arg(i + 1);
        total += seconds.at(i);
    }
    if (total > kAudioCdSeconds)
        return QStringLiteral("As faixas duram %1 minutos; um CD áudio leva no máximo 80.")
            .arg(int(total / 60 + 0.999));
    return {};
}

bool BurnCommands(const BurnRequest& request, const QString& wavFolder,
                  QList<BurnCommand>* commands, QString* error)
{
    // An image file takes the place of the drive as xorriso's "stdio:" drive; with neither given
    // the request fails.
    const QString drive =
        request.image.isEmpty() ? request.drive : QStringLiteral("stdio:") + request.image;
    if (drive.isEmpty()) {
        *error = QStringLiteral("Não foi indicado o gravador (--drivename).");
        return false;
    }
    // Erasing is checked first, so a request with both --erase and --write only erases; --entire
    // chooses a full blank over a fast one.
    if (request.erase) {
        commands->append({QStringLiteral("xorriso"),
                          {QStringLiteral("-outdev"), drive, QStringLiteral("-blank"),
                           request.entire ? QStringLiteral("all") : QStringLiteral("fast")}});
        return true;
    }
    if (!request.write) {
        *error = QStringLiteral("Nada a fazer: falta --write ou --erase.");
        return false;
    }
    const bool realDrive = request.image.isEmpty();
    if (request.audio) {
        if (!realDrive) {
            *error = QStringLiteral("Um CD áudio só pode ser gravado num gravador.");
            return false;
        }
        if (request.files.isEmpty()) {
            *error = QStringLiteral("Não há faixas para gravar.");
            return false;
        }
        QStringList tracks;
        for (int i = 0; i < request.files.size(); ++i) {
            // Tracks are numbered from 1 with two digits: the third file decodes to faixa03.wav in
            // the WAV folder.
            const QString wav = QDir(wavFolder).filePath(
                QStringLiteral("faixa%1.wav").arg(i + 1, 2, 10, QChar(u'0')));
            // Each file is decoded to 44 100 Hz, two-channel, 16-bit PCM WAV, the layout
            // vevez-burn assumes when it works out track lengths from file sizes; -vn drops
            // picture or video streams and -y overwrites an old track.
            commands->append(
                {QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-i"), request.files.at(i),
                  QStringLiteral("-vn"), QStringLiteral("-ar"), QStringLiteral("44100"),
                  QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                  QStringLiteral("pcm_s16le"), QStringLiteral("-f"), QStringLiteral("wav"), wav}});
            tracks << wav;
        }
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("dev=") + drive};
        if (!request.speed.isEmpty())
            arguments << QStringLiteral("speed=") + request.speed;
        if (!request.real)
            arguments << QStringLiteral("-dummy");
        if (request.underrunProtection)
            arguments << QStringLiteral("driveropts=burnfree");
        arguments << QStringLiteral("-sao") << QStringLiteral("-audio") << QStringLiteral("-pad");
        // Tracks are passed in the order of the files, after the options.
        arguments << tracks;
        commands->append({QStringLiteral("cdrskin"), arguments});
        return true;
    }

    // Data files are checked before any argument is built, so a missing file yields no command at
    // all.
    const QString problem = CheckDataFiles(request.files);
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // ISO level 3 lets a file over 4 GB be stored in parts; Joliet long names keep the
    // names as they are on Windows, Rock Ridge (on by default) everywhere else.
    QStringList arguments{
        QStringLiteral("-abort_on"),   QStringLiteral("FAILURE"),
        QStringLiteral("-compliance"), QStringLiteral("iso_9660_level=3:joliet_long_names"),
        QStringLiteral("-joliet"),     QStringLiteral("on"),
        QStringLiteral("-volid"),      VolumeId(request.volumeId),
        QStringLiteral("-outdev"),     drive};
    // Speed and simulation apply only to a real drive. The suffix "c" or "d" gives xorriso the
    // speed in CD or DVD units, so "8" becomes "8c" or "8d".
    if (realDrive) {
        if (!request.speed.isEmpty())
            arguments << QStringLiteral("-speed")
                      << request.speed + (request.dvd ? QStringLiteral("d") : QStringLiteral("c"));
        if (!request.real)
            arguments << QStringLiteral("-dummy") << QStringLiteral("on");
    }
    arguments << QStringLiteral("-close")
              << (request.closeSession ? QStringLiteral("on") : QStringLiteral("off"));
    // Files go to the disc's root under their own names; a name met again gets a number.
    QHash<QString, int> taken;
    for (const QString& file : request.files) {
        QString name = QFileInfo(file).fileName();
        const QString key = name.toLower();
        if (const int seen = taken.value(key); seen > 0) {
            const int dot = name.lastIndexOf(u'.');
            const QString stem = dot > 0 ? name.left(dot) : name;
            const QString suffix = dot > 0 ? name.mid(dot) : QString();
            name = QStringLiteral("%1 (%2)%3").arg(stem).arg(seen + 1).arg(suffix);
        }
        taken[key] = taken.value(key) + 1;
        arguments << QStringLiteral("-map") << QFileInfo(file).absoluteFilePath()
                  << QStringLiteral("/") + name;
    }
    // Nothing is written to the disc before -commit.
    arguments << QStringLiteral("-commit");
    commands->append({QStringLiteral("xorriso"), arguments});
    return true;
}

QStringList ListRecorders(const QString& sysBlock)
{
    QStringList recorders;
    const QDir dir(sysBlock);
    QStringList names =
        dir.entryList({QStringLiteral("sr*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    // Sorted by the number after "sr", so sr10 follows sr9 instead of sr1.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.mid(2).toInt() < b.mid(2).toInt();
    });
    for (const QString& name : names) {
        const QString device = dir.filePath(name + QStringLiteral("/device"));
        QString label = ReadSmall(device + QStringLiteral("/vendor")) + u' ' +
                        ReadSmall(device + QStringLiteral("/model"));
        label = label.simplified();
        // Used when both vendor and model are empty or unreadable.
        if (label.isEmpty())
            label = QStringLiteral("Gravador de CD/DVD");
        // An entry reads like "/dev/sr0: VENDOR MODEL".
        recorders << QStringLiteral("/dev/%1: %2").arg(name, label);
    }
    return recorders;
}

} // namespace vevez::devices
