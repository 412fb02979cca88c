#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

// A bar of the left column: a header button and a body that folds away. Bars placed in
// one BarGroup behave as a set: expanding one collapses the others, and the expanded
// bar takes all the height left by the headers.

namespace vevez {

class CollapsibleBar : public QWidget
{
    Q_OBJECT
public:
    CollapsibleBar(const QString& caption, const QString& hint, QWidget* parent = nullptr);

    bool isExpanded() const { return mExpanded; }
    void setExpanded(bool expanded);
    QWidget* body() const { return mBody; }
    QVBoxLayout* bodyLayout() const { return mBodyLayout; }
    QToolButton* header() const { return mHeader; }

signals:
    // The user clicked the header (before the bar folds or unfolds).
    void headerClicked();
    void expandedChanged(bool expanded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateArrow();

    QToolButton* mHeader = nullptr;
    QWidget* mBody = nullptr;
    QVBoxLayout* mBodyLayout = nullptr;
    bool mExpanded = true;
};

class BarGroup : public QWidget
{
    Q_OBJECT
public:
    explicit BarGroup(QWidget* parent = nullptr);
    void addBar(CollapsibleBar* bar);
    const QList<CollapsibleBar*>& bars() const { return mBars; }

signals:
    // Emitted once after a bar was expanded or collapsed and the others followed.
    void arrangementChanged();

private:
    void barChanged(CollapsibleBar* bar, bool expanded);
    void relayout();

    QVBoxLayout* mLayout = nullptr;
    QList<CollapsibleBar*> mBars;
    bool mAdjusting = false;
};

} // namespace vevez
