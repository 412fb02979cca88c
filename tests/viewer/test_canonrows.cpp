/*
 * Checks CanonMakerRows, which turns a parsed maker note into labelled rows. The note either comes
 * from platform::ReadCanonMakerNote on the shared fixture files or is built by hand with note().
 * The file tests cover the full row list of a CR2, single rows of CRW files, and files without a
 * readable note. The hand-built notes pin the formatting of individual values.
 */
#include "browse/canon/canonrows.h"

#include <gtest/gtest.h>

using namespace vevez;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name);
}

// Discards the error text, so a missing file and a file without the note both just yield an empty
// list here.
QList<CanonRow> rowsOf(const char* name)
{
    QString error;
    const platform::CanonMakerNote note = platform::ReadCanonMakerNote(fixture(name), &error);
    return CanonMakerRows(note);
}

// Returns the first row with the label. The "<no row>" marker keeps a missing row apart from a row
// whose value is empty.
QString valueOf(const QList<CanonRow>& rows, const char* label)
{
    for (const CanonRow& row : rows)
        if (row.label == QLatin1String(label))
            return row.value;
    return QStringLiteral("<no row>");
}

// Map keys are indexes into the cameraSettings and shotInfo arrays. present is set so the rows are
// built as for a note that was found.
platform::CanonMakerNote note(QMap<int, quint16> cs, QMap<int, quint16> si = {})
{
    platform::CanonMakerNote n;
    n.present = true;
    n.cameraSettings = std::move(cs);
    n.shotInfo = std::move(si);
    return n;
}

} // namespace

TEST(CanonRows, EveryRowOfTheCr2InOrder)
{
    // Labels differ by case, so "Focus Mode" and "Focus mode" are separate rows and both are
    // expected.
    const QList<CanonRow> expected{
        {"Macro mode", "Normal"},
        {"Self timer", "Off"},
        {"Flash mode", "Flash not fired"},
        {"Continuous drive mode", "Single or Timer"},
        {"Focus Mode", "One-Shot"},
        {"\"Easy shooting\" mode", "Manual"},
        {"Digital Zoom", "None"},
        {"Contrast", "Normal"},
        {"Saturation", "Normal"},
        {"Sharpness", "Normal"},
        {"Metering mode", "Center-weighted"},
        {"Exposure mode", "Av-priority"},
        {"Focal length", "18 - 55"},
        {"Flash Activity", "Did not fire"},
        {"Focus mode", "Single"},
        {"White balance", "Auto"},
        {"Sequence number", "0"},
        {"Flash bias", "0 EV"},
        {"Subject Distance", "0"},
        {"Image type", "Canon EOS 350D DIGITAL"},
        {"Firmware version", "Firmware 1.0.2"},
        {"Image Number", "0"},
        {"Owner name", "unknown"},
        {"Camera serial number", "123456789"},
    };
    const QList<CanonRow> rows = rowsOf("CanonRaw.cr2");
    // Asserted first so the loop below never indexes past the end of expected.
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i])
            << i << " " << rows[i].label.toStdString() << " = " << rows[i].value.toStdString();
}

