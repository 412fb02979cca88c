// The photo editor, opened from the toolbar, the "Editar" menu and the thumbnail menu on
// the photo the browser has selected. A save lists the folder again.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "editor/tfeditphotos.h"
#include "favourites/favourites.h"
#include "messages.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>

#include <utility>

namespace vevez {
namespace {

// Opens the photo editor as a modal dialog on a list of photos and connects it to the main window.
// servicesFor gathers what the editor calls back into: favourite folders, progress, mail sharing,
// the catalogue connection, and the temp and plugins folders. OpenPhotoEditor fills a TFEditPhotos
// that lives on its own stack frame and runs it with exec. BuildEditor chains the editor in front
// of the earlier openPhotoHook and closeViewerHook, so those still handle other opens and close
// requests. gOpenEditor points at the running editor only while exec runs, which is how
// closeViewerHook reaches it.
QPointer<editor::TFEditPhotos> gOpenEditor;
// Empty until SetEditorSaveChooser is called; servicesFor reads it at each open, so a chooser set
// later applies from the next editor on.
EditorSaveChooser gSaveChooser;

// The lambdas capture main by reference, so the returned services must not outlive the main
// window; the favourite folders are listed again at every call, not once per open.
editor::EditorServices servicesFor(TFMain& main)
{
    editor::EditorServices services;
    ViewerServices& viewer = services.viewer;
    viewer.photoFavouriteFolders = [&main] {
        QList<QPair<int, QString>> folders;
        for (const FavouriteFolder& f :
             ListFavouriteFolders(main.catalogue().database(), FavouriteKind::Photos))
            folders.append({f.starNumber, f.name});
        return folders;
    };
    viewer.addFavourite = [&main](int star, const QString& folder, const QString& name,
                                  QString* error) {
        return AddPhotoToFavouriteFolder(main.catalogue().database(), star, folder, name, error);
    };
    viewer.showProgress = [&main](int maximum, int position, const QString& text) {
        main.ShowStartProgress(maximum, position, text);
    };
    viewer.hideProgress = [&main] { main.HideStartProgress(); };
    viewer.wallpaperFolder = main.ProgramFolderPath();
    // Only with a chooser set are the save dialog and the format-options step replaced; the empty
    // formatOptions lambda leaves the save settings untouched, so a save asks nothing further.
    if (gSaveChooser) {
        services.chooseSaveFile = [](QWidget*, const QString& folder, const QString& proposed,
                                     const QStringList& filters, int* filter) {
            return gSaveChooser(folder, proposed, filters, filter);
        };
        services.formatOptions = [](QWidget*, editor::SaveSettings&) {};
    }
    // With no catalogue open, services.catalogue keeps its default value.
    if (main.catalogue().isOpen())
        services.catalogue = main.catalogue().database();
    services.spillFolder = main.TempFolder();
    services.pluginsFolder = QDir(main.ProgramFolderPath()).filePath(QStringLiteral("plugins"));
    services.sharePhoto = [&main](QWidget* parent, const QString& file) {
        SendFilesByMail(main, {file}, parent);
    };
    services.software = QStringLiteral("Vevez %1").arg(QCoreApplication::applicationVersion());
    return services;
}

} // namespace

void SetEditorSaveChooser(EditorSaveChooser chooser)
{
    gSaveChooser = std::move(chooser);
}

bool OpenPhotoEditor(TFMain& main, const QStringList& files, int position, bool noFavourites)
{
    editor::TFEditPhotos window(servicesFor(main), &main);
    window.IniFileName = main.SettingsFile();
    window.FileList = files;
    window.FileIndex = position;
    window.FileName = files.value(position);
    window.NoFavourites = noFavourites;
    window.StayOnTop = false;
    window.FastRaw = main.mFastRaw;
    window.setErrorReporter(
        [&window](const QString& text) { ShowMessage(&window, QMessageBox::Critical, text); });
    window.setQuestion([&window](const QString& text, QMessageBox::StandardButtons buttons) {
        return ShowMessage(
            &window, buttons == QMessageBox::Ok ? QMessageBox::Information : QMessageBox::Question,
            text, buttons);
    });
    gOpenEditor = &window;
    // std::exchange keeps the earlier flag, so an editor opened while a viewer is already open
    // restores true, not false, when it closes.
    const bool wasOpen = std::exchange(main.mViewerOpen, true);
    window.exec();
    main.mViewerOpen = wasOpen;
    gOpenEditor = nullptr;
    // Saved is read after exec returns, while the window still exists on this frame.
    return window.Saved;
}

void BuildEditor(TFMain& main)
{
    const auto previous = main.openPhotoHook;
    main.openPhotoHook = [&main, previous](const QStringList& files, int position, bool editor) {
        // Opens that are not for the editor go to the hook that was set before this one; with
        // none, nothing opens and false is returned.
        if (!editor)
            return previous ? previous(files, position, editor) : false;
        // The hover zoom stays paused for the whole modal run and is resumed whatever the editor
        // returns.
        SetHoverZoomActive(main, false);
        // From the favourites tab the photo is already a favourite; a contact's received
        // photos are not offered as favourites either.
        QWidget* page = main.PagC->currentWidget();
        const bool saved =
            OpenPhotoEditor(main, files, position, page == main.TSFav || page == main.TSPartilha);
        SetHoverZoomActive(main, true);
        return saved;
    };
    const auto previousClose = main.closeViewerHook;
    main.closeViewerHook = [previousClose] {
        // With unsaved changes the editor asks "Gravar alterações?" first; "Cancelar"
        // keeps it open.
        if (gOpenEditor) {
            gOpenEditor->reject();
            // If the user cancelled the save question, the dialog is still visible, so false stops
            // the close and previousClose is not asked.
            if (gOpenEditor->isVisible())
                return false;
        }
        // With no editor open, or once it has closed, the earlier hook decides; with no earlier
        // hook, the close is allowed.
        return previousClose ? previousClose() : true;
    };
    QObject::connect(main.btEditPhoto, &QToolButton::clicked, &main,
                     [&main] { main.OpenCurrent(true); });
    QObject::connect(main.mnuEditPhoto, &QAction::triggered, &main,
                     [&main] { main.OpenCurrent(true); });
    main.MarkCommandReady(main.btEditPhoto);
    main.MarkCommandReady(main.mnuEditPhoto);
}

} // namespace vevez
