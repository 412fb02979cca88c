#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Disc burning without a window: the list file the burn window writes for the
// command-line burner, how the burner reads it back, and the commands it runs (xorriso
// for data discs and erasing, ffmpeg and cdrskin for audio CDs).

namespace vevez::devices {

// What the burn window hands to the burner.
struct BurnChoices
{
    QString drive; // the recorder's device ("/dev/sr0")
    QString speed; // as shown, "1" to "48", or empty
    bool underrunProtection = true;
    bool simulate = false;
    bool audio = false;
    QString title; // data discs
    bool closeSession = false;
    bool dvd = false;
    QStringList files;
};

// The disc title: the typed one without double quotes, or "Vevez_" + yyyyMMdd when blank.
QString DiscTitle(const QString& typed, const QDate& today);
// The lines of the list file "nc.clk", in order.
QStringList BurnListLines(const BurnChoices& choices, const QDate& today);
// The burner's arguments for erasing a rewritable disc.
QStringList EraseArguments(bool entire, const QString& drive);

// What the burner was asked to do, read from its arguments and list files.
struct BurnRequest
{
    bool write = false;
    bool erase = false;
    bool entire = false;
    bool real = false;
    bool underrunProtection = false;
    bool closeSession = false;
    bool dvd = false;
    bool audio = false;
    bool hasIso = false;
    QString drive;
    QString speed;
    QString volumeId;
    QStringList files;
    // Only tests: the disc is an image file (xorriso's "stdio:" drive).
    QString image;
    // Only tests: print the commands instead of running them.
    bool printOnly = false;
};

// Splits one line of options: blanks separate words, double quotes group them.
QStringList SplitOptionLine(const QString& line);
// Reads the arguments ("@FILE" reads the file's lines as further arguments). False with
// a Portuguese reason when an option is unknown or lacks its value.
bool ParseBurnArguments(const QStringList& arguments, BurnRequest* request, QString* error);

struct BurnCommand
{
    QString program;
    QStringList arguments;
};

// The checks a data disc must pass before anything is written: every file present and
// readable, names the disc's file systems can hold. Empty when fine.
QString CheckDataFiles(const QStringList& files);

// The commands that carry out the request, in order. Audio needs the WAV folder the
// decoded tracks go to. False with a reason when the request cannot be carried out.
bool BurnCommands(const BurnRequest& request, const QString& wavFolder,
                  QList<BurnCommand>* commands, QString* error);

// The longest an audio CD plays, in seconds (80 minutes), and the most tracks.
inline constexpr double kAudioCdSeconds = 80 * 60;
inline constexpr int kAudioCdTracks = 99;
// Whether tracks of these lengths (seconds) fit on one audio CD; the reason when not.
QString CheckAudioLayout(const QList<double>& seconds);

// The optical drives of this computer, as "device: name" entries (/sys/block/sr*).
QStringList ListRecorders(const QString& sysBlock = QStringLiteral("/sys/block"));

} // namespace vevez::devices
