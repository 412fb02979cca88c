/*
 * Builds the music panel: the grid sgMusic on top of MusicListModel, and below it a bar with the
 * player buttons, the seek bar, the time label and the volume slider. MusicPlayer owns playback
 * and gets its tracks through two callbacks that read the model, so the rows the grid shows are
 * the tracks it plays. Clicks go to the player, and the player's signals come back to enable
 * buttons, mark and select the playing row, move the seek bar, change the time text and report
 * failures. A notice about missing sound output is tied to SoundOutputs the first time the panel
 * is shown.
 */
#include "musicpanel.h"

#include "platform/soundoutputs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace vevez {
namespace {

QToolButton* playerButton(QWidget* parent, QHBoxLayout* layout, const char* name,
                          QStyle::StandardPixmap icon, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Every button starts disabled until the player's first buttonsChanged runs applyButtons.
    button->setEnabled(false); // only the program enables them
    layout->addWidget(button);
    return button;
}

} // namespace

QIcon MusicNoteIcon(bool playing)
{
    // A 16 by 16 transparent picture: two filled note heads, a stem rising from each, and a thick
    // beam joining the stem tops, red while playing and dark blue otherwise.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = playing ? QColor(200, 30, 30) : QColor(40, 60, 120);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QRectF(2.5, 10, 5, 4));
    p.drawEllipse(QRectF(9.5, 8.5, 5, 4));
    p.setPen(QPen(ink, 1.4));
    p.drawLine(QPointF(7.2, 12), QPointF(7.2, 2.5));
    p.drawLine(QPointF(14.2, 10.5), QPointF(14.2, 1.5));
    p.setPen(QPen(ink, 2.4));
    p.drawLine(QPointF(7.2, 3), QPointF(14.2, 2));
    return QIcon(pixmap);
}

void MusicSeekBar::mousePressEvent(QMouseEvent* event)
{
    // Sends the click position and the current width, so the receiver can turn them into a time
    // whatever the bar's size.
    if (event->button() == Qt::LeftButton)
        emit seekRequested(qRound(event->position().x()), width());
    // Accepted for every button, so presses on the bar do not reach the parent.
    event->accept();
}

