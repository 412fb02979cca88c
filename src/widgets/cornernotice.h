#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;

// The notices that slide up in the bottom right corner of the screen (changed internet
// favourites, new mail): frameless with a caption of their own, rising from the bottom
// edge, with an optional sound once they are up.

namespace vevez {

// Makes a notice frameless, with its window title drawn as a caption line of its own
// (window managers would otherwise add window buttons), and returns the grid for its
// content. Call after the object name and title are set.
QGridLayout* FramelessNoticeLayout(QDialog* notice);

// Puts the notice at the bottom right corner of its screen with only its top 30 pixels
// showing: where the slide starts.
void PlaceNoticeLow(QDialog* notice);

// Slides the notice up from the bottom of its screen until all its 150 pixels show,
// without holding the event loop, then calls risen (unless the notice went first).
void SlideNoticeUp(QDialog* notice, const std::function<void()>& risen);

// Plays the sound file for the notice (nothing when it is empty or not a file).
void PlayNoticeSound(QDialog* notice, const QString& soundFile);

// A notice of how many things changed: half a second after it shows, the count and its
// text are filled in and it rises; once up, the sound plays and it closes by itself after
// ten seconds. "btView" closes it asking for the things to be shown, "btOK" just closes.
// The notice itself lays out the labels and buttons, then calls startTimers().
class CountNotice : public QDialog
{
    Q_OBJECT

public:
    // Whether the user pressed the "view" button.
    bool viewChosen() const { return mView; }

    QLabel *lbTot = nullptr, *lbTxt = nullptr;
    QLabel* lbCaption = nullptr; // the caption, drawn by the notice itself
    QPushButton *btView = nullptr, *btOK = nullptr;
    QTimer *TimerShow = nullptr, *TimerDown = nullptr;

protected:
    // `text` gives the line under the count; `sound` the sound file, asked for when the
    // notice is up.
    CountNotice(int count, std::function<QString(int)> text, std::function<QString()> sound,
                QWidget* parent);
    // Makes the two timers and connects them and the buttons (which must exist).
    void startTimers();
    void showEvent(QShowEvent* event) override;

private:
    void rise();

    int mCount;
    std::function<QString(int)> mText;
    std::function<QString()> mSound;
    bool mView = false;
    bool mShown = false;
};

} // namespace vevez
