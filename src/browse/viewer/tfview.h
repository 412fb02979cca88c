#pragma once

#include "browse/viewer/photoprefetcher.h"
#include "browse/viewer/viewerstate.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QFrame;

namespace vevez {

class DecoderFailureNotice;
class PhotoView;

// What the viewer needs from the rest of the program, handed in by the main window so
// that the viewer depends on nothing above it.
struct ViewerServices
{
    // Photo favourite folders (star number, name) in menu order.
    std::function<QList<QPair<int, QString>>()> photoFavouriteFolders;
    // Stores the photo (folder without trailing separator, file name) in the folder.
    std::function<bool(int star, const QString& folder, const QString& name, QString* error)>
        addFavourite;
    // The start-up progress window: (maximum, position, text), and hiding it.
    std::function<void(int maximum, int position, const QString& text)> showProgress;
    std::function<void()> hideProgress;
    // Decodes a whole photo; by default the picture reader of the platform.
    std::function<QImage(const QString& file, bool fastRaw)> decode;
    // Makes a picture file the desktop wallpaper; by default the platform's.
    std::function<bool(const QString& file, QString* error)> setWallpaper;
    // Where the wallpaper bitmap is written; by default the home folder.
    QString wallpaperFolder;
    // A photo that had made the decoder fail was read again here, as the user asked: the
    // rest of the program follows what came of it (its thumbnail, its index row).
    std::function<void(const QString& file)> photoReadAgain;
};

// "Visualização de fotos": one photo at a time, full size, stepping through a list.
// Nothing it does is ever written to the photo file.
class TFView : public QDialog
{
    Q_OBJECT

public:
    explicit TFView(ViewerServices services, QWidget* parent = nullptr);
    ~TFView() override;

    // The inputs, all set before the window is shown.
    QString IniFileName;
    QString FileName;
    QStringList FileList;
    int FileIndex = 0;
    bool NoFavourites = false;
    bool StayOnTop = false;
    // The main window's copy of Sizes/ViewFastRAW, which the loader follows.
    bool FastRaw = false;

    // Error boxes go through here; tests capture them instead of showing a box.
    void setErrorReporter(std::function<void(const QString&)> reporter);

    int currentIndex() const { return mState ? mState->index() : -1; }
    bool fitMode() const { return mState && mState->fitMode(); }
    PhotoView* view() const { return IEView; }
    // False while nothing, or the "cannot be shown" notice, is on screen.
    bool hasPhoto() const;
    // True once the photo has been decoded ahead and stepping to it will not wait.
    bool isDecodedAhead(const QString& file) const;

    // The controls, by their design names.
    QStatusBar* SBar = nullptr;
    QLabel* mPanels[4] = {};
    QProgressBar* PBar = nullptr;
    QToolBar* TBar = nullptr;
    QToolButton *btWallpaper = nullptr, *btPS = nullptr, *btAutoWhite = nullptr,
                *btAutoGray = nullptr, *btFav = nullptr, *btNormalSize = nullptr,
                *btAdjustSize = nullptr, *btRotateLeft = nullptr, *btRotateRight = nullptr,
                *btPrevious = nullptr, *btNext = nullptr, *btFechar = nullptr;
    QFrame* PanelView = nullptr;
    PhotoView* IEView = nullptr;
    // Above the view while the photo shown made the decoder fail: why, and a button
    // to read it again.
    DecoderFailureNotice* PanelDecoderFailure = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu *PopMnuFav = nullptr, *MnuFavoritas = nullptr;
    QAction* mnuFull_RAW = nullptr;
    QTimer* TimerFit = nullptr;

public slots:
    void btPreviousClick();
    void btNextClick();
    void btNormalSizeClick();
    void btAdjustSizeClick();
    void btRotateLeftClick();
    void btRotateRightClick();
    void btAutoWhiteClick();
    void btAutoGrayClick();
    void btWallpaperClick();
    void btPSClick();
    void CopiarparaClipboard1Click();
    void PopMnuFavPopup();
    void mnuFull_RAWClick();
    void TimerFitTimer();
    // Forgets the photo as one that made the decoder fail and reads it again.
    void btReadAgainClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    void setVisible(bool visible) override;

private:
    void buildWindow();
    void fillFavouriteMenu(QMenu* menu, bool withProgress);
    void Favoritas_Click(int star);
    void openPhoto(bool first, ViewerStep step);
    // Shows the photo at the current position (the first opening or a later one).
    void showCurrent(bool first);
    void refreshZoomDisplay();
    void workStarted();
    void workEnded();
    void prefetchNeighbours();
    void restorePlacement();
    void savePlacement();
    void reportError(const QString& text);
    QString settingsFile() const { return IniFileName; }

    ViewerServices mServices;
    std::unique_ptr<ViewerState> mState;
    std::unique_ptr<PhotoPrefetcher> mPrefetcher;
    std::function<void(const QString&)> mErrorReporter;
    bool mFastRawCaptionState = false;
    bool mShown = false;
    bool mUnreadable = false; // the notice of UnreadablePhotoPicture is on screen
    bool mPlacementSaved = false;
};

} // namespace vevez
