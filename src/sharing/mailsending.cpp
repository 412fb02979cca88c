/*
 * Prepares photos and sends files by SMTP, one attachment per message. ReducedCopy writes a scaled
 * copy into a folder, optionally captioned and with a set resolution, and for JPEG CopyExif
 * carries over the source's EXIF block. SendFiles first swaps each file for its reduced copy when
 * reduction applies. It then packs each file into zip volumes or sends it as is, writing each
 * volume as a MIME message into the temporary folder and handing it to one SmtpSession. A single
 * SendProgress value is updated and passed to the handler as work moves. Cancel is checked between
 * files and, during a transfer, only once the server stalls, while abort ends a transfer at once.
 */
#include "sharing/mailsending.h"

#include "core/durablefile.h"
#include "core/formats.h"
#include "platform/jpegsegments.h"
#include "platform/mimemessage.h"
#include "platform/zippackage.h"
#include "sharing/sharenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <chrono>
#include <cmath>

namespace vevez {

namespace {

// How long "Cancelar" waits on a server that takes no byte and gives no answer.
constexpr auto kCancelStall = std::chrono::seconds(3);

// The source's EXIF block put into the reduced copy, so the date and camera travel too.
void CopyExif(const QString& source, const QString& copy)
{
    // The copy is opened read-only just to parse it; it is rewritten whole by WriteFileDurably
    // after the EXIF segment is added.
    QFile in(source);
    QFile out(copy);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadOnly))
        return;
    platform::JpegLayout from;
    platform::JpegLayout to;
    QString why;
    if (!platform::ParseJpeg(in.readAll(), &from, &why) ||
        !platform::ParseJpeg(out.readAll(), &to, &why))
        return;
    out.close();
    // Only the first matching segment is inserted. Without one, or when parsing or serialising
    // fails, the copy stays as ReducedCopy wrote it.
    for (const platform::JpegSegment& s : std::as_const(from.segments)) {
        if (s.marker == 0xE1 && s.payload.startsWith(QByteArray(platform::kExifHeader, 6))) {
            qsizetype at = 0;
            while (at < to.segments.size() && to.segments[at].marker == 0xE0)
                ++at; // after JFIF, as readers expect
            to.segments.insert(at, s);
            QByteArray bytes;
            if (platform::SerialiseJpeg(to, &bytes, &why))
                WriteFileDurably(copy, bytes, &why);
            return;
        }
    }
}

} // namespace

