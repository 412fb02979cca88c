// The window looks: the one the settings name is put on at start, and the look dialog,
// opened from the menu and the tray, changes it at once in every open window.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "core/settings.h"
#include "options/skinapply.h"
#include "options/skinlooks.h"
#include "options/tfskins.h"

#include <QAction>
#include <QSplitter>

namespace vevez {
namespace {

const QString kSkins = QStringLiteral("Skins");

bool StyledMenus(const QString& ini)
{
    return !ReadSettingFlag(ini, kSkins, QStringLiteral("StandardMenus"));
}

} // namespace

int ApplyStartLook(const QString& ini)
{
    // Older files may name a look beyond the ten built in: those start on the first.
    int index = ReadSettingInt(ini, kSkins, QStringLiteral("Index"), 0);
    if (index < 0 || index >= kLookCount)
        index = 0;
    const bool skinning = !ReadSettingFlag(ini, kSkins, QStringLiteral("NoSkin"));
    ApplyLook(skinning, index, StyledMenus(ini));
    return index;
}

void ApplyStartSkin(TFMain& main)
{
    main.mSkinInUse = ApplyStartLook(main.SettingsFile());
}

void btSkinsClick(TFMain& main)
{
    const QString ini = main.SettingsFile();
    TFSkins dialog(&main);
    dialog.IniFileName = ini;
    dialog.StartChoice = main.mSkinInUse;
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (ReadSettingFlag(ini, kSkins, QStringLiteral("NoSkin"))) {
        ApplyLook(false, main.mSkinInUse, false);
        return;
    }
    if (dialog.Chosen >= 0 && dialog.Chosen < kLookCount) {
        WriteSetting(ini, kSkins, QStringLiteral("Index"), QString::number(dialog.Chosen));
        main.mSkinInUse = dialog.Chosen;
    }
    // The metadata column is folded while the look changes, as at start.
    const QList<int> sizes = main.SplitEXIF->sizes();
    main.SplitEXIF->setSizes({sizes.value(0) + sizes.value(1) - 1, 1});
    ApplyLook(true, main.mSkinInUse, StyledMenus(ini));
}

void BuildSkins(TFMain& main)
{
    for (QAction* action : {main.mnuSkins, main.traySkins}) {
        QObject::connect(action, &QAction::triggered, &main, [&main] { btSkinsClick(main); });
        main.MarkCommandReady(action);
    }
}

} // namespace vevez
