#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPalette>
#include <QSize>
#include <QString>
#include <QStringList>

// The ten window looks ("skins") built into the program. Each is a style sheet made from
// one shared sheet and the look's own colour file, plus the palette of the same colours,
// so that what Qt draws itself (focus frames, disabled text, the native parts of a
// dialog) matches what the sheet draws. The files are compiled in (looks.qrc).

namespace vevez {

inline constexpr int kLookCount = 10;

// The names the user chooses from, by position.
QStringList LookNames();

// A look's colours by name ("window", "highlight", ... and "radius"), as its file gives
// them. Empty for a position outside 0 ... kLookCount - 1.
QHash<QString, QString> LookValues(int position);

// The whole style sheet of the look; without the menu rules when the user wants
// standard menus. Empty for a position outside the range.
QString LookStyleSheet(int position, bool styledMenus);
// The palette of the look (the style's own palette for a position outside the range).
QPalette LookPalette(int position);

// Without a skin: the program's own small touches over the platform's look, and the
// styled menus when they are wanted.
QString NativeStyleSheet(bool styledMenus);

// The sheet with every ${name} replaced by its value; names without a value stay.
QString FillTemplate(QString sheet, const QHash<QString, QString>& values);

// WCAG contrast ratio of two opaque colours: 1 (same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// One rule of a style sheet as the contrast check sees it: its selectors, the text
// colour and the colours of its background (one, or each stop of a gradient).
struct SheetColourRule
{
    QString selectors;
    QColor color;
    QList<QColor> backgrounds;
    QColor selectionColor;
    QList<QColor> selectionBackgrounds;
};
// Every rule of the sheet that names a text colour, with the colours it puts under it.
QList<SheetColourRule> SheetColourRules(const QString& sheet);

// A fixed dialog size given for the classic 8-point interface font, grown for the font
// in use so that no caption is cut (never shrunk below the design).
QSize FontScaledSize(const QSize& design, const QFont& font);

} // namespace vevez
