// The ten window looks keep every text readable and cover every kind of control the
// program shows; fixed dialog sizes follow the font.

#include "core/settings.h"
#include "options/optionsvalues.h"
#include "options/skinlooks.h"
#include "support/tempdir.h"

#include <QFont>
#include <QGuiApplication>
#include <QSet>

#include <gtest/gtest.h>

using namespace vevez;

namespace {

// The smallest contrast ratio a text colour may have against a colour under it. A pair below it is
// reported, so #777777 on white, at 4.48, would just fail.
constexpr double kReadable = 4.5;

// The test runs on the whole selector text, so a grouped rule with one :disabled selector in it is
// left out as a whole.
bool Disabled(const QString& selectors)
{
    return selectors.contains(QStringLiteral(":disabled"));
}

// Every text colour of the sheet against every colour put under it, and the selection.
QStringList UnreadablePairs(const QString& sheet)
{
    // Each entry names the selectors and the two colours, so a failing test shows every bad pair
    // at once.
    QStringList bad;
    for (const SheetColourRule& rule : SheetColourRules(sheet)) {
        if (Disabled(rule.selectors))
            continue;
        // Every colour the rule puts under its text counts as a ground, and each stop of a
        // gradient counts separately.
        for (const QColor& ground : rule.backgrounds) {
            // A rule that sets no text colour gives an invalid QColor and is skipped. The ratio is
            // printed with two decimals.
            if (rule.color.isValid() && ContrastRatio(rule.color, ground) < kReadable)
                bad << QStringLiteral("%1: %2 on %3 (%4)")
                           .arg(rule.selectors, rule.color.name(), ground.name())
                           .arg(ContrastRatio(rule.color, ground), 0, 'f', 2);
        }
        // Selected text is checked the same way against each selection background, and that
        // message carries no ratio.
        for (const QColor& ground : rule.selectionBackgrounds) {
            if (rule.selectionColor.isValid() &&
                ContrastRatio(rule.selectionColor, ground) < kReadable)
                bad << QStringLiteral("%1 selection: %2 on %3")
                           .arg(rule.selectors, rule.selectionColor.name(), ground.name());
        }
    }
    // An empty list means every pair reached kReadable.
    return bad;
}

} // namespace

// Black on white gives 21 and a colour on itself gives 1, the two ends of the scale. The grey sits
// just under kReadable.
TEST(Looks, ContrastRatioFollowsTheWcagFormula)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor("#777777"), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor("#336699"), QColor("#336699")), 1.0, 1e-9);
}

TEST(Looks, TheCheckFindsUnreadableTextInGradientsAndSelections)
{
    // The check itself: a grey stop of a gradient and a pale selection are caught, the
    // disabled rule is left out.
    const QString sheet = QStringLiteral(
        "QPushButton { color: #000000; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #ffffff, stop:1 #333333); }"
        "QPushButton:disabled { color: #cccccc; background: #ffffff; }"
        "QLineEdit { color: #000000; background: #ffffff; selection-color: #ffffff;"
        " selection-background-color: #aaccff; }");
    // Exactly two pairs are expected. One is black on the #333333 gradient stop, while black on
    // the #ffffff stop passes. The other is white selected text on #aaccff. The #cccccc disabled
    // rule adds nothing.
    const QStringList bad = UnreadablePairs(sheet);
    ASSERT_EQ(bad.size(), 2) << bad.join(u'\n').toStdString();
    EXPECT_TRUE(bad[0].contains(QStringLiteral("#333333")));
    EXPECT_TRUE(bad[1].contains(QStringLiteral("selection")));
}

