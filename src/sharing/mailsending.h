#pragma once

#include "platform/mailtransport.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Sending files by e-mail: each file as its own package (or its own volumes), one message
// per part, with the tag, the sender and a sequence number in the package name. A plain
// function that blocks; the main window runs it on a worker thread.

namespace vevez {

// What the send dialog gathers.
struct MailSendRequest
{
    QString recipient;
    QString cc; // used only when it holds "@"
    QString subject;
    QString body;
    double volumeMegabytes = -1; // <= 0: no volumes
    bool withoutZip = false;
    bool withoutReduction = false;
};

// Reduced copies of photos.
struct ReduceSettings
{
    bool enabled = false;
    int maxWidth = 800;
    int maxHeight = 600;
    int dpi = 72;
    int jpegQuality = 80;
    bool copyright = false;
    QString copyrightText = QStringLiteral("(c) Vevez");
    QColor copyrightColor = Qt::black;
};

struct SendSettings
{
    MailServer smtp;
    QString fromAddress; // SMTPMail
    QString fromName;    // SMTPName
    QString tempFolder;
    QString version; // four dotted numbers
    ReduceSettings reduce;
};

// What the progress window shows.
struct SendProgress
{
    QString recipient;
    QString fileText;    // "name (i/n)"
    qint64 partSize = 0; // the part's bytes plus 8 % (the mail encoding)
    qint64 partDone = 0;
    qint64 totalToSend = 0;
    qint64 totalSent = 0;
    int packPercent = -1; // packing the current file: 0..100; -1 when not packing
};

struct SendOutcome
{
    bool ok = true;
    bool cancelled = false;
    QString error;       // why the operation stopped
    QStringList notSent; // files that were not (wholly) sent
    int messages = 0;    // e-mails sent
};

using SendProgressHandler = std::function<void(const SendProgress&)>;

// The colour of SendCopyrightColor's index (black for any other value).
QColor CopyrightColor(int index);
// The body sent when the message box holds nothing but spaces.
QString DefaultMailBody(const QString& version);
// Kilobytes of a package volume for a size in megabytes (rounded); 0: no volumes.
qint64 VolumeKilobytes(double megabytes);

// Writes the reduced copy of photo into folder (same name) and returns its path; empty
// when no copy can be written in the photo's format.
QString ReducedCopy(const QString& photo, const QString& folder, const ReduceSettings& settings);

// Sends the files. cancel is looked at between files: every part of the file being sent
// still goes, unless the server stops taking bytes or answering (then that file is given up,
// cancelled is set with ok false, and error says so). abort (closing the program) stops at
// once.
SendOutcome SendFiles(const QStringList& files, const MailSendRequest& request,
                      const SendSettings& settings, const SendProgressHandler& progress = {},
                      const std::atomic_bool* cancel = nullptr,
                      const std::atomic_bool* abort = nullptr);

} // namespace vevez
