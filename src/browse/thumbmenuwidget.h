#pragma once

#include "thumbmenu.h"

#include <functional>

class QMenu;

namespace vevez {

// Empties the menu and fills it from the items; a triggered item calls back with its
// id and tag (the star number of a favourite folder).
void FillThumbMenu(QMenu* menu, const QList<ThumbMenuItem>& items,
                   const std::function<void(const QString& id, int tag)>& triggered);

} // namespace vevez
