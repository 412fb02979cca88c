// Saving IPTC items and turning photos change only what they mean to: ExifTool, reading
// every tag of every group before and after, sees no other difference (maker notes
// included). Run on copies of the real camera files.

#include "platform/iptcwriter.h"
#include "platform/photorotation.h"
#include "support/tempdir.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSize>

#include <map>
#include <set>

using vevez::platform::QuarterTurn;
using vevez::platform::RotatePhotoFile;
using vevez::platform::WriteIptcItems;

namespace {

QString Fixture(const char* name)
{
    return QStringLiteral(VEVEZ_FIXTURES_DIR "/") + QLatin1String(name);
}

using Tags = std::map<std::string, std::string>;

// "[Group] Tag" -> value, for every tag ExifTool finds (duplicates numbered).
Tags ExifToolTags(const QString& file)
{
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"),
                    QStringLiteral("-charset"), QStringLiteral("UTF8"), file});
    EXPECT_TRUE(exiftool.waitForFinished(60000)) << "exiftool (libimage-exiftool-perl) runs";
    static const QRegularExpression line(QStringLiteral("^\\[([^\\]]+)\\]\\s+(\\S+)\\s*: (.*)$"));
    Tags tags;
    const QStringList lines = QString::fromUtf8(exiftool.readAllStandardOutput()).split(u'\n');
    for (const QString& text : lines) {
        const auto match = line.match(text);
        if (!match.hasMatch())
            continue;
        std::string key =
            "[" + match.captured(1).toStdString() + "] " + match.captured(2).toStdString();
        for (int n = 2; tags.count(key); ++n)
            key = key.substr(0, key.find('#')) + "#" + std::to_string(n);
        tags[key] = match.captured(3).toStdString();
    }
    return tags;
}

std::string GroupOf(const std::string& key)
{
    return key.substr(1, key.find(']') - 1);
}

std::string NameOf(const std::string& key)
{
    const std::string name = key.substr(key.find(']') + 2);
    return name.substr(0, name.find('#'));
}

// The tags that differ and are not allowed to, as readable lines.
std::vector<std::string> Unexpected(const Tags& before, const Tags& after,
                                    const std::function<bool(const std::string&)>& allowed)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : before)
        keys.insert(key);
    for (const auto& [key, value] : after)
        keys.insert(key);
    std::vector<std::string> lines;
    for (const std::string& key : keys) {
        const auto a = before.find(key);
        const auto b = after.find(key);
        const std::string was = a == before.end() ? "(none)" : a->second;
        const std::string is = b == after.end() ? "(none)" : b->second;
        if (was != is && !allowed(key))
            lines.push_back(key + ": " + was + " -> " + is);
    }
    return lines;
}

// The size a viewer shows, after the orientation tag.
QSize ShownSize(const Tags& tags)
{
    const QSize stored(std::stoi(tags.at("[File] ImageWidth")),
                       std::stoi(tags.at("[File] ImageHeight")));
    const auto orientation = tags.find("[IFD0] Orientation");
    const bool turned = orientation != tags.end() &&
                        orientation->second.find("Rotate") != std::string::npos &&
                        orientation->second.find("180") == std::string::npos;
    return turned ? stored.transposed() : stored;
}

// Whatever the file system says about the file changes with any write.
bool FileSystemTag(const std::string& key)
{
    static const std::set<std::string> names = {"FileSize", "FileModifyDate", "FileAccessDate",
                                                "FileInodeChangeDate"};
    return GroupOf(key) == "System" && names.count(NameOf(key));
}

bool AllowedAfterTurn(const std::string& key)
{
    // Chroma subsampling turns with the picture (4:2:2 becomes 4:4:0).
    static const std::set<std::string> names = {
        "[File] YCbCrSubSampling", "[IFD0] Orientation",       "[IFD1] Orientation",
        "[XMP-tiff] Orientation",  "[ExifIFD] ExifImageWidth", "[ExifIFD] ExifImageHeight",
        "[IFD1] ImageWidth",       "[IFD1] ImageHeight",       "[IFD1] ThumbnailOffset",
        "[IFD1] ThumbnailLength",  "[IFD1] ThumbnailImage",    "[File] ImageWidth",
        "[File] ImageHeight",      "[Composite] ImageSize"};
    return FileSystemTag(key) || names.count(key.substr(0, key.find('#')));
}

