#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;
class QMediaPlayer;
class QPushButton;
class QTimer;

// "Favoritas Actualizadas!": the notice that slides up in the corner of the screen when
// the watcher found changed pages, with an optional sound; it closes by itself after
// ten seconds. "Ver Favoritas" asks for the changed pages to be shown.

namespace vevez {

// Makes a notice that slides up in a corner frameless, with its window title drawn as a
// caption line of its own (window managers would otherwise add window buttons), and
// returns the grid for its content. Call after the object name and title are set.
QGridLayout* FramelessNoticeLayout(QDialog* notice);

class TFHint_FavNet : public QDialog
{
    Q_OBJECT
public:
    TFHint_FavNet(int count, const QString& soundFile, QWidget* parent = nullptr);
    ~TFHint_FavNet() override;

    // Whether the user pressed "Ver Favoritas".
    bool viewRequested() const { return mView; }

    QLabel *imgHint = nullptr, *lbTot = nullptr, *lbTxt = nullptr;
    QLabel* lbCaption = nullptr; // the caption, drawn by the notice itself
    QPushButton *btView = nullptr, *btOK = nullptr;
    QTimer *TimerShow = nullptr, *TimerDown = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TimerShowTimer();

    int mCount;
    QString mSound;
    bool mShown = false;
    bool mView = false;
    QMediaPlayer* MP = nullptr;
};

// The text under the count: one page or several.
QString FavNetNoticeText(int count);

} // namespace vevez