QColor CopyrightColor(int index)
{
    static const QRgb kColours[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                    0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                    0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // Indices 0 to 15 pick one of the sixteen entries; anything else gives black.
    return index >= 0 && index < 16 ? QColor(kColours[index]) : QColor(Qt::black);
}

QString DefaultMailBody(const QString& version)
{
    return QStringLiteral("Enviado por \"Vevez\", Versão ") + version;
}

qint64 VolumeKilobytes(double megabytes)
{
    // Example: 1.5 MB gives llround(1536) = 1536 KB; zero or negative sizes give 0.
    return megabytes > 0 ? qint64(std::llround(megabytes * 1024)) : 0;
}

QString ReducedCopy(const QString& photo, const QString& folder, const ReduceSettings& settings)
{
    if (!IsSupportedImage(photo))
        return {};
    const QString target = QDir(folder).filePath(QFileInfo(photo).fileName());
    const QByteArray format = QFileInfo(photo).suffix().toLower().toLatin1();
    // The writer knows the format as "jpeg", so a "jpg" suffix is looked up under that name.
    if (!QImageWriter::supportedImageFormats().contains(format == "jpg" ? QByteArray("jpeg")
                                                                        : format))
        return {}; // RAW and other formats no copy can be written in
    QImageReader reader(photo);
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    QSize wanted = size;
    // Width is checked first, and height only when the width fits or has no limit. Products go
    // through qint64 so large sizes cannot overflow int, and qMax keeps a side at least 1.
    // Example: 4000x3000 with maxWidth 1600 gives 1600x1200.
    if (size.width() > settings.maxWidth && settings.maxWidth > 0)
        wanted = QSize(settings.maxWidth,
                       qMax(1, int(qint64(size.height()) * settings.maxWidth / size.width())));
    else if (size.height() > settings.maxHeight && settings.maxHeight > 0)
        wanted = QSize(qMax(1, int(qint64(size.width()) * settings.maxHeight / size.height())),
                       settings.maxHeight);
    // The decoder scales as it decodes: a 24 MP JPEG never exists at full size here.
    if (wanted != size)
        reader.setScaledSize(wanted);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (settings.copyright) {
        // Converted to RGB32 first so the painter can draw on whatever format was decoded.
        image = image.convertToFormat(QImage::Format_RGB32);
        QPainter painter(&image);
        QFont font(QStringLiteral("Times New Roman"));
        font.setPixelSize(24);
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.setPen(settings.copyrightColor);
        // The text sits in a box 20 px from the left edge, covering the bottom 30 px.
        painter.drawText(QRect(20, image.height() - 30, qMax(1, image.width() - 20), 30),
                         Qt::AlignLeft | Qt::AlignTop, settings.copyrightText);
    }
    // An inch is 0.0254 m: 300 dpi gives lround(11811.02) = 11811 dots per metre; a dpi below 1
    // counts as 1.
    const int dotsPerMeter = int(std::lround(qMax(1, settings.dpi) / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QDir().mkpath(folder);
    QImageWriter writer(target, format == "jpg" ? QByteArray("jpeg") : format);
    writer.setQuality(settings.jpegQuality);
    // A failed write removes whatever was left at target and yields an empty path, as every other
    // failure here does.
    if (!writer.write(image)) {
        QFile::remove(target);
        return {};
    }
    // EXIF is copied only after the image is written, since CopyExif parses the written file.
    if (format == "jpg" || format == "jpeg")
        CopyExif(photo, target);
    return target;
}

SendOutcome SendFiles(const QStringList& files, const MailSendRequest& request,
                      const SendSettings& settings, const SendProgressHandler& progress,
                      const std::atomic_bool* cancel, const std::atomic_bool* abort)
{
    SendOutcome outcome;
    SendProgress shown;
    shown.recipient = request.recipient;
    // A cc without '@' is ignored, here and in the message header.
    QStringList recipients{request.recipient.trimmed()};
    if (request.cc.contains(u'@'))
        recipients.append(request.cc.trimmed());
    const bool reduce = settings.reduce.enabled && !request.withoutReduction;
    const QString reducedFolder = QDir(settings.tempFolder).filePath(QStringLiteral(".reduced"));

    struct Item
    {
        QString original;
        QString path;
        bool ours = false; // a reduced copy: removed after sending
    };
    QList<Item> items;
    for (const QString& f : files) {
        Item item{f, f, false};
        if (reduce) {
            const QString copy = ReducedCopy(f, reducedFolder, settings.reduce);
            if (copy.isEmpty())
                continue; // no copy in its format: skipped, as the user asked for reduced photos
            item.path = copy;
            item.ours = true;
        }
        // totalToSend counts the bytes of what will be sent, so reduced copies count at their
        // reduced size.
        shown.totalToSend += QFileInfo(item.path).size();
        items.append(item);
    }
    if (progress)
        progress(shown);

    SmtpSession smtp(settings.smtp);
    // Example: 1.5 MB gives 1536 KB, so 1572864 bytes per volume; 0 when the request's size is
    // zero or negative.
    const qint64 volumeBytes = VolumeKilobytes(request.volumeMegabytes) * 1024;
    const QString body =
        request.body.trimmed().isEmpty() ? DefaultMailBody(settings.version) : request.body;
    const QString messageFile = QDir(settings.tempFolder).filePath(QStringLiteral(".outgoing.eml"));
    // Each packed file takes the next sequence number, so the packages of one run get distinct
    // names, numbered from 1.
    int sequence = 1;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const Item& item = items[index];
        // Cancel seen between files: this file and every one after it are listed in notSent.
        if (cancel && *cancel) {
            outcome.cancelled = true;
            for (qsizetype rest = index; rest < items.size(); ++rest)
                outcome.notSent.append(items[rest].original);
            break;
        }
        const qint64 size = QFileInfo(item.path).size();
        // An empty or missing file is skipped and not listed in notSent.
        if (size <= 0)
            continue;
        QStringList parts;
        const bool zipped = !request.withoutZip;
        if (zipped) {
            const QString zip =
                QDir(settings.tempFolder).filePath(PackageName(settings.fromAddress, sequence++));
            QString why;
            // The packing's progress is reported as it changes, not for every block.
            const bool packed =
                WriteZipPackage(item.path, zip, volumeBytes, &parts, &why, [&](int percent) {
                    if (percent == shown.packPercent || !progress)
                        return;
                    shown.packPercent = percent;
                    progress(shown);
                });
            // packPercent returns to -1 once packing ends, whether or not it succeeded.
            shown.packPercent = -1;
            // A packing failure stops the run, with this file alone added to notSent.
            if (!packed) {
                outcome.ok = false;
                outcome.error = why;
                outcome.notSent.append(item.original);
                break;
            }
        } else {
            parts.append(item.path);
        }
        bool sent = true;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString& part = parts[i];
            // After a failed part, later parts are only deleted, and only when they are zip
            // volumes or a reduced copy.
            if (!sent) {
                if (zipped || item.ours)
                    QFile::remove(part); // after a part that failed, the rest are only removed
                continue;
            }
            shown.fileText = QStringLiteral("%1 (%2/%3)")
                                 .arg(QFileInfo(item.original).fileName())
                                 .arg(i + 1)
                                 .arg(parts.size());
            // partSize is the part's file size times 1.08: a 1,000,000-byte part shows as
            // 1,080,000, and progress is scaled to it.
            shown.partSize = std::llround(QFileInfo(part).size() * 1.08);
            shown.partDone = 0;
            if (progress)
                progress(shown);
            OutgoingMail mail;
            mail.fromName = settings.fromName;
            mail.fromAddress = settings.fromAddress;
            mail.to = request.recipient.trimmed();
            mail.cc = request.cc.contains(u'@') ? request.cc.trimmed() : QString();
            mail.subject = request.subject;
            mail.body = body;
            mail.attachmentFile = part;
            mail.mailer = QStringLiteral("Vevez ") + settings.version;
            QString why;
            // "Cancelar" lets the file under way go on while the server takes it, but does
            // not wait on a server that has stopped taking bytes or answering.
            qint64 lastDone = -1;
            // lastMove is when done last changed; the stall test measures from it.
            auto lastMove = std::chrono::steady_clock::now();
            bool given = false;
            sent = WriteMimeMessage(mail, messageFile, &why) &&
                   smtp.send(settings.fromAddress, recipients, messageFile, &why,
                             [&](qint64 done, qint64 total) {
                                 const auto now = std::chrono::steady_clock::now();
                                 if (done != lastDone) {
                                     lastDone = done;
                                     lastMove = now;
                                 }
                                 // done/total is scaled onto partSize: half of the transfer shows
                                 // as half of partSize.
                                 shown.partDone = total > 0 ? shown.partSize * done / total : 0;
                                 if (progress)
                                     progress(shown);
                                 // given is true only when cancel is set and no byte has moved for
                                 // kCancelStall (3 s). Returning false, on that or on abort, stops
                                 // the send.
                                 given = cancel && *cancel && now - lastMove >= kCancelStall;
                                 return !(abort && *abort) && !given;
                             });
            // The message file is removed whether or not the send succeeded.
            QFile::remove(messageFile);
            if (zipped || item.ours)
                QFile::remove(part); // never the user's own file
            if (!sent) {
                outcome.ok = false;
                // Only a stall marks the outcome cancelled; any other failure keeps the reason
                // given by WriteMimeMessage or smtp.send.
                outcome.cancelled = given;
                outcome.error =
                    given ? QStringLiteral("O envio de \"%1\" foi interrompido: o servidor de "
                                           "correio não respondia. O ficheiro pode não ter "
                                           "chegado.")
                                .arg(shown.fileText)
                          : why;
                // The loop goes on only so that the remaining parts are removed.
                continue;
            }
            ++outcome.messages;
            // totalSent grows by the estimated partSize, not the part's actual bytes.
            shown.totalSent += shown.partSize;
            if (progress)
                progress(shown);
        }
        // The reduced copy is removed once all its parts are handled.
        if (item.ours)
            QFile::remove(item.path);
        // A failed part stops the run: this file and all later ones go to notSent.
        if (!sent) {
            for (qsizetype rest = index; rest < items.size(); ++rest)
                outcome.notSent.append(items[rest].original);
            break;
        }
    }
    // Removes the reduced copies of files never reached, after a cancel or a packing failure.
    for (const Item& item : std::as_const(items)) {
        if (item.ours)
            QFile::remove(item.path);
    }
    return outcome;
}

} // namespace vevez
