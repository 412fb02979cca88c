#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

namespace vevez {

// The width a window needs for its caption to show whole in the title bar: the text in
// a bold title font, plus the window's icon and its buttons. Small dialogs are widened
// to it so the desktop never cuts their caption ("Tamanh… iaturas").
inline int TitleFitWidth(const QString& title)
{
    QFont font = QGuiApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.1);
    return QFontMetrics(font).horizontalAdvance(title) + 140;
}

} // namespace vevez