MusicPanel::MusicPanel(QWidget* parent)
    : QWidget(parent), mModel(new MusicListModel(this)), mPlayer(new MusicPlayer(this))
{
    setObjectName(QStringLiteral("MusicPanel"));
    mModel->setIcons(MusicNoteIcon(false), MusicNoteIcon(true));
    // The default report is a modal error box; setErrorReporter replaces it.
    mReport = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Vevez"), text);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    sgMusic = new QTableView(this);
    sgMusic->setObjectName(QStringLiteral("sgMusic"));
    sgMusic->setModel(mModel);
    sgMusic->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgMusic->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sgMusic->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgMusic->setShowGrid(true);
    sgMusic->setWordWrap(false);
    sgMusic->verticalHeader()->hide();
    sgMusic->verticalHeader()->setDefaultSectionSize(20);
    sgMusic->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sgMusic->horizontalHeader()->setHighlightSections(false);
    // Widths come from the column table in musiclist.cpp, indexed the same way as the model
    // columns.
    for (int c = 0; c < kMusicColumns; ++c)
        sgMusic->setColumnWidth(c, MusicColumnWidth(c));
    layout->addWidget(sgMusic, 1);

    Panel8 = new QWidget(this);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    auto* bar = new QHBoxLayout(Panel8);
    bar->setContentsMargins(4, 2, 4, 4);
    maplayer = new QWidget(Panel8);
    maplayer->setObjectName(QStringLiteral("maplayer"));
    auto* buttons = new QHBoxLayout(maplayer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    btPlay =
        playerButton(maplayer, buttons, "btPlay", QStyle::SP_MediaPlay, QStringLiteral("Tocar"));
    btPause =
        playerButton(maplayer, buttons, "btPause", QStyle::SP_MediaPause, QStringLiteral("Pausa"));
    btStop =
        playerButton(maplayer, buttons, "btStop", QStyle::SP_MediaStop, QStringLiteral("Parar"));
    btNext = playerButton(maplayer, buttons, "btNext", QStyle::SP_MediaSkipForward,
                          QStringLiteral("Seguinte"));
    btPrev = playerButton(maplayer, buttons, "btPrev", QStyle::SP_MediaSkipBackward,
                          QStringLiteral("Anterior"));
    bar->addWidget(maplayer);

    pBarMusic = new MusicSeekBar(Panel8);
    pBarMusic->setObjectName(QStringLiteral("pBarMusic"));
    pBarMusic->setTextVisible(false);
    // A range of 0 to 0 would make a progress bar show a busy indicator, so the maximum is set to
    // 1 straight after.
    pBarMusic->setRange(0, 0);
    pBarMusic->setMaximum(1);
    pBarMusic->setValue(0);
    pBarMusic->setFixedHeight(14);
    pBarMusic->setCursor(Qt::PointingHandCursor);
    bar->addWidget(pBarMusic, 1);

    stTime = new QLabel(MusicTimeText(false, 0, 0), Panel8);
    stTime->setObjectName(QStringLiteral("stTime"));
    stTime->setToolTip(QStringLiteral("Clique para mudar visualização"));
    stTime->setStyleSheet(QStringLiteral("#stTime { background: black; color: aqua;"
                                         " font-family: monospace; padding: 2px 4px; }"));
    stTime->setCursor(Qt::PointingHandCursor);
    stTime->installEventFilter(this);
    bar->addWidget(stTime);

    auto* volumeLabel = new QLabel(QStringLiteral("Volume"), Panel8);
    volumeLabel->setObjectName(QStringLiteral("lbVolume"));
    bar->addWidget(volumeLabel);
    barSound = new QSlider(Qt::Horizontal, Panel8);
    barSound->setObjectName(QStringLiteral("barSound"));
    // The range covers 16 bit volume values, and a page step of 4096 makes 16 steps from end to
    // end.
    barSound->setRange(0, 65535);
    barSound->setPageStep(4096);
    barSound->setFixedWidth(110);
    // Set before the valueChanged connection below, so this first value is not sent back to the
    // player.
    barSound->setValue(mPlayer->volume());
    bar->addWidget(barSound);
    layout->addWidget(Panel8);

    lbNoSound = new QLabel(
        QStringLiteral("Não há nenhuma saída de som: as músicas não se podem ouvir."), this);
    lbNoSound->setObjectName(QStringLiteral("lbNoSound"));
    lbNoSound->setStyleSheet(QStringLiteral("#lbNoSound { color: #a02020; padding: 0 6px 4px; }"));
    // Stays hidden until showEvent knows whether any output exists.
    lbNoSound->hide(); // asked when the panel first shows: see showEvent
    layout->addWidget(lbNoSound);

    mPlayer->setTrackSource([this] { return mModel->rowCount(); },
                            [this](int row) {
                                MusicPlayer::Track track;
                                // An index outside the model gives an empty Track instead of
                                // reading past the rows.
                                if (row < 0 || row >= mModel->rowCount())
                                    return track;
                                const MusicRow& r = mModel->row(row);
                                track.file = r.fullPath();
                                track.name = r.name;
                                track.artist = r.tag.artist;
                                return track;
                            });

    // Play starts from the row selectedRow picks: the current row when it is selected, else the
    // lowest selected one.
    connect(btPlay, &QToolButton::clicked, this, [this] { mPlayer->play(selectedRow()); });
    connect(btPause, &QToolButton::clicked, mPlayer, &MusicPlayer::pause);
    connect(btStop, &QToolButton::clicked, mPlayer, &MusicPlayer::stop);
    connect(btNext, &QToolButton::clicked, mPlayer, &MusicPlayer::next);
    connect(btPrev, &QToolButton::clicked, mPlayer, &MusicPlayer::prev);
    connect(barSound, &QSlider::valueChanged, mPlayer, &MusicPlayer::setVolume);
    connect(pBarMusic, &MusicSeekBar::seekRequested, this,
            [this](int x, int width) { mPlayer->seek(SeekTarget(x, width, mPlayer->length())); });
    connect(sgMusic, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            mPlayer->playRow(index.row(), true);
    });
    connect(sgMusic->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The player hears of the selection before the panel's own signal goes out.
        mPlayer->rowSelected(selectedRow());
        emit selectionChanged();
    });
    connect(mPlayer, &MusicPlayer::buttonsChanged, this, &MusicPanel::applyButtons);
    connect(mPlayer, &MusicPlayer::trackChanged, this, [this](int row) {
        mModel->setPlayingRow(row);
        if (row >= 0)
            selectRow(row);
    });
    connect(mPlayer, &MusicPlayer::progress, this, &MusicPanel::showProgress);
    connect(mPlayer, &MusicPlayer::timeTextChanged, stTime, &QLabel::setText);
    connect(mPlayer, &MusicPlayer::hintChanged, this, &MusicPanel::hintChanged);
    connect(mPlayer, &MusicPlayer::failed, this, &MusicPanel::onFailed);
}

