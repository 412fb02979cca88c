/*
 * Turns the cells of a thumbnail view and its selected rows into lists of file paths. A shared
 * helper picks the rows: every cell when fewer rows than a minimum are selected, otherwise the
 * selected rows in view order. Each chosen cell becomes a path, either as stored or joined from
 * its folder and name. The burn list also checks that files exist and passes each one through the
 * CRW companion rule, which can add several files for one cell.
 */
#include "browselists.h"

#include "catalogue/photoindex.h"
#include "core/nameorder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vevez {

namespace {

// Example with cellCount 5 and minimum 2: selection {2} gives {0,1,2,3,4}. Selection {3,1,3,7} is
// sorted and loses the repeated 3 and the 7, which lies outside the cells, giving {1,3}. The
// minimum is checked before repeats go, so {3,3} yields just {3}, and a selection wholly out of
// range yields an empty list.
QList<int> chosenRows(int cellCount, QList<int> selectedRows, int minimumSelection)
{
    QList<int> rows;
    if (selectedRows.size() < minimumSelection) {
        rows.reserve(cellCount);
        for (int i = 0; i < cellCount; ++i)
            rows.append(i);
        return rows;
    }
    std::sort(selectedRows.begin(), selectedRows.end());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    for (const int row : std::as_const(selectedRows)) {
        if (row >= 0 && row < cellCount)
            rows.append(row);
    }
    return rows;
}

bool containsNoCase(const QStringList& list, const QString& path)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const QString& item) {
        return item.compare(path, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

QString CellFilePath(const ThumbCell& cell, bool cellsHoldFullPaths)
{
    if (cellsHoldFullPaths)
        return cell.fileName;
    return IndexFilePath(cell.topText, cell.fileName);
}

QStringList CollectBrowseList(const QList<ThumbCell>& cells, const QList<int>& selectedRows,
                              bool cellsHoldFullPaths)
{
    QStringList list;
    for (const int row : chosenRows(int(cells.size()), selectedRows, 2))
        list.append(CellFilePath(cells.at(row), cellsHoldFullPaths));
    return list;
}

void AddBurnFile(QStringList& list, const QString& folder, const QString& name)
{
    // The test looks for "CRW" anywhere in the upper-cased name, not only in its extension.
    if (!name.toUpper().contains(QLatin1String("CRW"))) {
        list.append(IndexFilePath(folder, name));
        return;
    }
    // For "IMG_0001.CRW" the stem is "IMG_0001.", which takes "IMG_0001.CRW" and "IMG_0001.THM"
    // but not "IMG_00010.JPG". Only entries found on disk go in, so when the folder cannot be
    // read, not even the named file is added.
    const QString stem = name.section(u'.', 0, 0) + u'.';
    QStringList companions =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Companions enter in the order SortNames gives, not the order of the folder listing.
    SortNames(companions);
    for (const QString& entry : std::as_const(companions)) {
        if (!entry.startsWith(stem, Qt::CaseInsensitive))
            continue;
        const QString path = IndexFilePath(folder, entry);
        if (!containsNoCase(list, path))
            list.append(path);
    }
}

QStringList CollectBurnList(const QList<ThumbCell>& cells, const QList<int>& selectedRows,
                            bool cellsHoldFullPaths)
{
    QStringList list;
    // Counted before repeats are removed, matching the threshold chosenRows uses. When every cell
    // of a folder view is taken (full paths, no selection), the existence check is skipped.
    const bool fromSelection = selectedRows.size() >= 2;
    for (const int row : chosenRows(int(cells.size()), selectedRows, 2)) {
        const QString path = CellFilePath(cells.at(row), cellsHoldFullPaths);
        if ((fromSelection || !cellsHoldFullPaths) && !QFileInfo::exists(path))
            continue;
        const QFileInfo info(path);
        AddBurnFile(list, QDir::toNativeSeparators(info.path()), info.fileName());
    }
    return list;
}

} // namespace vevez
