/*
 * Builds a collapsible bar: a flat header button with a blue gradient, stacked above a page that
 * starts hidden to match the bar's initial collapsed state. Clicking the header announces the new
 * state and then switches the page's visibility.
 */
#include "editorbar.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vevez::editor {

EditorBar::EditorBar(const QString& caption, QWidget* page, QWidget* parent)
    : QWidget(parent), mHeader(new QPushButton(caption, this)), mPage(page)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mHeader->setFixedHeight(25);
    mHeader->setFlat(true);
    mHeader->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; font: bold 9pt 'Tahoma'; text-align: left; padding-left: 6px;"
        " border: none; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 #1c3f94, stop:1 #6d8fd6); }"));
    layout->addWidget(mHeader);
    // The bar becomes the page's Qt parent, so the page is deleted along with the bar.
    mPage->setParent(this);
    layout->addWidget(mPage);
    mPage->hide();
    connect(mHeader, &QPushButton::clicked, this, [this] {
        // The window may close the other bars while told; this one does as clicked.
        const bool collapsed = !mCollapsed;
        emit collapsing(collapsed);
        setCollapsed(collapsed);
    });
}

void EditorBar::setCollapsed(bool collapsed)
{
    // Only the page is shown or hidden; the header stays visible, so the bar can always be opened
    // again.
    mCollapsed = collapsed;
    mPage->setVisible(!collapsed);
}

} // namespace vevez::editor
