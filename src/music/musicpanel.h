#pragma once

#include "musiclist.h"
#include "musicplayer.h"

#include <QProgressBar>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;
class QTableView;
class QToolButton;

namespace vevez {

// The bar under the list that also seeks: a left press asks for the position under it.
class MusicSeekBar : public QProgressBar
{
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
signals:
    void seekRequested(int x, int width);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The music panel PanelMusic: the list sgMusic and, under it (Panel8), the player's
// buttons maplayer, the seek bar pBarMusic, the time display stTime and the volume bar
// barSound. It plays what the list shows, wherever the rows came from.
class MusicPanel : public QWidget
{
    Q_OBJECT

public:
    explicit MusicPanel(QWidget* parent = nullptr);

    MusicListModel* model() const { return mModel; }
    MusicPlayer* player() const { return mPlayer; }

    // Replaces the rows; the seek bar returns to 0. The player is not stopped (a folder
    // chosen in the tree stops it through resetPlayer()).
    void setRows(QList<MusicRow> rows);
    // Stops the player and makes the first row the one Play starts.
    void resetPlayer();
    // The selected rows, in list order.
    QList<int> selectedRows() const;
    void selectRow(int row);

    // Shows errors to the user (a message box in the program; tests record them).
    void setErrorReporter(std::function<void(const QString&)> report);

    QTableView* sgMusic = nullptr;
    QWidget* Panel8 = nullptr;
    QWidget* maplayer = nullptr;
    QToolButton *btPlay = nullptr, *btPause = nullptr, *btStop = nullptr, *btNext = nullptr,
                *btPrev = nullptr;
    QSlider* barSound = nullptr;
    MusicSeekBar* pBarMusic = nullptr;
    QLabel* stTime = nullptr;
    QLabel* lbNoSound = nullptr; // shown while the system has no sound output

signals:
    // The tray hint of what plays ("Vevez" when nothing does).
    void hintChanged(const QString& hint);
    void selectionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyButtons(unsigned buttons);
    void showProgress(qint64 position, qint64 length);
    void onFailed(int row, const QString& file, bool fromDoubleClick, PlayFailure why);
    int selectedRow() const;

    MusicListModel* mModel = nullptr;
    MusicPlayer* mPlayer = nullptr;
    bool mWatchingOutputs = false;
    std::function<void(const QString&)> mReport;
};

// The pictures of the list's first cell: a note, and a red note for the row that plays.
QIcon MusicNoteIcon(bool playing);

} // namespace vevez
