/*
 * Builds the foldable bars of the left column and the group that lines them up. Each
 * CollapsibleBar owns a header button and a body widget; a header click emits headerClicked, then
 * flips the expanded state, which shows or hides the body, redraws the arrow, changes the bar's
 * vertical size policy and emits expandedChanged. BarGroup listens to that signal from every added
 * bar, folds the other bars when one opens, then resets stretch factors so the open bar fills the
 * free height. Its mAdjusting flag stops the nested setExpanded calls from re-entering the group's
 * handler.
 */
#include "collapsiblebar.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {

CollapsibleBar::CollapsibleBar(const QString& caption, const QString& hint, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mHeader = new QToolButton(this);
    mHeader->setObjectName(QStringLiteral("header"));
    mHeader->setText(caption);
    mHeader->setToolTip(hint);
    mHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mHeader->setMinimumHeight(24);
    mHeader->setAutoRaise(false);
    QFont bold = mHeader->font();
    bold.setBold(true);
    mHeader->setFont(bold);
    // Its colours come from the window look (options/looks).
    layout->addWidget(mHeader);

    mBody = new QWidget(this);
    mBodyLayout = new QVBoxLayout(mBody);
    mBodyLayout->setContentsMargins(2, 2, 2, 2);
    mBodyLayout->setSpacing(2);
    layout->addWidget(mBody, 1);

    // The arrow is drawn in the header's text colour, which the window look sets.
    mHeader->installEventFilter(this);
    // headerClicked goes out before the state flips, so a listener still sees the old value
    // through isExpanded().
    connect(mHeader, &QToolButton::clicked, this, [this] {
        emit headerClicked();
        setExpanded(!mExpanded);
    });
    // mExpanded starts true, so a new bar shows an open body and the up arrow.
    updateArrow();
}

void CollapsibleBar::setExpanded(bool expanded)
{
    // Without this return, folding bars that are already folded would emit expandedChanged and
    // make BarGroup relayout for nothing.
    if (expanded == mExpanded)
        return;
    mExpanded = expanded;
    mBody->setVisible(expanded);
    updateArrow();
    emit expandedChanged(expanded);
}

void CollapsibleBar::updateArrow()
{
    // The pixmap holds physical pixels: at ratio 2 it is 24 by 24 but still counts as 12 by 12
    // logical, so the arrow stays sharp.
    const qreal ratio = mHeader->devicePixelRatioF();
    const int side = 12;
    QPixmap arrow(QSize(side, side) * ratio);
    arrow.setDevicePixelRatio(ratio);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mHeader->palette().color(QPalette::ButtonText));
    // Up while the bar is open (a click folds it), down while it is folded.
    const QPolygonF up({QPointF(1, 9), QPointF(11, 9), QPointF(6, 3)});
    const QPolygonF down({QPointF(1, 3), QPointF(11, 3), QPointF(6, 9)});
    painter.drawPolygon(mExpanded ? up : down);
    painter.end();
    mHeader->setIcon(QIcon(arrow));
    // A folded bar gets a fixed height and shrinks to its header; an open bar may grow vertically.
    setSizePolicy(QSizePolicy::Preferred, mExpanded ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

bool CollapsibleBar::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow's colour is read from the palette only when it is drawn, so a look or style change
    // needs a redraw. The base filter still passes the event on to the header.
    if (watched == mHeader &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        updateArrow();
    return QWidget::eventFilter(watched, event);
}

BarGroup::BarGroup(QWidget* parent) : QWidget(parent)
{
    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(2, 2, 2, 2);
    mLayout->setSpacing(3);
    // The stretch is always the layout's last item: addBar inserts before it and relayout reaches
    // it at count() - 1.
    mLayout->addStretch(1);
}

void BarGroup::addBar(CollapsibleBar* bar)
{
    mLayout->insertWidget(mLayout->count() - 1, bar);
    mBars.append(bar);
    connect(bar, &CollapsibleBar::expandedChanged, this,
            [this, bar](bool expanded) { barChanged(bar, expanded); });
    relayout();
}

void BarGroup::barChanged(CollapsibleBar* bar, bool expanded)
{
    // Set while this call folds the other bars; their own expandedChanged signals come back here
    // and must stop, so relayout and arrangementChanged happen once.
    if (mAdjusting)
        return;
    mAdjusting = true;
    // Only an opening folds the others; folding a bar leaves the rest as they are.
    if (expanded) {
        for (CollapsibleBar* other : std::as_const(mBars)) {
            if (other != bar)
                other->setExpanded(false);
        }
    }
    mAdjusting = false;
    relayout();
    emit arrangementChanged();
}

void BarGroup::relayout()
{
    // The expanded bar takes the free height; with every bar folded the headers stay
    // together at the top.
    bool anyExpanded = false;
    for (CollapsibleBar* bar : std::as_const(mBars)) {
        mLayout->setStretchFactor(bar, bar->isExpanded() ? 1 : 0);
        anyExpanded = anyExpanded || bar->isExpanded();
    }
    // The trailing stretch takes the spare height only when every bar is folded.
    mLayout->setStretch(mLayout->count() - 1, anyExpanded ? 0 : 1);
}

} // namespace vevez
