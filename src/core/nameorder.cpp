/*
 * Builds the program's name collator, a comparison that breaks collator ties by code points, and a
 * list sort that reuses the header's keyed sort with each name as its own key.
 */
#include "nameorder.h"

#include <QLocale>

namespace vevez {

QCollator NameCollator()
{
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

bool NameLess(const QCollator& collator, const QString& a, const QString& b)
{
    const int c = collator.compare(a, b);
    return c != 0 ? c < 0 : a < b;
}

void SortNames(QStringList& names)
{
    SortByName(names, [](const QString& name) -> const QString& { return name; });
}

} // namespace vevez
