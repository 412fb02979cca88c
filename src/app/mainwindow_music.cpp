// The music bar and panel: the folder tree ShellTreeMusic, the favourite tree
// tvFavMusic with its editor, the list sgMusic with its player, adding music to a
// favourite folder through btFavMusicas' menu and "Apagar" on music.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/foldermodel.h"
#include "browse/foldertree.h"
#include "collapsiblebar.h"
#include "core/settings.h"
#include "favourites/favouritetab.h"
#include "messages.h"
#include "music/musicfavourites.h"
#include "music/musicpanel.h"
#include "music/tffavmusic.h"

#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace vevez {
namespace {

// What the music bar keeps between events; owned by the main window.
struct MusicState : QObject
{
    // The list panel placed inside PanelMusic; its model holds the rows and its player plays them.
    MusicPanel* panel = nullptr;
    FolderTree* ShellTreeMusic = nullptr;
    QTreeWidget* tvFavMusic = nullptr;
    QPushButton* btNewFavMusic = nullptr;
    // Reads a disk folder asynchronously and reports the rows through its finished signal.
    MusicListing* listing = nullptr;
    bool resetPlayerWhenListed = false; // another folder was chosen: the player starts over
    // Top-level item i of tvFavMusic maps to stars.starAt(i); fillFavouriteTree clears and
    // rebuilds both together so they stay aligned.
    StarList stars;                     // parallel to the nodes of tvFavMusic
};

// A guarded pointer: it becomes null when the window destroys MusicState, which MusicPanelOf
// checks; the other helpers assume BuildMusic has already run.
QPointer<MusicState> gMusic;

bool onPage(TFMain& main, QWidget* page)
{
    return main.PageCMusic->currentWidget() == page;
}

void showError(TFMain& main, const QString& text)
{
    ShowMessage(&main, QMessageBox::Critical, text);
}

void updateFavButton(TFMain& main)
{
    // Adding to a favourite uses the folder tree's selected folder, so the button is only enabled
    // on the folders tab, and only once the command has been marked ready.
    if (main.IsCommandReady(main.btFavMusicas))
        main.btFavMusicas->setEnabled(onPage(main, main.TSPastasMusica));
}

// "Apagar", "Exportar" and the trash act on the music list while the music bar is in
// use; received music ("Partilha") is not the list's to delete.
void updateDeleteButton(TFMain& main)
{
    // The general file-command state is set first, and then this override applies: the music bar
    // is expanded and shows the share tab, so "Apagar" is turned off.
    main.UpdateFileCommands();
    if (main.JvXMusica->isExpanded() && onPage(main, main.TSShareMusic))
        main.btApagarFoto->setEnabled(false);
}

// Lists a disk folder: the list empties at once and fills when the tags are read.
void listMusicFolder(TFMain& main, const QString& folder)
{
    // Nothing is listed while the first show is pending; startMusicFolderReady lists the start
    // folder itself.
    if (main.mFirstShowPending)
        return;
    // The old rows and progress are cleared before reading starts, so a previous folder's music is
    // not shown while the new one loads.
    gMusic->panel->pBarMusic->setValue(0);
    gMusic->panel->setRows({});
    gMusic->listing->start(folder);
}

int selectedFavouriteStar()
{
    QTreeWidgetItem* item = gMusic->tvFavMusic->currentItem();
    // Returns -1 when no item is current; otherwise the item's top-level position indexes the
    // parallel star list.
    return item ? gMusic->stars.starAt(gMusic->tvFavMusic->indexOfTopLevelItem(item)) : -1;
}

bool fillFavouriteTree(TFMain& main)
{
    QTreeWidget* tree = gMusic->tvFavMusic;
    // Signals are blocked, so clearing and refilling does not fire currentItemChanged and list
    // favourites once per item.
    const QSignalBlocker blocker(tree);
    tree->clear();
    gMusic->stars.clear();
    QString error;
    const QList<FavouriteFolder> folders =
        ListMusicFavouriteFolders(main.catalogue().database(), &error);
    // An error is reported, but whatever folders came back are still shown.
    if (!error.isEmpty())
        showError(main, error);
    FillStarList(gMusic->stars, folders);
    for (const FavouriteFolder& folder : folders) {
        auto* item = new QTreeWidgetItem(tree, {folder.name});
        item->setIcon(0, FavouriteFolderIcon(false));
    }
    // Tells the caller whether there is a first folder to select.
    return !folders.isEmpty();
}

void listFavourites(TFMain& main)
{
    // Any running folder read is cancelled first, so the favourites' rows are not replaced by a
    // late folder listing.
    gMusic->listing->cancel();
    gMusic->panel->pBarMusic->setValue(0);
    const int star = selectedFavouriteStar();
    // With no folder selected, for example an empty tree, the list is just emptied.
    if (star < 0) {
        gMusic->panel->setRows({});
        return;
    }
    QString error;
    QList<MusicRow> rows = ListMusicFavourites(main.catalogue().database(), star, &error);
    if (!error.isEmpty())
        showError(main, error);
    gMusic->panel->setRows(std::move(rows));
}

void selectFirstFavourite(TFMain& main)
{
    // The selection is set silently, and then listFavourites runs exactly once; with an empty tree
    // the star is -1 and the list empties.
    if (fillFavouriteTree(main)) {
        const QSignalBlocker blocker(gMusic->tvFavMusic);
        gMusic->tvFavMusic->setCurrentItem(gMusic->tvFavMusic->topLevelItem(0));
    }
    listFavourites(main);
}

void ShellTreeMusicChange(TFMain& main, const QString& folder)
{
    // Ignored during the first show, for empty paths, for non-directories, and for the folder
    // already shown; cleanPath makes "a/b/" and "a/b" compare equal.
    if (main.mFirstShowPending || folder.isEmpty())
        return;
    if (QDir::cleanPath(folder) == QDir::cleanPath(main.mMusicFolder) || !QFileInfo(folder).isDir())
        return;
    main.mMusicFolder = folder;
    // The player is reset now, and the flag makes the finished handler reset it again once the new
    // rows arrive.
    gMusic->resetPlayerWhenListed = true;
    gMusic->panel->resetPlayer();
    listMusicFolder(main, folder);
    // The folder is saved as BaseDirMusic in the "Path" section.
    WriteSetting(main.SettingsFile(), QStringLiteral("Path"), QStringLiteral("BaseDirMusic"),
                 folder);
}

void PageCMusicChange(TFMain& main)
{
    // Buttons are updated even during the first show; only the listing waits for it to end.
    updateFavButton(main);
    updateDeleteButton(main);
    if (main.mFirstShowPending)
        return;
    if (onPage(main, main.TSPastasMusica)) {
        const QString folder = gMusic->ShellTreeMusic->selectedFolder();
        if (!folder.isEmpty())
            listMusicFolder(main, folder);
    } else if (onPage(main, main.TSFavMusic)) {
        selectFirstFavourite(main);
    }
}

void openEditor(TFMain& main, bool refillTree)
{
    {
        // The editor lives in its own scope, so the dialog is destroyed before the list is
        // refreshed.
        TFFavMusic editor(main.catalogue().database(), &main);
        editor.setQuestion([&editor](const QString& text) {
            return ShowMessage(&editor, QMessageBox::Question, text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        });
        editor.setErrorReporter(
            [&editor](const QString& text) { ShowMessage(&editor, QMessageBox::Critical, text); });
        editor.exec();
    }
    // A refresh is only needed when the favourites tab is visible in the expanded music bar. From
    // btNewFavMusic (refillTree true) folders may have changed, so the tree is rebuilt; from the
    // menu only the list is reloaded.
    if (!main.JvXMusica->isExpanded() || !onPage(main, main.TSFavMusic))
        return;
    if (refillTree)
        selectFirstFavourite(main);
    else
        listFavourites(main);
}

void PopMnuFavMusicPopup(TFMain& main)
{
    // Rebuilt on every opening, so the entries always match the current favourite folders; the
    // menu stays empty when the catalogue is closed.
    main.PopMnuFavMusic->clear();
    if (!main.catalogue().isOpen())
        return;
    for (const FavouriteFolder& folder : ListMusicFavouriteFolders(main.catalogue().database())) {
        QAction* entry = main.PopMnuFavMusic->addAction(FavouriteFolderIcon(false), folder.name);
        entry->setData(folder.starNumber);
        // Only the star number is captured; the folder and the selected rows are read when the
        // entry is triggered, not when the menu is built.
        const int star = folder.starNumber;
        QObject::connect(entry, &QAction::triggered, &main, [&main, star] {
            const QString folder = gMusic->ShellTreeMusic->selectedFolder();
            QList<MusicFavouriteInput> files;
            for (int row : gMusic->panel->selectedRows()) {
                const MusicRow& r = gMusic->panel->model()->row(row);
                files.append({r.name, r.sizeText});
            }
            // Nothing is added without both a selected folder and selected rows.
            if (folder.isEmpty() || files.isEmpty())
                return;
            QString error;
            if (AddMusicFavourites(main.catalogue().database(), star, folder, files, &error) < 0)
                showError(main, QStringLiteral("Não foi possível adicionar às Músicas "
                                               "Favoritas.\n") +
                                    error);
        });
    }
}

// The selected music files go to the trash (after the question), with their favourite
// entries; the list shows what is left.
void RecycleSelectedMusic(TFMain& main)
{
    MusicPanel* panel = gMusic->panel;
    QStringList files;
    // Rows whose path is not an existing file are skipped without a message.
    for (int row : panel->selectedRows()) {
        const QString file = panel->model()->row(row).fullPath();
        if (QFileInfo(file).isFile())
            files << file;
    }
    if (files.isEmpty())
        return;
    // One file is named in the question; several are counted, e.g. three selected files give
    // "Enviar os 3 ficheiros seleccionados...".
    const QString question =
        files.size() == 1
            ? QStringLiteral("Enviar \"%1\" para a Reciclagem?").arg(QFileInfo(files[0]).fileName())
            : QStringLiteral("Enviar os %1 ficheiros seleccionados para a Reciclagem?")
                  .arg(files.size());
    if (ShowMessage(&main, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // A file that plays cannot stay open while it moves away.
    if (files.contains(panel->player()->currentFile()))
        panel->player()->stop();
    const MusicTrashReport report = TrashMusicFiles(main.catalogue().database(), files);
    if (!report.errors.isEmpty())
        ShowMessage(&main, QMessageBox::Warning, report.errors.join(u'\n'));
    // The list is reloaded from whichever source the current tab shows.
    if (onPage(main, main.TSFavMusic)) {
        listFavourites(main);
    } else {
        const QString folder = gMusic->ShellTreeMusic->selectedFolder();
        if (!folder.isEmpty())
            listMusicFolder(main, folder);
    }
}

void ApagarMusicClick(TFMain& main)
{
    MusicPanel* panel = gMusic->panel;
    const QList<int> rows = panel->selectedRows();
    if (rows.isEmpty())
        return;
    // On the folders tab, "Apagar" trashes the files. On the favourites tab it only removes
    // entries from the selected folder. On any other tab it does nothing.
    if (onPage(main, main.TSPastasMusica)) {
        RecycleSelectedMusic(main);
        return;
    }
    if (!onPage(main, main.TSFavMusic))
        return;
    const int star = selectedFavouriteStar();
    if (star < 0)
        return;
    if (ShowMessage(&main, QMessageBox::Question,
                    QStringLiteral("Confirma eliminação da(s) Favorita(s) ?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QStringList names;
    // Entries are identified by file name within the selected star.
    for (int row : rows)
        names << panel->model()->row(row).name;
    QString error;
    if (!DeleteMusicFavourites(main.catalogue().database(), star, names, &error))
        showError(main, QStringLiteral("Não foi possível apagar as Favoritas:\n") + error);
    // The list is reloaded even after a failure, so it shows what the database now holds.
    listFavourites(main);
}

} // namespace

void BuildMusic(TFMain& main)
{
    // Parented to the window, so it is freed with it and gMusic then turns null.
    auto* state = new MusicState;
    state->setParent(&main);
    state->setObjectName(QStringLiteral("MusicState"));
    gMusic = state;

    state->panel = new MusicPanel(main.PanelMusic);
    main.PanelMusic->layout()->addWidget(state->panel);
    state->panel->setErrorReporter(
        [&main](const QString& text) { ShowMessage(&main, QMessageBox::Critical, text); });
    state->listing = new MusicListing(state);

    state->ShellTreeMusic = new FolderTree(main.TSPastasMusica);
    state->ShellTreeMusic->setObjectName(QStringLiteral("ShellTreeMusic"));
    main.TSPastasMusica->layout()->addWidget(state->ShellTreeMusic);

    state->btNewFavMusic = new QPushButton(QStringLiteral("Pastas de Favoritas"), main.TSFavMusic);
    state->btNewFavMusic->setObjectName(QStringLiteral("btNewFavMusic"));
    state->tvFavMusic = new QTreeWidget(main.TSFavMusic);
    state->tvFavMusic->setObjectName(QStringLiteral("tvFavMusic"));
    state->tvFavMusic->setHeaderHidden(true);
    state->tvFavMusic->setRootIsDecorated(false);
    main.TSFavMusic->layout()->addWidget(state->btNewFavMusic);
    main.TSFavMusic->layout()->addWidget(state->tvFavMusic);

    // Finished rows replace the list. The player is reset again only if a new folder was chosen,
    // and the flag is cleared every time.
    QObject::connect(state->listing, &MusicListing::finished, &main,
                     [&main](const QString&, const QList<MusicRow>& rows) {
                         gMusic->panel->setRows(rows);
                         if (gMusic->resetPlayerWhenListed)
                             gMusic->panel->resetPlayer();
                         gMusic->resetPlayerWhenListed = false;
                     });
    QObject::connect(state->ShellTreeMusic, &FolderTree::folderChanged, &main,
                     [&main](const QString& folder) { ShellTreeMusicChange(main, folder); });
    // Queued, so the warning box opens from the event loop and not from inside the tree's own
    // signal.
    QObject::connect(
        state->ShellTreeMusic, &FolderTree::unreadableFolderChosen, &main,
        [&main](const QString& shown) {
            ShowMessage(&main, QMessageBox::Warning,
                        UnreadableFolderMessage(QFileInfo(shown).fileName()));
        },
        Qt::QueuedConnection);
    QObject::connect(&main, &TFMain::startMusicFolderReady, &main, [&main](const QString& folder) {
        {
            // Selecting silently keeps ShellTreeMusicChange from running, so the setting is not
            // rewritten and the player is not reset; the folder is listed explicitly instead.
            const QSignalBlocker blocker(gMusic->ShellTreeMusic);
            gMusic->ShellTreeMusic->selectFolder(folder);
        }
        listMusicFolder(main, folder);
    });
    QObject::connect(main.PageCMusic, &QTabWidget::currentChanged, &main,
                     [&main] { PageCMusicChange(main); });
    QObject::connect(state->tvFavMusic, &QTreeWidget::currentItemChanged, &main,
                     [&main](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         // The previous item gets FavouriteFolderIcon(false) and the current one
                         // FavouriteFolderIcon(true).
                         if (previous)
                             previous->setIcon(0, FavouriteFolderIcon(false));
                         if (current)
                             current->setIcon(0, FavouriteFolderIcon(true));
                         if (!main.mFirstShowPending)
                             listFavourites(main);
                     });
    QObject::connect(state->btNewFavMusic, &QPushButton::clicked, &main,
                     [&main] { openEditor(main, true); });
    QObject::connect(main.mnuFavMusicas, &QAction::triggered, &main,
                     [&main] { openEditor(main, false); });
    QObject::connect(main.PopMnuFavMusic, &QMenu::aboutToShow, &main,
                     [&main] { PopMnuFavMusicPopup(main); });
    // The delete button is shared with other modes; this handler acts only when mLeftMode is 1.
    QObject::connect(main.btApagarFoto, &QToolButton::clicked, &main, [&main] {
        if (main.mLeftMode == 1)
            ApagarMusicClick(main);
    });
    // A new list or a changed bar arrangement can change whether deleting is allowed, so the
    // button is checked again.
    QObject::connect(state->panel->model(), &QAbstractItemModel::modelReset, &main,
                     [&main] { updateDeleteButton(main); });
    QObject::connect(main.JvXPContainer, &BarGroup::arrangementChanged, &main,
                     [&main] { updateDeleteButton(main); });
    QObject::connect(state->panel, &MusicPanel::hintChanged, &main, [&main](const QString& hint) {
        if (main.SIMTray)
            main.SIMTray->setToolTip(hint);
    });
    QObject::connect(state->panel->player(), &MusicPlayer::failed, &main,
                     [&main](int, const QString& file, bool fromDoubleClick, PlayFailure why) {
                         // Failures from a double click were already reported by the panel; the
                         // others go only to the status bar.
                         if (fromDoubleClick)
                             return; // the panel has said it in a message box
                         const QString name = QFileInfo(file).fileName();
                         main.SetStatusText(0, why == PlayFailure::NoOutput
                                                   ? NoSoundOutputMessage(name)
                                                   : QStringLiteral("Erro ao ler o ficheiro! ") +
                                                         name);
                     });
    main.musicRecycleHook = [&main] { RecycleSelectedMusic(main); };
    // With all set it returns every row's path; otherwise only the selected rows' paths.
    main.musicFilesHook = [](bool all) {
        QStringList files;
        const MusicListModel* model = gMusic->panel->model();
        if (all) {
            for (const MusicRow& row : model->rows())
                files << row.fullPath();
        } else {
            for (int row : gMusic->panel->selectedRows())
                files << model->row(row).fullPath();
        }
        return files;
    };
    // Readiness is marked first, because updateFavButton only enables a button that is ready.
    main.MarkCommandReady(main.btFavMusicas);
    main.MarkCommandReady(main.mnuFavMusicas);
    updateFavButton(main);
}

MusicPanel* MusicPanelOf(TFMain& main)
{
    // Null before BuildMusic has run or after the state has been destroyed.
    return gMusic ? gMusic->panel : nullptr;
}

} // namespace vevez
