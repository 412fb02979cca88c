#pragma once

#include "thumbcell.h"

#include <QList>
#include <QString>
#include <QStringList>

// The lists of files a thumbnail view hands on: to the viewer or the editor (browse
// list) and to the disc burner (burn list).

namespace vevez {

// The file a cell stands for: its file name (folder view, search results) or its top
// text, a separator and its file name (favourites, where the top text is the folder).
QString CellFilePath(const ThumbCell& cell, bool cellsHoldFullPaths);

// With one or no selected cell every cell, otherwise the selected cells only, in view
// order. selectedRows may come in any order.
QStringList CollectBrowseList(const QList<ThumbCell>& cells, const QList<int>& selectedRows,
                              bool cellsHoldFullPaths);

// Adds one file by the companion rule: a name without "CRW" goes in as it is; a CRW
// photo brings every entry of its folder whose name is its stem (up to the first ".")
// followed by "." (the RAW file, its ".THM" and the like), skipping names already in the
// list, compared without regard to case.
void AddBurnFile(QStringList& list, const QString& folder, const QString& name);

// The burn list of a thumbnail view: with fewer than two selected cells every cell,
// else the selected ones; a file taken from a selection or from favourites must exist.
QStringList CollectBurnList(const QList<ThumbCell>& cells, const QList<int>& selectedRows,
                            bool cellsHoldFullPaths);

} // namespace vevez
