#pragma once

#include <QWidget>

class QPushButton;

// A collapsible bar of the editor's left column: a 25-pixel header that opens or closes
// the page below it. The window keeps only one bar open at a time.

namespace vevez::editor {

class EditorBar : public QWidget
{
    Q_OBJECT

public:
    EditorBar(const QString& caption, QWidget* page, QWidget* parent = nullptr);

    bool isCollapsed() const { return mCollapsed; }
    void setCollapsed(bool collapsed);
    QPushButton* header() const { return mHeader; }
    QWidget* page() const { return mPage; }

signals:
    // The header was clicked: the bar is about to open (false) or close (true).
    void collapsing(bool collapsed);

private:
    QPushButton* mHeader;
    QWidget* mPage;
    bool mCollapsed = true;
};

} // namespace vevez::editor
