// Devices: importing photos from a folder, a storage device just plugged in or a camera,
// and burning the chosen files to CD or DVD.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/foldertree.h"
#include "collapsiblebar.h"
#include "core/utils.h"
#include "devices/camera.h"
#include "devices/storagewatch.h"
#include "devices/tfburn.h"
#include "devices/tfimportmedia.h"
#include "messages.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>

namespace vevez {
namespace {

// Each of these four hooks is empty until one of the Set functions below stores a function in it;
// while empty, the built-in behaviour runs instead (the camera list and folder dialog, RunShell,
// the burn dialog's own recorders, no extra preparation).
std::function<QString(TFMain&)> gChooseSource;
std::function<void(const QString&)> gExplore;
std::function<QStringList()> gRecorders;
std::function<void(devices::TFImportMedia&)> gPrepareImport;

// Returns either a camera's source text, which RunImport parses back into a camera, or a folder
// path; empty means the user cancelled and nothing is imported.
QString ChooseSourceFolder(TFMain& main)
{
    if (gChooseSource)
        return gChooseSource(main);
    // Cameras that are not disks are offered beside a folder of the computer.
    const QList<devices::CameraId> cameras = devices::DetectCameras();
    // With no camera detected the list is skipped and the folder dialog opens straight away.
    if (!cameras.isEmpty()) {
        QStringList items;
        for (const devices::CameraId& camera : cameras)
            items << QStringLiteral("Câmara: %1 (%2)").arg(camera.model, camera.port);
        items << QStringLiteral("Uma pasta do computador...");
        bool ok = false;
        const QString item =
            QInputDialog::getItem(&main, QStringLiteral("Importação de ficheiros"),
                                  QStringLiteral("Importar de:"), items, 0, false, &ok);
        if (!ok)
            return {};
        // The last item is the folder choice, so its index equals the camera count and falls
        // through to the dialog: with two cameras, items 0 and 1 are cameras and item 2 is not
        // below 2.
        const int index = int(items.indexOf(item));
        if (index >= 0 && index < cameras.size())
            return devices::CameraSourceText(cameras.at(index));
    }
    QFileDialog dialog(&main, QStringLiteral("Importação de ficheiros"));
    dialog.setObjectName(QStringLiteral("dcImport"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().constFirst()
               : QString();
}

// Back in the main window after an import: the new folder shown in the folder browser.
void AfterImport(TFMain& main, const QString& destination)
{
    // The import dialog leaves the destination empty when nothing was imported, so the window
    // stays as it was.
    if (destination.isEmpty() || !QFileInfo(destination).isDir())
        return;
    main.jvXImagem->setExpanded(true);
    if (main.clearDetailsHook)
        main.clearDetailsHook();
    // The same panel switch as leaving the chronological view in btChartClick, done here without
    // listing the current folder.
    if (main.mChronological) {
        main.mChronological = false;
        main.PanelDays->hide();
        main.PanelCalend->hide();
        main.PanelButtonsChart->hide();
        main.PagC->show();
        main.mnuVerCronolog->setText(QStringLiteral("Visualizar Cronológicamente"));
    }
    main.UpdateToolbar();
    // The current folder is forgotten, so that entering "Pastas" lists nothing old and
    // selecting the new folder lists it.
    main.mStartFolder.clear();
    main.mCurrentFolder.clear();
    main.PagC->setCurrentWidget(main.TSPastas);
    main.ShellTree->selectFolder(destination);
    // If selecting the folder in the tree already listed it, mCurrentFolder now matches and it is
    // not listed a second time; otherwise it is opened here.
    if (NormalFolderPath(main.mCurrentFolder) != NormalFolderPath(destination)) {
        main.mStartFolder = NormalFolderPath(destination);
        main.SetStatusText(0, ShortenPath(destination));
        main.OpenFolder(destination);
    }
}

void Burn(TFMain& main)
{
    // Hover zoom stays off while the modal dialog runs and is turned back on after exec returns.
    SetHoverZoomActive(main, false);
    devices::TFBurn FBurn(main.SettingsFile(), main.TempFolder(), &main);
    // Boxes are parented to the burn dialog so they show over it, not over the main window.
    FBurn.message = [&FBurn](QMessageBox::Icon icon, const QString& text,
                             QMessageBox::StandardButtons buttons) {
        return ShowMessage(&FBurn, icon, text, buttons);
    };
    if (gRecorders)
        FBurn.recorders = gRecorders;
    FBurn.MediaType = 0;
    const bool music = main.JvXMusica->isExpanded();
    // With the music panel expanded the music hook's list is burned in mode 1; without that hook,
    // or with the panel collapsed, the list from CollectBurnList is used.
    FBurn.BurnMode = music ? 1 : 0;
    FBurn.FileList =
        music && main.musicFilesHook ? main.musicFilesHook(true) : main.CollectBurnList();
    FBurn.exec();
    SetHoverZoomActive(main, true);
}

} // namespace

void RunImport(TFMain& main, const QString& sourceFolder)
{
    devices::CameraId camera;
    devices::CameraImport cameraImport;
    // A plain folder path does not parse as a camera, and is imported as a folder.
    const bool fromCamera = devices::ParseCameraSourceText(sourceFolder, &camera);
    if (fromCamera) {
        QString error;
        // A camera that cannot be opened stops the import before hover zoom is turned off, so
        // nothing needs restoring.
        if (!devices::OpenCameraImport(camera, &cameraImport, &error)) {
            ShowMessage(&main, QMessageBox::Critical, error);
            return;
        }
    }
    SetHoverZoomActive(main, false);
    QString destination;
    {
        devices::TFImportMedia FImportMedia(main.SettingsFile(), &main);
        FImportMedia.message = [&FImportMedia](QMessageBox::Icon icon, const QString& text,
                                               QMessageBox::StandardButtons buttons) {
            return ShowMessage(&FImportMedia, icon, text, buttons);
        };
        FImportMedia.explore =
            gExplore ? gExplore : [&main](const QString& folder) { main.RunShell(folder); };
        // The dialog shows the camera's model rather than its encoded source text; the camera's
        // files come through the source, reader and probe set next.
        FImportMedia.SourceFolder = fromCamera ? camera.model : sourceFolder;
        if (fromCamera) {
            FImportMedia.source = cameraImport.source;
            FImportMedia.reader = cameraImport.reader;
            FImportMedia.probe = cameraImport.probe;
        }
        // Runs after every default has been set, so the preparer can change any of them.
        if (gPrepareImport)
            gPrepareImport(FImportMedia);
        FImportMedia.exec();
        destination = FImportMedia.DestinationFolder;
    }
    SetHoverZoomActive(main, true);
    AfterImport(main, destination);
}

void NewStorageArrived(TFMain& main, const QString& root, const QString& name)
{
    QApplication::beep();
    devices::TFNewStorage FNewStorage(
        name.isEmpty() ? root : name + QStringLiteral(" (") + root + u')', &main);
    if (FNewStorage.exec() != QDialog::Accepted)
        return;
    // Out of the tray, so that the import is seen over the window it belongs to.
    main.mReShow = true;
    main.BringToFront();
    RunImport(main, root);
}

void SetImportSourceChooser(std::function<QString(TFMain&)> chooser)
{
    gChooseSource = std::move(chooser);
}

void SetImportExplorer(std::function<void(const QString&)> explore)
{
    gExplore = std::move(explore);
}

void SetImportPreparer(std::function<void(devices::TFImportMedia&)> prepare)
{
    gPrepareImport = std::move(prepare);
}

void SetBurnRecorders(std::function<QStringList()> recorders)
{
    gRecorders = std::move(recorders);
}

void BuildDevices(TFMain& main)
{
    // An empty answer from the chooser means the user cancelled.
    QObject::connect(main.mnuImportar, &QAction::triggered, &main, [&main] {
        const QString folder = ChooseSourceFolder(main);
        if (!folder.isEmpty())
            RunImport(main, folder);
    });
    main.MarkCommandReady(main.mnuImportar);
    QObject::connect(main.btBurn, &QToolButton::clicked, &main, [&main] { Burn(main); });
    QObject::connect(main.mnuGravar, &QAction::triggered, &main, [&main] { Burn(main); });
    main.MarkCommandReady(main.btBurn);
    main.MarkCommandReady(main.mnuGravar);

    // The watch is owned by the main window; each volume it reports leads to the new-storage
    // question and, if accepted, an import from its root.
    auto* watch = new devices::StorageWatch(&main);
    watch->setObjectName(QStringLiteral("ChangedFolder"));
    QObject::connect(watch, &devices::StorageWatch::volumeAdded, &main,
                     [&main](const devices::MountedVolume& volume) {
                         NewStorageArrived(main, volume.root, volume.name);
                     });
    watch->start();
}

} // namespace vevez
