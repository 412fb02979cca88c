// "Actualizar base de dados": the folder dialog, the progress window, and the two
// background checks paused for the length of the command.

#include "mainwindow.h"

#include "catalogue/actaux/tfactaux.h"
#include "catalogue/indexupdate.h"

#include <QAction>
#include <QTimer>

namespace vevez {

void TFMain::BuildIndexUpdate()
{
    connect(mnuActThumb, &QAction::triggered, this, &TFMain::mnuActThumbClick);
    MarkCommandReady(mnuActThumb);
}

void TFMain::mnuActThumbClick()
{
    // Both checks come back as they were, also when the folder dialog is cancelled.
    const TimerPause favourites(TTFavCheck);
    const TimerPause mail(TTCheckMail);
    const QString folder =
        ChooseFolder(this, QStringLiteral("Indique a pasta inicial e sub-pastas:"), mStartFolder);
    if (folder.isEmpty())
        return;
    {
        TFActAux window(&mCatalogue, this);
        window.job()->setFastRaw(mFastRaw);
        window.setStartFolder(folder);
        window.exec();
    }
    if (exifParamsRefillHook)
        exifParamsRefillHook();
}

} // namespace vevez
