/*
 * Turns the decoded Canon maker note of a photo into labelled text rows for display. Rows collects
 * them in three ways. coded looks a value up by its position in a numeric array and adds the text
 * of the matching code. bits adds one row for each listed flag set in the value. add takes a ready
 * text. CanonMakerRows walks the camera settings array, then the shot information array, then the
 * note's own fields, so the rows come out in that order.
 */
#include "canonrows.h"

#include <QLocale>

#include <initializer_list>
#include <utility>

namespace vevez {
namespace {

using Codes = std::initializer_list<std::pair<int, const char*>>;

struct Rows
{
    QList<CanonRow> list;

    void add(const char* label, const QString& value)
    {
        list.append({QString::fromUtf8(label), value});
    }

    // A position missing from the array, or a value found in no pair, adds no row at all.
    void coded(const char* label, const QMap<int, quint16>& array, int position, Codes codes)
    {
        const auto it = array.constFind(position);
        if (it == array.constEnd())
            return;
        for (const auto& [code, text] : codes) {
            if (code == *it) {
                add(label, QString::fromUtf8(text));
                return;
            }
        }
    }

    // Each set flag adds its own row under the same label, in table order. For example, 8208 (8192
    // + 16) gives "Internal flash" and then "FP sync enabled". A value with none of the flags adds
    // nothing.
    void bits(const char* label, const QMap<int, quint16>& array, int position, Codes flags)
    {
        const auto it = array.constFind(position);
        if (it == array.constEnd())
            return;
        for (const auto& [bit, text] : flags) {
            if (*it & bit)
                add(label, QString::fromUtf8(text));
        }
    }
};

// The shortest decimal form, with the process's decimal separator.
QString shortest(double value)
{
    // The default QLocale decides the separator: 2.5 prints as "2.5" or "2,5", and 7.0 as "7".
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QList<CanonRow> CanonMakerRows(const platform::CanonMakerNote& note)
{
    // Without a maker note there are no rows at all, not even the ones below that are otherwise
    // always added.
    if (!note.present)
        return {};
    Rows rows;
    const QMap<int, quint16>& cs = note.cameraSettings;
    const QMap<int, quint16>& si = note.shotInfo;

    rows.coded("Macro mode", cs, 1, {{1, "Macro"}, {2, "Normal"}});
    // The value counts tenths of a second: 25 gives "2.5 s", and 0 gives "Off".
    if (cs.contains(2))
        rows.add("Self timer", cs[2] == 0 ? QStringLiteral("Off")
                                          : shortest(cs[2] / 10.0) + QStringLiteral(" s"));
    rows.coded("Quality", cs, 3, {{2, "Normal"}, {3, "Fine"}, {5, "Superfine"}});
    rows.coded("Flash mode", cs, 4,
               {{0, "Flash not fired"},
                {1, "Auto"},
                {2, "On"},
                {3, "Red-eye reduction"},
                {4, "Slow synchro"},
                {5, "Auto + Red-eye reduction"},
                {6, "On + Red-eye reduction"},
                {16, "External flash"}});
    rows.coded("Continuous drive mode", cs, 5, {{0, "Single or Timer"}, {1, "Continuous"}});
    rows.coded("Focus Mode", cs, 7,
               {{0, "One-Shot"},
                {1, "AI Servo"},
                {2, "AI Focus"},
                {3, "MF"},
                {4, "Single"},
                {5, "Continuous"},
                {6, "MF"}});
    // Canon keeps the image size at position 10; position 8 is unused in every layout.
    rows.coded("Image size", cs, 10, {{0, "Large"}, {1, "Medium"}, {2, "Small"}});
    rows.coded("\"Easy shooting\" mode", cs, 11,
               {{0, "Full Auto"},
                {1, "Manual"},
                {2, "Landscape"},
                {3, "Fast Shutter"},
                {4, "Slow Shutter"},
                {5, "Night"},
                {6, "B&W"},
                {7, "Sepia"},
                {8, "Portrait"},
                {9, "Sports"},
                {10, "Macro / Close-Up"},
                {11, "Pan Focus"}});
    rows.coded("Digital Zoom", cs, 12, {{0, "None"}, {1, "2x"}, {2, "4x"}});
    // The values are 16-bit, so 65535 is -1 read as unsigned, and it shows as "Low".
    const Codes level{{0, "Normal"}, {1, "High"}, {65535, "Low"}};
    rows.coded("Contrast", cs, 13, level);
    rows.coded("Saturation", cs, 14, level);
    rows.coded("Sharpness", cs, 15, level);
    rows.coded("ISO", cs, 16, {{15, "Auto"}, {16, "50"}, {17, "100"}, {18, "200"}, {19, "400"}});
    rows.coded("Metering mode", cs, 17,
               {{3, "Evaluative"}, {4, "Partial"}, {5, "Center-weighted"}});
    rows.coded("Focus type", cs, 18,
               {{0, "Manual"}, {1, "Auto"}, {3, "Close-up (macro)"}, {8, "Locked (pan mode)"}});
    rows.coded("AF point selected", cs, 19,
               {{0x3000, "None (MF)"},
                {0x3001, "Auto-selected"},
                {0x3002, "Right"},
                {0x3003, "Center"},
                {0x3004, "Left"}});
    rows.coded("Exposure mode", cs, 20,
               {{0, "\"Easy shooting\" (use field 11)"},
                {1, "Program"},
                {2, "Tv-priority"},
                {3, "Av-priority"},
                {4, "Manual"},
                {5, "A-DEP"}});
    // Position 25 divides both lengths. When it is 0 or missing, no row is made, which also keeps
    // the division away from zero. Example: units 32, position 24 = 224 and position 23 = 1152
    // give "7 - 36".
    const int units = cs.value(25, 0);
    if (units != 0 && cs.contains(23) && cs.contains(24))
        rows.add("Focal length", shortest(static_cast<double>(cs[24]) / units) +
                                     QStringLiteral(" - ") +
                                     shortest(static_cast<double>(cs[23]) / units));
    rows.coded("Flash Activity", cs, 28, {{0, "Did not fire"}, {1, "fired"}});
    rows.bits("Flash details", cs, 29,
              {{16384, "External E-TTL"},
               {8192, "Internal flash"},
               {2048, "FP sync used"},
               {128, "2nd(\"rear\")-curtain sync used"},
               {16, "FP sync enabled"}});
    rows.coded("Focus mode", cs, 32, {{0, "Single"}, {1, "Continuous"}});

    rows.coded("White balance", si, 7,
               {{0, "Auto"},
                {1, "Sunny"},
                {2, "Cloudy"},
                {3, "Tungsten"},
                {4, "Flourescent"},
                {5, "Flash"},
                {6, "Custom"}});
    // Added even when position 9 is missing, as "0"; the same holds for the subject distance
    // below.
    rows.add("Sequence number", QString::number(si.value(9, 0)));
    rows.bits("AF point used", si, 14, {{4, "Left"}, {2, "Center"}, {1, "Right"}});
    // Negative biases come as unsigned 16-bit values: 65472 is 65536 - 64, the mirror of 64 for "2
    // EV", so it reads "-2 EV".
    rows.coded("Flash bias", si, 15,
               {{0, "0 EV"},
                {12, "0.33 EV"},
                {16, "0.50 EV"},
                {20, "0.67 EV"},
                {32, "1 EV"},
                {44, "1.33 EV"},
                {48, "1.50 EV"},
                {52, "1.67 EV"},
                {64, "2 EV"},
                {65472, "-2 EV"},
                {65484, "-1.67 EV"},
                {65488, "-1.50 EV"},
                {65492, "-1.33 EV"},
                {65504, "-1 EV"},
                {65516, "-0.67 EV"},
                {65520, "-0.50 EV"},
                {65524, "-0.33 EV"}});
    rows.add("Subject Distance", QString::number(si.value(19, 0)));

    // These rows are added whatever the note holds: an empty text gives an empty value, and a
    // missing number gives "0".
    rows.add("Image type", note.imageType);
    rows.add("Firmware version", note.firmwareVersion);
    rows.add("Image Number", QString::number(note.imageNumber.value_or(0)));
    rows.add("Owner name", note.ownerName);
    rows.add("Camera serial number", QString::number(note.serialNumber.value_or(0)));
    return rows.list;
}

} // namespace vevez