void MusicPanel::setErrorReporter(std::function<void(const QString&)> report)
{
    mReport = std::move(report);
}

void MusicPanel::setRows(QList<MusicRow> rows)
{
    // The model reset below clears the playing mark, so the playing file is remembered by its full
    // path first.
    const int playing = mModel->playingRow();
    const QString playingFile = playing >= 0 ? mModel->row(playing).fullPath() : QString();
    pBarMusic->setValue(0);
    mModel->setRows(std::move(rows));
    // The same list shown again keeps its playing mark.
    if (mPlayer->isPlaying() || mPlayer->isPaused()) {
        for (int r = 0; r < mModel->rowCount(); ++r) {
            if (mModel->row(r).fullPath() == playingFile) {
                mModel->setPlayingRow(r);
                break;
            }
        }
    }
    // Called after the model holds the new rows, so the player's track callbacks already see them.
    mPlayer->listChanged();
}

void MusicPanel::resetPlayer()
{
    mPlayer->reset();
}

QList<int> MusicPanel::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : sgMusic->selectionModel()->selectedRows())
        rows.append(index.row());
    // Sorted ascending, so the first entry is the lowest selected row whatever order the rows were
    // picked in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void MusicPanel::selectRow(int row)
{
    if (row < 0 || row >= mModel->rowCount())
        return;
    // ClearAndSelect with Rows replaces any multiple selection by this whole row and makes it
    // current.
    sgMusic->selectionModel()->setCurrentIndex(
        mModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    sgMusic->scrollTo(mModel->index(row, 0));
}

int MusicPanel::selectedRow() const
{
    const QModelIndex current = sgMusic->selectionModel()->currentIndex();
    if (current.isValid() && sgMusic->selectionModel()->isRowSelected(current.row(), {}))
        return current.row();
    // Example: rows 2 and 5 selected with the current index on unselected row 7 gives 2.
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void MusicPanel::applyButtons(unsigned buttons)
{
    // Each button follows one bit of the mask, so several can be enabled at once.
    btPlay->setEnabled(buttons & kBtnPlay);
    btPause->setEnabled(buttons & kBtnPause);
    btStop->setEnabled(buttons & kBtnStop);
    btNext->setEnabled(buttons & kBtnNext);
    btPrev->setEnabled(buttons & kBtnPrev);
}

void MusicPanel::showProgress(qint64 position, qint64 length)
{
    // Times are milliseconds; a track longer than the bar's int range is not music.
    pBarMusic->setMaximum(int(std::clamp<qint64>(length, 1, INT_MAX)));
    pBarMusic->setValue(int(std::clamp<qint64>(position, 0, INT_MAX)));
}

void MusicPanel::onFailed(int row, const QString& file, bool fromDoubleClick, PlayFailure why)
{
    Q_UNUSED(row);
    // Failures not raised by a double click pass without a message.
    if (!fromDoubleClick)
        return;
    mReport(why == PlayFailure::NoOutput ? NoSoundOutputMessage(QFileInfo(file).fileName())
                                         : QStringLiteral("Erro ao ler o ficheiro!"));
}

void MusicPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show connects to SoundOutputs, so hiding and showing the panel again adds no
    // second connection.
    if (mWatchingOutputs)
        return;
    mWatchingOutputs = true;
    // The watch starts when the panel is first shown; from then on the notice follows the
    // output both ways: shown when the last one goes, hidden when one comes (a headset
    // plugged in, the sound server started again).
    const SoundOutputs& outputs = SoundOutputs::instance();
    connect(&outputs, &SoundOutputs::availabilityChanged, this,
            [this](bool available) { lbNoSound->setVisible(!available); });
    // While the state of the outputs is not yet known, the notice stays hidden.
    lbNoSound->setVisible(outputs.isKnown() && !outputs.isAvailable());
}

bool MusicPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == stTime && event->type() == QEvent::MouseButtonPress) {
        mPlayer->toggleTimeMode();
        // The press is consumed here, so the label itself never receives it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vevez
