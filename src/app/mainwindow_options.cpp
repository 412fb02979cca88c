// The options dialog, opened from the menu and the tray, and what the main window does
// with the settings once the user confirms it: everything takes effect at once.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/details/detailspanel.h"
#include "browse/folderlisting.h"
#include "browse/thumbview.h"
#include "core/settings.h"
#include "mainrules.h"
#include "messages.h"
#include "options/tfopcoes.h"
#include "slideshow/effects.h"

#include <QAction>
#include <QFileInfo>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace vevez {
namespace {

ShownSettingsBefore Remember(const TFMain& main)
{
    const QString ini = main.SettingsFile();
    return {ReadSetting(ini, QStringLiteral("ZoomCompress"), QStringLiteral("Thumb")),
            ReadSettingFlag(ini, QStringLiteral("EXIF"), QStringLiteral("ShowEXIF")),
            ReadSettingFlag(ini, QStringLiteral("EXIF"), QStringLiteral("ShowHist"))};
}

// The checks on a timer run again at the new rhythm; "once at start" means no more
// checks until the next start.
void ResetCheckTimer(QTimer* timer, int position, int intervalMs, bool* onceAtStart)
{
    timer->stop();
    timer->setInterval(intervalMs);
    if (position > 1)
        timer->start();
    *onceAtStart = false;
}

} // namespace

void ApplyConfirmedOptions(TFMain& main, const ShownSettingsBefore& before)
{
    const QString ini = main.SettingsFile();

    // 1. The thumbnail filter: the views take it and the listing is made again with it.
    const QString filter =
        ReadSetting(ini, QStringLiteral("ZoomCompress"), QStringLiteral("Thumb"));
    if (filter != before.thumbFilter) {
        if (!QString(filter).remove(u' ').isEmpty()) {
            for (ThumbView* view : {main.IVThumb, main.IVThumbFExif})
                if (view)
                    view->setResamplingFilter(filter);
        }
        main.RefreshView();
    }

    // 2. The internet-favourites and mail checks.
    const int fav = ReadSettingInt(ini, QStringLiteral("FavNet"), QStringLiteral("Timer"), 0);
    ResetCheckTimer(main.TTFavCheck, fav, FavCheckIntervalMs(fav), &main.mFavCheckOnceAtStart);
    const int mail = ReadSettingInt(ini, QStringLiteral("CheckMail"), QStringLiteral("Timer"), 0);
    ResetCheckTimer(main.TTCheckMail, mail, MailCheckIntervalMs(mail), &main.mMailCheckOnceAtStart);

    // 3. The metadata column and the histogram, as their menu entries would do it.
    const bool showExif = ReadSettingFlag(ini, QStringLiteral("EXIF"), QStringLiteral("ShowEXIF"));
    const bool showHist = ReadSettingFlag(ini, QStringLiteral("EXIF"), QStringLiteral("ShowHist"));
    if (showExif != before.showExif) {
        main.mnuEXIF->setChecked(showExif);
        main.mnuEXIFClick();
    }
    if (showHist != before.showHist) {
        main.mnuHistograma->setChecked(showHist);
        main.mnuHistogramaClick();
        if (main.mDetails && main.mShowExif && main.PagC->currentWidget() == main.TSPastas)
            main.mDetails->setShowHistogram(showHist);
    }

    // 4. Fast RAW and the external editor.
    main.mFastRaw = ReadSettingFlag(ini, QStringLiteral("Sizes"), QStringLiteral("ViewFastRAW"));
    if (main.mListing)
        main.mListing->setFastRaw(main.mFastRaw);
    if (main.mDetails)
        main.mDetails->setFastRaw(main.mFastRaw);
    const QString editor = ReadSetting(ini, QStringLiteral("ExternalProg"), QStringLiteral("PS"));
    main.mExternalEditor = !editor.isEmpty() && QFileInfo(editor).isFile();
    main.UpdateToolbar();
    main.btPS->setEnabled(main.mExternalEditor && main.IsCommandReady(main.btPS) &&
                          main.mCurrentThumb >= 0);

    // 5. The hover zoom: its timer as at the first show, and the zoom's own rules.
    main.TimerZoom->stop();
    if (ReadSettingFlag(ini, QStringLiteral("Thumbnails"), QStringLiteral("AutoZoom"))) {
        const int seconds =
            ReadSettingInt(ini, QStringLiteral("Thumbnails"), QStringLiteral("AutoZoomSec"), -1);
        main.TimerZoom->setInterval(qMax(1, seconds) * 1000);
        if (seconds > 0)
            main.TimerZoom->start();
    }
    ApplyHoverZoomSettings(main);
}

void btOpcoesClick(TFMain& main)
{
    const ShownSettingsBefore shown = Remember(main);
    TFOpcoes dialog(slideshow::EffectNames(), &main);
    dialog.IniFileName = main.SettingsFile();
    dialog.message = [&dialog](const QString& text) {
        ShowMessage(&dialog, QMessageBox::Critical, text);
    };
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyConfirmedOptions(main, shown);
}

void BuildOptions(TFMain& main)
{
    for (QAction* action : {main.mnuOpcoes, main.trayOpcoes}) {
        QObject::connect(action, &QAction::triggered, &main, [&main] { btOpcoesClick(main); });
        main.MarkCommandReady(action);
    }
}

} // namespace vevez
