#pragma once

#include "editor/curves.h"

#include <QImage>
#include <QObject>
#include <QWidget>

class QPainter;

// The colour-curves controls of the editor: the box where the curves are drawn and edited
// over the photo's histogram, and the preview that shows the curves over the working view
// without touching the picture.

namespace vevez::editor {

class EditView;

// A press on the curve picks the nearest control point within reach or adds one where the
// press was; a drag moves it between its neighbours; dragging a point out of the box, a
// right click on it or the Delete key removes it, as long as two points remain. The arrow keys nudge the picked
// point. In functions mode the box only shows the three channel functions.
class CurvesEditor : public QWidget
{
    Q_OBJECT

public:
    explicit CurvesEditor(QWidget* parent = nullptr);

    const ColourCurves& curves() const { return mCurves; }
    // Each of these reports changeCurve.
    void setCurves(const ColourCurves& curves);
    void resetCurves();
    void setFunctions(const ChannelFunctions& functions);

    CurveChannel channel() const { return mChannel; }
    void setChannel(CurveChannel channel);

    // The picture whose red, green and blue histograms are drawn behind the curves.
    void setHistogramSource(const QImage& image);

    // Where a curve point (0..255 both ways) lies in the box, and back.
    QPointF toWidget(const QPointF& curvePoint) const;
    QPointF toCurve(const QPointF& widgetPoint) const;
    QRectF plotRect() const;

    QSize sizeHint() const override { return {188, 188}; }
    QSize minimumSizeHint() const override { return {120, 120}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

signals:
    // Any change of the curves: a point added, moved or removed, a reset, a file read,
    // functions chosen.
    void changeCurve();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int pointAt(const QPointF& widgetPoint) const;
    void placeDragged(const QPointF& widgetPoint);
    void removePoint(int index);
    void updateCursor();
    void drawHistograms(QPainter& painter, const QRectF& plot) const;
    void drawCurve(QPainter& painter, const QRectF& plot, const CurveTable* table,
                   const CurvePoints* points, const QColor& colour, qreal width) const;

    ColourCurves mCurves;
    CurveChannel mChannel = CurveChannel::Composite;
    ChannelHistograms mHistograms{};
    bool mHasHistograms = false;
    int mSelected = -1;
    // While dragging: the curve without the dragged point, and where the point is.
    bool mDragging = false;
    bool mDraggedOut = false;
    int mDragIndex = -1;
    CurvePoints mOthers;
    QPointF mDragged;
};

// Shows the curves over the working view: what the view shows is passed through the
// lookup tables at the view's own size and drawn over it, inside the selection when there
// is one. The shown part is kept, so a change of the curves costs one look-up per shown
// pixel; a change of zoom, scroll or picture takes the part again.
class CurvesPreview : public QObject
{
    Q_OBJECT

public:
    explicit CurvesPreview(EditView* view);

    // Identity tables draw nothing.
    void setLookups(const CurveLookups& lookups);
    // What the last drawing put over the view (null when it drew nothing), and where.
    const QImage& lastDrawn() const { return mPreview; }
    QPoint lastPlace() const { return mPlace; }

private:
    void draw(QPainter& painter);

    EditView* mView;
    CurveLookups mLookups{};
    bool mIdentity = true;
    bool mStale = true;
    QImage mShown, mPreview;
    qint64 mShownKey = 0;
    QRectF mSource;
    QSize mSize;
    QRect mArea;
    QPoint mPlace;
};

} // namespace vevez::editor
