#pragma once

#include <QWidget>

class QLabel;
class QFrame;

namespace vevez {

class PhotoView;

// The hover-zoom window: a larger picture of the thumbnail under the mouse, with its
// pixel size, resolution and file size underneath. Made once, hidden between uses.
class TFZoomThumb : public QWidget
{
    Q_OBJECT

public:
    explicit TFZoomThumb(QWidget* parent = nullptr);

    void setFile(const QString& file) { mFile = file; }
    QString file() const { return mFile; }
    // Reads the picture (600 pixels, full quality) into the view.
    void LoadZoomPicture();

    PhotoView* IEZoomView = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* lbProp = nullptr;

signals:
    // Emitted each time the window shows (the hover zoom then stops its timer).
    void shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString mFile;
};

} // namespace vevez