TEST(Looks, EveryLookKeepsTextReadable)
{
    const QStringList names = LookNames();
    // The order is fixed: index i given to LookStyleSheet and LookPalette is the look named
    // names[i].
    ASSERT_EQ(names, (QStringList{"Longhorn", "iTunes", "MacOS", "XP-1", "XP-2", "XP-3", "Skin-1",
                                  "Skin-2", "Skin-3", "Skin-4"}));
    for (int i = 0; i < kLookCount; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QString sheet = LookStyleSheet(i, true);
        ASSERT_FALSE(sheet.isEmpty());
        // A "${" left in the sheet is a placeholder that the look gave no colour for.
        EXPECT_FALSE(sheet.contains(QStringLiteral("${"))) << "a colour the look does not give";
        // With fewer than about thirty parsed rules, the readability check below would pass on too
        // few pairs to mean anything.
        EXPECT_GT(SheetColourRules(sheet).size(), 30);
        const QStringList bad = UnreadablePairs(sheet);
        EXPECT_TRUE(bad.isEmpty()) << bad.join(u'\n').toStdString();

        // What Qt draws from the palette alone.
        const QPalette p = LookPalette(i);
        // These are role pairs Qt paints from the palette where no sheet rule reaches.
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> kPairs[] = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::Text, QPalette::Base},
            {QPalette::Text, QPalette::AlternateBase},
            {QPalette::ButtonText, QPalette::Button},
            {QPalette::HighlightedText, QPalette::Highlight},
            {QPalette::ToolTipText, QPalette::ToolTipBase}};
        for (const auto& [text, ground] : kPairs)
            EXPECT_GE(ContrastRatio(p.color(text), p.color(ground)), kReadable)
                << p.color(text).name().toStdString() << " on "
                << p.color(ground).name().toStdString();
    }
    // The menus without a skin too.
    const QStringList bad = UnreadablePairs(NativeStyleSheet(true));
    // NativeStyleSheet(true) carries menu rules, and these must be readable as well.
    EXPECT_TRUE(bad.isEmpty()) << bad.join(u'\n').toStdString();
}

TEST(Looks, EveryLookCoversEveryKindOfControlAndLooksItsOwn)
{
    // Each entry is a plain substring that must appear in every styled sheet.
    const char* const kKinds[] = {"QMenuBar",
                                  "QMenu::item:selected",
                                  "QToolBar",
                                  "QToolButton#header",
                                  "QHeaderView::section",
                                  "QAbstractItemView",
                                  "QTabBar::tab",
                                  "QSlider::handle",
                                  "QProgressBar::chunk",
                                  "QDialog",
                                  "QPushButton",
                                  "QCheckBox",
                                  "QComboBox",
                                  "QLineEdit",
                                  "QGroupBox",
                                  "QScrollBar",
                                  "QStatusBar",
                                  "QToolTip"};
    QSet<QString> sheets;
    for (int i = 0; i < kLookCount; ++i) {
        const QString styled = LookStyleSheet(i, true);
        for (const char* kind : kKinds)
            EXPECT_TRUE(styled.contains(QLatin1String(kind))) << i << " lacks " << kind;
        // The set holds the sheet texts, so if two looks give identical text the size check at the
        // end comes out short.
        sheets.insert(styled);
        // Standard menus: the platform draws the menus, the rest keeps the look.
        const QString standard = LookStyleSheet(i, false);
        // With false, the sheet carries no menu rules but keeps the rest of the look.
        EXPECT_FALSE(standard.contains(QStringLiteral("QMenu")));
        EXPECT_TRUE(standard.contains(QStringLiteral("QToolBar")));
    }
    EXPECT_EQ(sheets.size(), kLookCount) << "two looks are the same";
    // Indices outside 0 to kLookCount-1 give an empty sheet rather than a look.
    EXPECT_TRUE(LookStyleSheet(kLookCount, true).isEmpty());
    EXPECT_TRUE(LookStyleSheet(-1, true).isEmpty());
    EXPECT_FALSE(NativeStyleSheet(false).contains(QStringLiteral("QMenu")));
    EXPECT_TRUE(NativeStyleSheet(true).contains(QStringLiteral("QMenu")));
}

TEST(Looks, DialogSizesGrowWithTheFontAndNeverShrink)
{
    int argc = 1;
    char name[] = "test_looks";
    char* argv[] = {name, nullptr};
    // Only one application object may exist in a process, so an earlier test's application is
    // reused.
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
    QFont small = QGuiApplication::font();
    small.setPixelSize(8);
    // At 8 px the base size comes back unchanged: scaling never goes below the size given.
    EXPECT_EQ(FontScaledSize(QSize(518, 571), small), QSize(518, 571));
    QFont large = QGuiApplication::font();
    large.setPixelSize(26); // twice the height of the classic 8-point face
    const QSize grown = FontScaledSize(QSize(518, 571), large);
    // At 26 px the height must reach at least 1142, twice 571.
    EXPECT_GE(grown.height(), 571 * 2);
    EXPECT_GT(grown.width(), 518);
}
