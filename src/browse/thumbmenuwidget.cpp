/*
 * Turns the widget-free item list into QMenu actions, recursing into sub-menus. Every triggered
 * action is routed to a single callback with its id and tag.
 */
#include "thumbmenuwidget.h"

#include <QMenu>

namespace vevez {

void FillThumbMenu(QMenu* menu, const QList<ThumbMenuItem>& items,
                   const std::function<void(const QString& id, int tag)>& triggered)
{
    // clear() leaves the sub-menus of the last opening alive as children; they go too.
    menu->clear();
    qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    for (const ThumbMenuItem& item : items) {
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        // An add-to-favourites parent, marked by tag 0, becomes a sub-menu even with no folders,
        // so it shows as a disabled sub-menu rather than a plain action.
        if (!item.children.isEmpty() ||
            (item.id == QLatin1String("mnuThAddFavourite") && item.tag == 0)) {
            QMenu* sub = menu->addMenu(item.caption);
            sub->setObjectName(item.id);
            // Both the sub-menu and its action carry the id as objectName, so a lookup by name
            // finds either one.
            sub->menuAction()->setObjectName(item.id);
            sub->setEnabled(item.enabled);
            FillThumbMenu(sub, item.children, triggered);
            continue;
        }
        QAction* action = menu->addAction(item.caption);
        action->setObjectName(item.id);
        action->setEnabled(item.enabled);
        action->setData(item.tag);
        const QString id = item.id;
        const int tag = item.tag;
        // The id and tag are captured by value, and the menu is the connection's context. An empty
        // callback makes the action do nothing.
        QObject::connect(action, &QAction::triggered, menu, [triggered, id, tag] {
            if (triggered)
                triggered(id, tag);
        });
    }
}

} // namespace vevez
