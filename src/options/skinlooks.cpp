/*
 * Reads each look's colour file and the shared style sheets from compiled-in resources, fills the
 * sheets' ${name} placeholders with the look's values, and builds a QPalette from the same values.
 * The resources are registered lazily, the first time ResourceText reads any text. A look is
 * addressed only by its position, which indexes kLookFiles. An unknown position gives empty
 * values, which the sheet and palette functions turn into an empty sheet or the application's
 * palette. The contrast helpers compute WCAG luminance and parse a sheet's rules back into
 * colours, so text can be checked against the backgrounds under it.
 */
#include "skinlooks.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// The looks are compiled into a static library, whose resources are registered by hand.
static void RegisterLookResources()
{
    // The function-local static is initialised only on the first call, so the lambda registers the
    // resources once however often ResourceText runs.
    static const bool done = [] {
        Q_INIT_RESOURCE(looks);
        return true;
    }();
    (void)done;
}

namespace vevez {
namespace {

// Position in the list -> file of the look.
constexpr const char* kLookFiles[kLookCount] = {"longhorn", "itunes", "macos", "xp1",   "xp2",
                                                "xp3",      "skin1",  "skin2", "skin3", "skin4"};

// Reads a resource under :/looks/ as UTF-8. A missing or unreadable file gives an empty string,
// which ParseLook turns into an empty hash.
QString ResourceText(const QString& name)
{
    RegisterLookResources();
    QFile file(QStringLiteral(":/looks/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Splits only at the first =, so a value may itself contain =. A line with no = or with = in first
// position is ignored, and a later line with the same name replaces the earlier one. Example: "
// radius = 3 " gives radius → 3.
QHash<QString, QString> ParseLook(const QString& text)
{
    QHash<QString, QString> values;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// Converts each sRGB channel (0 to 1) to linear light: the straight segment at or below 0.04045,
// the 2.4 power above it. Example: 0.5 gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
void LinearChannels(const QColor& c, double* out)
{
    const double channels[3] = {c.redF(), c.greenF(), c.blueF()};
    for (int i = 0; i < 3; ++i) {
        const double v = channels[i];
        out[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
}

// Relative luminance with the Rec. 709 weights on the linear channels: white gives 1 and black 0.
// Alpha is not looked at.
double Luminance(const QColor& c)
{
    double lin[3];
    LinearChannels(c, lin);
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
}

// The colours a background value puts under text: a plain colour, or every stop of a
// gradient. "transparent" and "none" put nothing of their own.
QList<QColor> BackgroundColours(const QString& value)
{
    QList<QColor> colours;
    // Takes hex colours of six or three digits anywhere in the value, so each stop of a gradient
    // counts. The word boundary keeps an eight-digit #AARRGGBB from being read as a six-digit
    // colour.
    static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}\\b|#[0-9a-fA-F]{3}\\b"));
    auto it = hex.globalMatch(value);
    while (it.hasNext())
        colours << QColor(it.next().captured(0));
    // Only when no hex colour was found is the whole value tried as a colour name. "transparent"
    // has alpha 0 and "none" is no valid name, so both add nothing.
    if (colours.isEmpty()) {
        const QColor named(value.trimmed());
        if (named.isValid() && named.alpha() == 255)
            colours << named;
    }
    return colours;
}

} // namespace

QStringList LookNames()
{
    return {QStringLiteral("Longhorn"), QStringLiteral("iTunes"), QStringLiteral("MacOS"),
            QStringLiteral("XP-1"),     QStringLiteral("XP-2"),   QStringLiteral("XP-3"),
            QStringLiteral("Skin-1"),   QStringLiteral("Skin-2"), QStringLiteral("Skin-3"),
            QStringLiteral("Skin-4")};
}

QHash<QString, QString> LookValues(int position)
{
    // The position indexes kLookFiles, so the range check must come before the lookup.
    if (position < 0 || position >= kLookCount)
        return {};
    return ParseLook(ResourceText(QString::fromLatin1(kLookFiles[position]) + u".look"));
}

// Replaces each key's ${key} in turn; placeholders with no key in the hash are left as written.
// Example: with radius → 3, "border-radius: ${radius}px" becomes "border-radius: 3px".
QString FillTemplate(QString sheet, const QHash<QString, QString>& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        sheet.replace(QStringLiteral("${") + it.key() + u'}', it.value());
    return sheet;
}

QString LookStyleSheet(int position, bool styledMenus)
{
    const QHash<QString, QString> values = LookValues(position);
    // An unknown position or an unreadable colour file gives no sheet at all, rather than one with
    // its placeholders unfilled.
    if (values.isEmpty())
        return {};
    QString sheet = ResourceText(QStringLiteral("look.qss"));
    // The menu rules are appended after the shared sheet and filled with the same look values.
    if (styledMenus)
        sheet += ResourceText(QStringLiteral("lookmenus.qss"));
    return FillTemplate(sheet, values);
}

QPalette LookPalette(int position)
{
    const QHash<QString, QString> v = LookValues(position);
    if (v.isEmpty())
        return QGuiApplication::palette();
    // A name the file lacks gives an empty string and so an invalid QColor.
    auto c = [&v](const char* name) { return QColor(v.value(QString::fromLatin1(name))); };
    // Starts from a default palette and sets each role from one of the look's names. Some names
    // serve two roles: highlight also for Link, windowText also for Shadow, highlightText also for
    // BrightText.
    QPalette p;
    p.setColor(QPalette::Window, c("window"));
    p.setColor(QPalette::WindowText, c("windowText"));
    p.setColor(QPalette::Base, c("base"));
    p.setColor(QPalette::AlternateBase, c("altBase"));
    p.setColor(QPalette::Text, c("text"));
    p.setColor(QPalette::Button, c("button2"));
    p.setColor(QPalette::ButtonText, c("buttonText"));
    p.setColor(QPalette::Highlight, c("highlight"));
    p.setColor(QPalette::HighlightedText, c("highlightText"));
    p.setColor(QPalette::ToolTipBase, c("tip"));
    p.setColor(QPalette::ToolTipText, c("tipText"));
    p.setColor(QPalette::PlaceholderText, c("disabled"));
    p.setColor(QPalette::Link, c("highlight"));
    p.setColor(QPalette::BrightText, c("highlightText"));
    p.setColor(QPalette::Light, c("button1"));
    p.setColor(QPalette::Midlight, c("hover2"));
    p.setColor(QPalette::Mid, c("border"));
    p.setColor(QPalette::Dark, c("buttonBorder"));
    p.setColor(QPalette::Shadow, c("windowText"));
    // Only the Disabled group of these three text roles gets the look's "disabled" colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c("disabled"));
    return p;
}

QString NativeStyleSheet(bool styledMenus)
{
    // native.qss is used as written, with no placeholders filled. Only the menu rules get values,
    // and those come from flatmenus.look, not from any look.
    QString sheet = ResourceText(QStringLiteral("native.qss"));
    if (styledMenus)
        sheet += FillTemplate(ResourceText(QStringLiteral("lookmenus.qss")),
                              ParseLook(ResourceText(QStringLiteral("flatmenus.look"))));
    return sheet;
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The +0.05 on both sides is the WCAG flare term. Example: white (1) on black (0) gives 1.05 /
    // 0.05 = 21; two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QList<SheetColourRule> SheetColourRules(const QString& given)
{
    QString sheet = given;
    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/"),
                                             QRegularExpression::DotMatchesEverythingOption);
    sheet.remove(comments);
    QList<SheetColourRule> rules;
    qsizetype from = 0;
    // Each pass takes the text from 'from' up to the next { as selectors, and up to the following
    // } as the body. The loop ends when either brace is missing. Example: "QMenu { color: #000;
    // background: #fff }" gives selectors QMenu, a black text colour and one white background.
    while (true) {
        const qsizetype open = sheet.indexOf(u'{', from);
        const qsizetype close = open < 0 ? -1 : sheet.indexOf(u'}', open);
        if (close < 0)
            break;
        SheetColourRule rule;
        rule.selectors = sheet.mid(from, open - from).simplified();
        // Declarations split on ;, and each splits at its first colon, so a value may contain
        // colons. A later declaration of the same property overwrites an earlier one.
        for (const QString& declaration : sheet.mid(open + 1, close - open - 1).split(u';')) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon < 0)
                continue;
            const QString property = declaration.left(colon).trimmed();
            const QString value = declaration.mid(colon + 1).trimmed();
            if (property == u"color")
                rule.color = QColor(value);
            else if (property == u"background" || property == u"background-color")
                rule.backgrounds = BackgroundColours(value);
            else if (property == u"selection-color")
                rule.selectionColor = QColor(value);
            else if (property == u"selection-background-color")
                rule.selectionBackgrounds = BackgroundColours(value);
        }
        // A rule that sets neither text colour is dropped; nothing in it needs checking against
        // its backgrounds.
        if (rule.color.isValid() || rule.selectionColor.isValid())
            rules << rule;
        from = close + 1;
    }
    return rules;
}

QSize FontScaledSize(const QSize& design, const QFont& font)
{
    // The sizes were laid out for an 8-point face whose lines are 13 pixels high and
    // whose average letter is 5 pixels wide.
    const QFontMetricsF metrics(font);
    // Each axis has its own factor, floored at 1 so a smaller font never shrinks the size, and the
    // result is rounded up. Example: average width 6 and height 16 give 1.2 and about 1.231,
    // turning 518×571 into 622×703.
    const double across = std::max(1.0, metrics.averageCharWidth() / 5.0);
    const double down = std::max(1.0, metrics.height() / 13.0);
    return {int(std::ceil(design.width() * across)), int(std::ceil(design.height() * down))};
}

} // namespace vevez