// A new XMP packet names the toolkit that wrote it.
bool AllowedAfterIptcSave(const std::string& key, bool hadXmp)
{
    if (!hadXmp && key == "[XMP-x] XMPToolkit")
        return true;
    static const std::set<std::string> groups = {"IPTC", "XMP-dc", "XMP-photoshop", "XMP-iptcCore"};
    static const std::set<std::string> names = {"[Photoshop] IPTCDigest",
                                                "[File] CurrentIPTCDigest", "[ExifTool] Warning"};
    return FileSystemTag(key) || groups.count(GroupOf(key)) ||
           names.count(key.substr(0, key.find('#')));
}

// Every camera file of the fixtures that a user could turn or caption.
const char* const kCameraFiles[] = {
    "canon_hdr_NO.jpg", "iphone_hdr_NO.jpg",
    "exiv2-bug501.jpg", "Reagan.jpg",
    "IPTC.jpg",         "exiv2-canon-powershot-s40-preview1.jpg",
    "exiv2-empty.jpg",  "olympus_makernote_variant_4.jpg",
};

class PhotoWritesTest : public TempDirTest
{
protected:
    QString copy(const char* fixture)
    {
        return write(QLatin1String(fixture), read(Fixture(fixture)));
    }
};

} // namespace

TEST_F(PhotoWritesTest, TurnsChangeOnlyOrientationSizesAndThumbnail)
{
    for (const char* fixture : kCameraFiles) {
        SCOPED_TRACE(fixture);
        const QString file = copy(fixture);
        const Tags before = ExifToolTags(file);
        ASSERT_FALSE(before.empty());
        QString error;
        if (!RotatePhotoFile(file, QuarterTurn::Right, &error)) {
            // Only a file without a picture to turn may refuse, and then stays as it was.
            EXPECT_EQ(std::string(fixture), "olympus_makernote_variant_4.jpg")
                << error.toStdString();
            EXPECT_EQ(read(file), read(Fixture(fixture)));
            continue;
        }
        const Tags after = ExifToolTags(file);
        EXPECT_EQ(Unexpected(before, after, AllowedAfterTurn), std::vector<std::string>{});
        // What the user saw turns a quarter, and the pixels now stand that way.
        EXPECT_EQ(ShownSize(after), ShownSize(before).transposed());
        if (before.count("[IFD0] Orientation"))
            EXPECT_EQ(after.at("[IFD0] Orientation"), "Horizontal (normal)");
    }
}

TEST_F(PhotoWritesTest, IptcSavesChangeOnlyIptcItsXmpMirrorsAndDigest)
{
    std::vector<const char*> files(std::begin(kCameraFiles), std::end(kCameraFiles));
    files.push_back("Reagan.tiff");
    for (const char* fixture : files) {
        SCOPED_TRACE(fixture);
        const QString file = copy(fixture);
        const Tags before = ExifToolTags(file);
        QString error;
        const QList<int> managed = {5, 25, 80, 90, 120};
        const bool saved = WriteIptcItems(file, managed,
                                          {{120, QStringLiteral("Ao fim da tarde, em Évora")},
                                           {25, QStringLiteral("férias")},
                                           {25, QStringLiteral("Alentejo")},
                                           {90, QStringLiteral("Évora")}},
                                          &error);
        ASSERT_TRUE(saved) << error.toStdString();
        const Tags after = ExifToolTags(file);
        const bool hadXmp = std::any_of(before.begin(), before.end(), [](const auto& tag) {
            return tag.first.rfind("[XMP-", 0) == 0;
        });
        EXPECT_EQ(Unexpected(before, after,
                             [hadXmp](const std::string& key) {
                                 return AllowedAfterIptcSave(key, hadXmp);
                             }),
                  std::vector<std::string>{});

        // IPTC and XMP agree, and the digest says so.
        EXPECT_EQ(after.at("[IPTC] Caption-Abstract"), "Ao fim da tarde, em Évora");
        EXPECT_EQ(after.at("[XMP-dc] Description"), "Ao fim da tarde, em Évora");
        EXPECT_EQ(after.at("[XMP-dc] Subject"), "férias, Alentejo");
        EXPECT_EQ(after.at("[XMP-photoshop] City"), "Évora");
        EXPECT_FALSE(after.count("[XMP-dc] Creator")) << "a cleared item leaves no mirror";
        // A JPEG always gets the digest; a TIFF has it where it has Photoshop resources.
        if (QByteArray(fixture).endsWith(".jpg"))
            ASSERT_TRUE(after.count("[Photoshop] IPTCDigest"));
        if (after.count("[Photoshop] IPTCDigest"))
            EXPECT_EQ(after.at("[Photoshop] IPTCDigest"), after.at("[File] CurrentIPTCDigest"));
        for (const auto& [key, value] : after) {
            if (key.rfind("[ExifTool] Warning", 0) == 0)
                EXPECT_EQ(value.find("IPTCDigest"), std::string::npos) << value;
        }
    }
}
