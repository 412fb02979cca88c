// Sharing by e-mail over real servers on loopback (aiosmtpd and dovecot, as the tests run
// them), each measured against a peer in the same run:
//  - packing and sending the photos (one package and one message each) against packing
//    alone plus the server's own receive time, measured by curl --mail-rcpt sending the
//    same messages;
//  - reading and filing them over POP3 (download, MIME parse, unpack, file) against curl
//    downloading the same messages plus 7z x of the same packages.
//
//     bench_sharing_mail [photos=20]

#include "catalogue/catalogue.h"
#include "platform/mimemessage.h"
#include "platform/zippackage.h"
#include "sharing/mailreading.h"
#include "sharing/mailsending.h"
#include "sharing/sharenames.h"

#include "sharing/mailservers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace vevez;

namespace {

// A camera-sized JPEG (about 3 to 4 MB) whose grain keeps it from packing small.
void MakePhoto(const QString& file, int seed)
{
    QImage image(3000, 2000, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Noise runs from 0 to 31, on gradients twice as steep as the 24 MP generator's.
            const int n = int(random.bounded(32));
            line[x] = qRgb((x / 12 + n + seed * 40) & 0xff, (y / 8 + n) & 0xff,
                           ((x + y) / 20 + n) & 0xff);
        }
    }
    image.save(file, "JPEG", 92);
}

double Seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Also requires a normal exit, so a crashed program counts as a failure even if its exit code
// reads 0.
bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int photos = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    MailServers servers;
    // start() returns an empty string on success, and otherwise the reason, which is printed
    // before exiting with 1.
    const std::string why = servers.start();
    if (!why.empty()) {
        std::printf("mail servers: %s\n", why.c_str());
        return 1;
    }
    QTemporaryDir dir;
    for (const char* sub : {"in", "a/tmpdir", "b/tmpdir", "peer", "peerout", "mail"})
        QDir().mkpath(dir.filePath(QLatin1String(sub)));
    QStringList files;
    qint64 bytes = 0;
    for (int i = 0; i < photos; ++i) {
        // Names are zero-padded to two digits: foto00.jpg, foto01.jpg and so on.
        files.append(dir.filePath(QStringLiteral("in/foto%1.jpg").arg(i, 2, 10, QChar(u'0'))));
        MakePhoto(files.last(), i);
        bytes += QFileInfo(files.last()).size();
    }
    // Both servers share the loopback host, user and password, and differ only in port.
    const MailServer smtp{QStringLiteral("127.0.0.1"), servers.smtpPort, servers.user,
                          servers.password, 60};
    const MailServer pop3{QStringLiteral("127.0.0.1"), servers.pop3Port, servers.user,
                          servers.password, 60};

    // Ours: packing and sending, one message per photo.
    SendSettings settings;
    settings.smtp = smtp;
    settings.fromAddress = QStringLiteral("ana@example.com");
    settings.fromName = QStringLiteral("Ana");
    settings.tempFolder = dir.filePath(QStringLiteral("a/tmpdir"));
    settings.version = QStringLiteral("1.0.0.0");
    MailSendRequest request;
    request.recipient = servers.user;
    request.subject = QStringLiteral("Fotos");
    QElapsedTimer t;
    t.start();
    // SendFiles packs and sends one message per photo, and both steps fall inside this timing.
    const SendOutcome sent = SendFiles(files, request, settings);
    const double ours = Seconds(t);
    // Besides sent.ok, the server must hold exactly one waiting message per photo.
    if (!sent.ok || servers.waiting() != photos) {
        std::printf("sending failed: %s\n", qPrintable(sent.error));
        return 1;
    }

    // The peer: packing alone, then curl sending the same messages.
    QStringList packages;
    t.restart();
    for (int i = 0; i < photos; ++i) {
        QStringList parts;
        QString error;
        const QString zip =
            dir.filePath(QStringLiteral("peer/") + PackageName(settings.fromAddress, i + 1));
        if (!WriteZipPackage(files[i], zip, 0, &parts, &error)) {
            std::printf("packing failed: %s\n", qPrintable(error));
            return 1;
        }
        packages.append(zip);
    }
    const double packing = Seconds(t);
    QStringList messages;
    t.restart();
    // Writing the MIME messages is timed apart as mime and is printed alone, outside the ratio.
    for (int i = 0; i < photos; ++i) {
        OutgoingMail mail;
        mail.fromAddress = settings.fromAddress;
        mail.to = servers.user;
        mail.subject = request.subject;
        mail.body = QStringLiteral("Fotos");
        mail.attachmentFile = packages[i];
        messages.append(dir.filePath(QStringLiteral("mail/%1.eml").arg(i)));
        QString error;
        if (!WriteMimeMessage(mail, messages.last(), &error)) {
            std::printf("message failed: %s\n", qPrintable(error));
            return 1;
        }
    }
    const double mime = Seconds(t);
    // Our SMTP client alone on the same messages, to tell the transfer from the packing.
    t.restart();
    {
        // One SmtpSession sends the same messages, timed alone as ourSmtp. These sends and curl's
        // below each add `photos` more messages to the mailbox.
        SmtpSession session(smtp);
        for (const QString& message : std::as_const(messages)) {
            QString error;
            if (!session.send(settings.fromAddress, {servers.user}, message, &error)) {
                std::printf("sending failed: %s\n", qPrintable(error));
                return 1;
            }
        }
    }
    const double ourSmtp = Seconds(t);
    t.restart();
    bool curlOk = true;
    // Run() is evaluated before && curlOk, so every message is still sent after a failure, and
    // curlOk stays false once any send failed.
    for (const QString& message : std::as_const(messages))
        curlOk =
            Run(QStringLiteral("curl"),
                {QStringLiteral("-s"), QStringLiteral("smtp://127.0.0.1:%1").arg(servers.smtpPort),
                 QStringLiteral("--mail-from"), settings.fromAddress, QStringLiteral("--mail-rcpt"),
                 servers.user, QStringLiteral("-u"), servers.user + u':' + servers.password,
                 QStringLiteral("-T"), message}) &&
            curlOk;
    const double curlSend = Seconds(t);
    // The peer's total is packing plus curlSend. Ours at 6.0 s against 2.5 s + 1.5 s gives 6.0 /
    // 4.0 = 1.50, right at the target.
    std::printf("packing and sending %d photos (%.1f MB): %.2f s; packing alone %.2f s + curl "
                "--mail-rcpt %.2f s%s = %.2f s, ratio %.2f (target <= 1.5)\n",
                photos, bytes / 1048576.0, ours, packing, curlSend, curlOk ? "" : " (FAILED)",
                packing + curlSend, ours / (packing + curlSend));
    std::printf("  (writing the messages %.2f s; our SMTP client alone on the same messages "
                "%.2f s)\n",
                mime, ourSmtp);

    // Ours: reading and filing our messages (numbers 1..photos) over POP3.
    Catalogue catalogue;
    QString error;
    if (!catalogue.open(dir.filePath(QStringLiteral("b/vevez.db")), &error)) {
        std::printf("catalogue: %s\n", qPrintable(error));
        return 1;
    }
    QList<MailboxRow> rows;
    // Lists the waiting messages into rows. A listing failure ends the run with 1.
    if (!ListMailbox(pop3, {}, dir.filePath(QStringLiteral("b")), &rows, &error)) {
        std::printf("listing failed: %s\n", qPrintable(error));
        return 1;
    }
    QList<MailChoice> choices;
    for (const MailboxRow& row : std::as_const(rows)) {
        // The mailbox now holds three messages per photo. Numbers 1 to photos are the ones
        // SendFiles delivered first; with 20 photos, messages 21 to 60 are left out.
        if (row.number <= photos)
            choices.append({row.number, row.uid, row.size, true, false});
    }
    t.restart();
    // Only reading and filing are timed; the listing above is not.
    const ReadOutcome read = ReadAndFileMail(
        pop3, choices, false, dir.filePath(QStringLiteral("b")), catalogue.database());
    const double filing = Seconds(t);
    // The run fails unless reading succeeded and exactly one photo was filed per chosen message.
    if (!read.ok || read.filing.photos.size() != photos) {
        std::printf("filing failed (%lld filed): %s %s\n", qlonglong(read.filing.photos.size()),
                    qPrintable(read.error), qPrintable(read.filing.problems.join(u' ')));
        return 1;
    }

    // The peer: curl downloading the same messages, 7z x of the same packages.
    t.restart();
    bool peerOk = true;
    for (int n = 1; n <= photos; ++n)
        peerOk =
            Run(QStringLiteral("curl"),
                {QStringLiteral("-s"),
                 QStringLiteral("pop3://127.0.0.1:%1/%2").arg(servers.pop3Port).arg(n),
                 QStringLiteral("-u"), servers.user + u':' + servers.password, QStringLiteral("-o"),
                 dir.filePath(QStringLiteral("peerout/%1.eml").arg(n))}) &&
            peerOk;
    // 7z extracts each package the peer packed earlier into peerout, and its time is added to the
    // downloads.
    for (const QString& zip : std::as_const(packages))
        peerOk = Run(QStringLiteral("7z"),
                     {QStringLiteral("x"), QStringLiteral("-y"),
                      QStringLiteral("-o") + dir.filePath(QStringLiteral("peerout")), zip}) &&
                 peerOk;
    const double peer = Seconds(t);
    // The ratio is filing time over curl plus 7z. A ratio above 1 means reading and filing took
    // longer than the peer.
    std::printf("reading and filing %d messages over POP3: %.2f s; curl pop3:// + 7z x: %.2f s%s, "
                "ratio %.2f\n",
                photos, filing, peer, peerOk ? "" : " (FAILED)", filing / peer);
    return 0;
}
