/*
 * Small helpers shared across the program: folder paths built on a stored program folder, text
 * escaping and padding, conversion between day-first and year-first dates, decimal rounding, a
 * wait that keeps events flowing, and file copying and sizing, plus short display texts for paths
 * and sizes. Only gProgramFolder is shared state; SetProgramFolder writes it and ProgramFolder
 * reads it.
 */
#include "utils.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include <cmath>

namespace vevez {
namespace {

// Empty until SetProgramFolder runs, so ProgramFolder returns empty text before then.
QString gProgramFolder;

bool wholeNumber(QStringView text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

// Tries each format in order on the trimmed text, and the first valid date wins; an invalid QDate
// means no format fits.
QDate parseLooseDate(const QString& text)
{
    for (const char* format : {"d-M-yyyy", "d-M-yy", "yyyy-M-d"}) {
        const QDate date = QDate::fromString(text.trimmed(), QLatin1String(format));
        if (date.isValid())
            return date;
    }
    return {};
}

} // namespace

QString ProgramFolder()
{
    return WithTrailingBackslash(gProgramFolder);
}

void SetProgramFolder(const QString& folder)
{
    // Stored cleaned and with native separators. ProgramFolder adds the trailing separator when it
    // is read.
    gProgramFolder = QDir::toNativeSeparators(QDir::cleanPath(folder));
}

QString NormalFolderPath(const QString& folder)
{
    if (folder.isEmpty())
        return folder;
    // Either separator is accepted; cleanPath collapses "a//b/../c/" to "a/c", which drops the
    // trailing separator.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(folder)));
}

QString WithTrailingBackslash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QDir::separator()))
        return path;
    return path + QDir::separator();
}

QString StripChar(const QString& text, QChar c)
{
    QString result = text;
    result.remove(c);
    return result;
}

QString ReplaceChar(const QString& text, QChar from, QChar to)
{
    QString result = text;
    result.replace(from, to);
    return result;
}

QString EscapeChars(const QString& text, const QString& set)
{
    QString result;
    result.reserve(text.size());
    // Puts a backslash before each character found in set, so "a.b" with set "." becomes "a\.b".
    for (QChar c : text) {
        if (set.contains(c))
            result += u'\\';
        result += c;
    }
    return result;
}

QString PadZeros(int width, const QString& text)
{
    // Only pads on the left: PadZeros(3, "7") gives "007", and longer text is returned whole.
    return text.rightJustified(width, u'0');
}

QString DmyToYmd(const QString& text)
{
    // Ten-character text is taken as fixed positions and reordered once its three fields parse as
    // numbers, so "05-03-2024" becomes "2024-03-05". Other lengths go through the loose formats.
    if (text.size() == 10) {
        int day = 0, month = 0, year = 0;
        const QStringView view(text);
        if (!wholeNumber(view.mid(0, 2), &day) || !wholeNumber(view.mid(3, 2), &month) ||
            !wholeNumber(view.mid(6, 4), &year))
            return {};
        return text.mid(6, 4) + u'-' + text.mid(3, 2) + u'-' + text.mid(0, 2);
    }
    const QDate date = parseLooseDate(text);
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString YmdToDmy(const QString& text)
{
    // The year-first counterpart: "2024-03-05" becomes "05-03-2024". Loosely parsed dates are
    // written with kDateFormat.
    if (text.size() == 10) {
        int day = 0, month = 0, year = 0;
        const QStringView view(text);
        if (!wholeNumber(view.mid(0, 4), &year) || !wholeNumber(view.mid(5, 2), &month) ||
            !wholeNumber(view.mid(8, 2), &day))
            return {};
        return text.mid(8, 2) + u'-' + text.mid(5, 2) + u'-' + text.mid(0, 4);
    }
    const QDate date = parseLooseDate(text);
    return date.isValid() ? date.toString(QLatin1String(kDateFormat)) : QString();
}

int DaysInMonth(int month, int year)
{
    // Every value not listed below gives 31, whether or not it is a month number.
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        // Gregorian leap rule: 1900 gives 28 and 2000 gives 29.
        return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    default:
        return 31;
    }
}

