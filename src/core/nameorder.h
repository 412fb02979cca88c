#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <vector>

// The order in which the program shows file names: Portuguese collation, letters without
// regard to case, and digits compared as numbers ("IMG_2" before "IMG_10"). The file
// system returns names in no particular order, so every listing goes through this.

namespace vevez {

QCollator NameCollator();

// Ties (names equal to the collator, like "a.jpg" and "A.jpg") fall back on the code
// points, so the order never depends on the order the names came in.
bool NameLess(const QCollator& collator, const QString& a, const QString& b);

void SortNames(QStringList& names);

// Sorts items by the name key(item) gives. Each name's collation key is made once, so a
// folder of thousands of files sorts without thousands of collator calls per file.
template <typename List, typename KeyOf> void SortByName(List& items, KeyOf key)
{
    if (items.size() < 2)
        return;
    const QCollator collator = NameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(items.size()));
    for (const auto& item : items)
        keys.push_back(collator.sortKey(key(item)));
    std::vector<int> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        if (c != 0)
            return c < 0;
        return key(items[a]) < key(items[b]);
    });
    List sorted;
    sorted.reserve(items.size());
    for (int i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

} // namespace vevez
