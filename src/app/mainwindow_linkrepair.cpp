// "Corrigir ligações de Favoritas" from the "Base de dados" menu and the tray menu.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "catalogue/actaux/tfcorrigefav.h"
#include "messages.h"

#include <QAction>
#include <QTabWidget>

namespace vevez {

void VerficaLigacoesFavClick(TFMain& main)
{
    TFCorrigeFav dialog(&main.catalogue(), main.SettingsFile(), &main);
    dialog.setMessageSink([&dialog](QMessageBox::Icon icon, const QString& text) {
        ShowMessage(&dialog, icon, text);
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The view lists again what it shows, now with the favourites' new folders.
    if (main.PagC->currentWidget() == main.TSPastas) {
        if (!main.mStartFolder.isEmpty())
            main.OpenFolder(main.mStartFolder);
    } else {
        ShowFavouriteFolder(main);
    }
}

void BuildLinkRepair(TFMain& main)
{
    for (QAction* action : {main.mnuCorrigirLigacoes, main.trayCorrigir}) {
        QObject::connect(action, &QAction::triggered, &main,
                         [&main] { VerficaLigacoesFavClick(main); });
        main.MarkCommandReady(action);
    }
}

} // namespace vevez