TEST(CanonRows, CrwFilesFromTheirCiffRecords)
{
    const struct
    {
        const char* file;
        const char* label;
        const char* value;
    } cases[] = {
        {"CanonRaw.crw", "Flash mode", "On"},
        {"CanonRaw.crw", "Continuous drive mode", "Continuous"},
        {"CanonRaw.crw", "Focus Mode", "AI Focus"},
        {"CanonRaw.crw", "Image size", "Large"},
        {"CanonRaw.crw", "Contrast", "High"},
        {"CanonRaw.crw", "Metering mode", "Evaluative"},
        {"CanonRaw.crw", "Digital Zoom", "<no row>"}, // stored as -1, not in the list
        {"CanonRaw.crw", "Flash bias", "0.67 EV"},
        {"CanonRaw.crw", "Subject Distance", "142"},
        {"CanonRaw.crw", "Image Number", "1161602"},
        {"CanonRaw.crw", "Owner name", "Phil Harvey"},
        {"CanonRaw.crw", "Camera serial number", "560018150"},
        {"CanonRaw.crw", "Firmware version", "Firmware Version 1.1.1"},
        {"exiv2-canon-powershot-s40.crw", "Macro mode", "Normal"},
        {"exiv2-canon-powershot-s40.crw", "Owner name", "Andreas Huggel"},
        {"exiv2-canon-powershot-s40.crw", "Image type", "CRW:High definition CCD image"},
        {"exiv2-canon-powershot-s40.crw", "Focus Mode", "AI Servo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueOf(rowsOf(c.file), c.label), QString::fromUtf8(c.value))
            << c.file << " " << c.label;
}

TEST(CanonRows, NoteMissingOrUnreadableGivesNoRows)
{
    // Covers a file of another make, files without such a note, and a path that does not exist.
    for (const char* name : {"Nikon.nef", "exiv2-empty.jpg", "IMGP0006-min.jpg", "no-such.cr2"})
        EXPECT_TRUE(rowsOf(name).isEmpty()) << name;
    QString error;
    // A path that does not exist must also leave a message in error.
    EXPECT_FALSE(platform::ReadCanonMakerNote(fixture("no-such.cr2"), &error).present);
    EXPECT_FALSE(error.isEmpty());
}

TEST(CanonRows, ValueTexts)
{
    // The stored value is in tenths of a second: 100 gives "10 s" and 25 gives "2.5 s".
    EXPECT_EQ(valueOf(CanonMakerRows(note({{2, 100}})), "Self timer"), "10 s");
    EXPECT_EQ(valueOf(CanonMakerRows(note({{2, 25}})), "Self timer"), "2.5 s");
    // 65535 is -1 as a signed 16-bit value, which shows as "Low".
    EXPECT_EQ(valueOf(CanonMakerRows(note({{13, 65535}})), "Contrast"), "Low");
    // Values outside the known list, such as 4 here, give no row at all rather than a raw number.
    EXPECT_EQ(valueOf(CanonMakerRows(note({{3, 4}})), "Quality"), "<no row>");
    EXPECT_EQ(valueOf(CanonMakerRows(note({{3, 5}})), "Quality"), "Superfine");
    EXPECT_EQ(valueOf(CanonMakerRows(note({{19, 0x3003}})), "AF point selected"), "Center");
    // Indexes 23 and 24 hold the long and short ends and 25 the units per millimetre: 55/1 and
    // 18/1 give "18 - 55". Below, 216/32 = 6.75 and 700/32 = 21.875, and a unit count of 0 gives
    // no row.
    EXPECT_EQ(valueOf(CanonMakerRows(note({{23, 55}, {24, 18}, {25, 1}})), "Focal length"),
              "18 - 55");
    EXPECT_EQ(valueOf(CanonMakerRows(note({{23, 700}, {24, 216}, {25, 32}})), "Focal length"),
              "6.75 - 21.875");
    EXPECT_EQ(valueOf(CanonMakerRows(note({{23, 55}, {24, 18}, {25, 0}})), "Focal length"),
              "<no row>");
    // 65504 is -32 as a signed 16-bit value, which is expected to show as "-1 EV".
    EXPECT_EQ(valueOf(CanonMakerRows(note({}, {{15, 65504}})), "Flash bias"), "-1 EV");

    // Each set bit is a row of its own, in the table's order.
    const QList<CanonRow> flash = CanonMakerRows(note({{29, 8192 | 16}}, {{14, 4 | 1}}));
    // Collected by hand because these labels repeat, and valueOf would return only the first row
    // of each.
    QStringList details, used;
    for (const CanonRow& row : flash) {
        if (row.label == "Flash details")
            details << row.value;
        if (row.label == "AF point used")
            used << row.value;
    }
    EXPECT_EQ(details, QStringList({"Internal flash", "FP sync enabled"}));
    EXPECT_EQ(used, QStringList({"Left", "Right"}));

    // The five identity rows are there even when empty.
    const QList<CanonRow> bare = CanonMakerRows(note({}));
    // Checked before indexing from the end, so the two lookups below stay in range.
    ASSERT_GE(bare.size(), 5);
    EXPECT_EQ(bare.last(), (CanonRow{"Camera serial number", "0"}));
    // Image type is fifth from the end, so the list closes with Image type, Firmware version,
    // Image Number, Owner name and Camera serial number, as in the CR2 list above.
    EXPECT_EQ(bare[bare.size() - 5], (CanonRow{"Image type", ""}));
}