double RoundDecimals(int decimals, double value)
{
    // The clamp keeps fraction[decimals] within the five printed digits.
    decimals = qBound(0, decimals, 4);
    const QString text = QString::number(std::fabs(value), 'f', 5);
    const qsizetype dot = text.indexOf(u'.');
    const QString whole = text.left(dot);
    const QString fraction = text.mid(dot + 1);
    // Integer arithmetic on the digits: no binary rounding on the way.
    long double scaled = whole.toDouble();
    // Example for 2.345 with two decimals: the text is "2.34500", so scaled goes 2, 23, 234, and
    // the digit '5' lifts it to 235, which gives 2.35.
    for (int i = 0; i < decimals; ++i)
        scaled = scaled * 10 + fraction[i].digitValue();
    if (fraction[decimals].digitValue() >= 5)
        scaled += 1;
    const double result = double(scaled / std::pow(10.0L, decimals));
    // The magnitude is rounded and the sign is restored afterwards, so halves round away from
    // zero.
    return value < 0 ? -result : result;
}

void WaitSeconds(double seconds)
{
    QDeadlineTimer deadline(qint64(std::llround(seconds * 1000)));
    // Between event passes it sleeps at most 5 ms. Without an application instance it only sleeps.
    while (!deadline.hasExpired()) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(ulong(qBound(qint64(0), deadline.remainingTime(), qint64(5))));
    }
}

QString TextInBrackets(const QString& tag, const QString& text)
{
    // Uses the first occurrence of tag, then the first bracket pair after it: tag "W" in "W[12]
    // H[3]" gives "12".
    const qsizetype at = text.indexOf(tag);
    if (at < 0)
        return {};
    const qsizetype open = text.indexOf(u'[', at + tag.size());
    if (open < 0)
        return {};
    const qsizetype close = text.indexOf(u']', open + 1);
    if (close < 0)
        return {};
    return text.mid(open + 1, close - open - 1);
}

bool CopyFileTo(const QString& source, const QString& destination, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QFile out(destination);
    // The destination is truncated before anything is copied.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    // Copies in 1 MiB chunks, so large files are never held whole in memory.
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFile::NoError) {
            if (error)
                *error = in.errorString();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            if (error)
                *error = out.errorString();
            out.close();
            // A short write closes and deletes the partial destination.
            out.remove();
            return false;
        }
    }
    return true;
}

qint64 FileSizeOf(const QString& path)
{
    const QFileInfo info(path);
    // A missing file reports 0, the same as an empty one.
    return info.exists() ? info.size() : 0;
}

void DeleteFileQuietly(const QString& path)
{
    if (QFile::exists(path))
        QFile::remove(path);
}

void SetStandardFormats()
{
    // The C locale prints "." decimals and no grouping; the date and time texts are
    // always built with kDateFormat and kTimeFormat.
    QLocale::setDefault(QLocale::c());
}

QString ShortenPath(const QString& path)
{
    if (path.size() < 56)
        return path;
    return QStringLiteral("(...)") + path.right(57);
}

QString SizeText(qint64 bytes)
{
    // Example: 1536 bytes gives 1.5 Kb. At 1024 Kb or more the value is shown in Mb instead.
    double kb = double(bytes) / 1024.0;
    QString unit = QStringLiteral(" Kb");
    if (kb >= 1024.0) {
        kb /= 1024.0;
        unit = QStringLiteral(" Mb");
    }
    // "#,##0.#": thousands with ",", at most one decimal, none when it is zero.
    const double rounded = std::round(kb * 10.0) / 10.0;
    QLocale c = QLocale::c();
    // Default options turn on the C locale's "," grouping, which applies to values of 1000 or
    // more.
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    QString text = c.toString(rounded, 'f', 1);
    // A whole value drops its ".0": 2 MiB gives "2 Mb".
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text + unit;
}

} // namespace vevez
