#pragma once

#include "catalogue/photometadata.h"
#include "photodetails.h"

#include <QFutureWatcher>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

// The details panel of the selected photo: it puts its controls into the containers
// the main window lays out (histogram panel, the "EXIF" and "IPTC" pages, the preview
// area) and drives them: grids, histogram, the 800-pixel preview with its size line,
// IPTC saving and the two quarter turns. Files are read on a worker thread; a newer
// selection drops an older read.

namespace vevez {

class Catalogue;
class DecoderFailureNotice;
class HistogramView;
class PreviewView;

namespace platform {
enum class QuarterTurn;
}

struct DetailsContainers
{
    QWidget* panelHist = nullptr;
    QTabWidget* pageMeta = nullptr;
    QWidget* tabExif = nullptr;
    QWidget* tabIptc = nullptr;
    QWidget* previewArea = nullptr;
    QToolButton* rotateLeft = nullptr;
    QToolButton* rotateRight = nullptr;
    QLabel* sizeLine = nullptr;
};

class DetailsPanel : public QObject
{
    Q_OBJECT
public:
    // catalogue may be null (no index row follows a turn then).
    DetailsPanel(const DetailsContainers& containers, Catalogue* catalogue, QObject* parent);
    ~DetailsPanel() override;

    void setFastRaw(bool on) { mFastRaw = on; }
    void setShowHistogram(bool on);
    // Where messages go; a warning box on the panel's window by default.
    void setMessageSink(std::function<void(QMessageBox::Icon, const QString&)> sink)
    {
        mMessage = std::move(sink);
    }

    // Empties both grids, the histogram, the preview and the size line.
    void clearDetails();
    // Shows the photo: size line at once, then grids, preview and histogram when read.
    // A file that does not exist only clears the panel.
    void showPhoto(const QString& file);
    // A favourite whose photo is not on disk: its stored thumbnail in the preview,
    // "(Ficheiro não presente)" as the size line and the EXIF values of the stored
    // companion file (empty grid without one).
    void showMissingPhoto(const QByteArray& thumbJpeg, const QByteArray& companion);
    void rotate(platform::QuarterTurn turn);
    void saveIptc();

    QString currentFile() const { return mFile; }
    QString iptcFile() const { return mIptcFile; }
    bool isLoading() const { return mWatcher.isRunning(); }

    QTableWidget* sgEXIF = nullptr;
    QTableWidget* sgIPTC = nullptr;
    QWidget* PanelSaveIPTC = nullptr;
    QPushButton* btSaveIPTC = nullptr;
    QWidget* PanelEXIFCanon = nullptr;
    QPushButton* btEXIFCanon = nullptr;
    HistogramView* Histograma = nullptr;
    PreviewView* IEPreview = nullptr;
    // Over the preview when the photo made the decoder fail: why, and "Tentar ler de novo".
    DecoderFailureNotice* PanelDecoderFailure = nullptr;

    // What a read of the photo brings back (defined in the .cpp).
    struct Loaded;

signals:
    // The grids, preview and size line show the current file.
    void photoShown(const QString& file);
    void photoRotated(const QString& file, bool clockwise);
    void iptcSaved(const QString& file);
    void canonDataRequested(const QString& file);
    // "Tentar ler de novo" on a photo that made the decoder fail.
    void readAgainRequested(const QString& file);
    // PBar: percent while working, -1 when done.
    void busy(int percent);

private:
    void fillIptc(const PhotoMetadata& metadata);
    void applyLoaded();
    void report(QMessageBox::Icon icon, const QString& text);

    DetailsContainers mBox;
    Catalogue* mCatalogue;
    bool mFastRaw = false;
    bool mShowHistogram = false;
    bool mFilling = false;
    QString mFile;
    QString mIptcFile;
    int mRequest = 0;
    QFutureWatcher<std::shared_ptr<Loaded>> mWatcher;
    std::function<void(QMessageBox::Icon, const QString&)> mMessage;
};

} // namespace vevez
