#pragma once

#include "slidesteps.h"

#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QScreen;

// The presentation player: photos one after another over the whole work area of a
// screen, with a transition between them and, for a document, its background music.
// Document mode plays a slideshow document; selection mode plays a list of photos with
// the effect and timing of the settings file.

namespace vevez {
class PhotoPrefetcher;
}

namespace vevez::slideshow {

class SlideMusic;
class SlidePictureView;

class TFTrans : public QDialog
{
    Q_OBJECT
public:
    explicit TFTrans(QWidget* parent = nullptr);
    ~TFTrans() override;

    // Inputs, set before Run().
    QString DocumentPath;  // empty: selection mode
    QStringList PhotoList; // selection mode
    QString IniFileName;
    QScreen* TargetScreen = nullptr; // where to play; the primary screen when null
    // Message boxes (tests answer them); the default shows real ones.
    std::function<void(QMessageBox::Icon icon, const QString& text)> message;
    // Reads a photo to fit a box of the given side; the default is the program's reader.
    std::function<QImage(const QString& file, int box)> decode;
    // Random numbers for random effects: 0 ... n - 1.
    SlidePlayerRules::Random random;

    // Reads the settings, shows the key help, then plays modally until the end.
    int Run();

    // The player's state, for the main window's tests and the benchmark.
    const SlidePlayerRules* rules() const { return mRules.get(); }
    SlidePictureView* view() const { return ITView; }
    int stepsRun() const { return mSteps; }
    // Steps whose photo had been decoded before the step came.
    int stepsDecodedAhead() const { return mDecodedAhead; }
    bool musicPlaying() const;

    SlidePictureView* ITView = nullptr;
    QTimer* TimerStart = nullptr;
    QTimer* TimerImages = nullptr;

    static QString KeyHelpText();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect WorkArea() const;
    void FormShow();
    void TimerStartTimer();
    void Step();
    void ITViewClick();
    void Finish();
    void PrefetchNext();
    QImage PhotoFor(const SlideStep& step);

    PlayerSettings mSettings;
    std::unique_ptr<SlidePlayerRules> mRules;
    std::unique_ptr<PhotoPrefetcher> mPrefetcher;
    SlideMusic* MPlayerSlides = nullptr;
    bool mShownOnce = false;
    bool mEnding = false;
    int mSteps = 0;
    int mDecodedAhead = 0;
};

} // namespace vevez::slideshow
