#pragma once

#include "widgets/cornernotice.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// "Favoritas Actualizadas!": the notice that slides up in the corner of the screen when
// the watcher found changed pages, with an optional sound; it closes by itself after
// ten seconds. "Ver Favoritas" asks for the changed pages to be shown.

namespace vevez {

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
};

// The text under the count: one page or several.
QString FavNetNoticeText(int count);

} // namespace vevez
