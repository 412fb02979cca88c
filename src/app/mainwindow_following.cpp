// Following changes made to files and folders outside Vevez: the change notifier's
// batches rewrite the catalogue (favourites at once, folder renames a moment later in
// the deferred step), the listing on screen follows, and the folder tree gets its
// context menu and in-place rename.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/currentlisting.h"
#include "browse/foldermodel.h"
#include "browse/foldertree.h"
#include "catalogue/actaux/tfactaux.h"
#include "catalogue/catalogue.h"
#include "catalogue/pathfollow.h"
#include "core/settings.h"
#include "core/utils.h"
#include "messages.h"
#include "platform/changenotifier.h"
#include "platform/trash.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

namespace vevez {

namespace {

class Following : public QObject
{
public:
    explicit Following(TFMain& main) : QObject(&main), m(main)
    {
        setObjectName(QStringLiteral("Following"));
        mRefresh = new QTimer(this);
        mRefresh->setSingleShot(true);
        // A burst of changes (a copy of many files) lists the folder once.
        mRefresh->setInterval(250);
        connect(mRefresh, &QTimer::timeout, this, [this] { refreshCurrentFolder(); });
    }

    void changes(const QList<FileChange>& batch);
    void deferredStep();
    void watchCatalogueFolders();
    void overflowed();
    // The folder tree's rename of a node to the name, and what follows it in the
    // catalogue and the view (ShellTreeEdited, from the tree's model).
    bool renameInTree(const QModelIndex& index, const QString& name);
    void ShellTreeEdited(const QString& from, const QString& to);

    TFMain& m;
    FolderRenameQueue mRenames;
    bool mFolderRenamed = false, mItemRenamed = false;
    QTimer* mRefresh;

private:
    bool photoMode() const { return m.mLeftMode != 1; }
    bool favouritesShown() const { return photoMode() && m.PagC->currentWidget() == m.TSFav; }
    bool inCurrentFolder(const QString& path) const
    {
        return photoMode() && m.PagC->currentWidget() == m.TSPastas && !m.mChronological &&
               !m.mCurrentFolder.isEmpty() &&
               NormalFolderPath(QFileInfo(path).path()) == NormalFolderPath(m.mCurrentFolder);
    }
    void refreshCurrentFolder();
    void folderDeleted(const QString& folder);
    void followCurrentFolder(const QString& from, const QString& to);
    void applyItems(QList<ItemChange>& items);
    bool applyRenames();
    void report(const QString& error);
};

void Following::report(const QString& error)
{
    if (!error.isEmpty())
        ShowMessage(&m, QMessageBox::Warning,
                    QStringLiteral("Não foi possível actualizar a base de dados:\n%1").arg(error));
}

bool Following::applyRenames()
{
    if (mRenames.isEmpty())
        return true;
    QString error;
    const bool ok = mRenames.apply(m.catalogue().database(), &error);
    if (!ok)
        report(error);
    return ok;
}

void Following::applyItems(QList<ItemChange>& items)
{
    if (items.isEmpty())
        return;
    // Items named by their new folder: the folder's own rename must be in first.
    applyRenames();
    QString error;
    if (!ApplyItemChangesToCatalogue(m.catalogue().database(), items, &error))
        report(error);
    items.clear();
}

void Following::changes(const QList<FileChange>& batch)
{
    if (!m.catalogue().isOpen())
        return;
    QList<ItemChange> items;
    bool refresh = false;
    for (const FileChange& change : batch) {
        switch (change.kind) {
        case FileChange::FolderRenamed:
            applyItems(items);
            mRenames.add(change.path, change.newPath);
            mFolderRenamed = true;
            followCurrentFolder(change.path, change.newPath);
            break;
        case FileChange::FolderDeleted:
            applyItems(items);
            applyRenames();
            folderDeleted(change.path);
            break;
        case FileChange::ItemCreated:
        case FileChange::ItemUpdated:
            refresh = refresh || inCurrentFolder(change.path);
            break;
        case FileChange::ItemDeleted:
            items.append({change.path, QString()});
            mItemRenamed = true; // the favourite listing drops it at the next tick
            refresh = refresh || inCurrentFolder(change.path);
            break;
        case FileChange::ItemRenamed:
            items.append({change.path, change.newPath});
            mItemRenamed = true;
            refresh = refresh || inCurrentFolder(change.path) || inCurrentFolder(change.newPath);
            break;
        }
    }
    applyItems(items);
    if (refresh && !mRefresh->isActive())
        mRefresh->start();
}

void Following::refreshCurrentFolder()
{
    if (!photoMode() || m.mCurrentFolder.isEmpty() || m.mChronological)
        return;
    if (m.clearDetailsHook)
        m.clearDetailsHook();
    m.ListFolder(m.mCurrentFolder);
}

void Following::followCurrentFolder(const QString& from, const QString& to)
{
    const QString current = ReplaceFolderPrefix(NormalFolderPath(m.mCurrentFolder), from, to);
    const QString start = ReplaceFolderPrefix(NormalFolderPath(m.mStartFolder), from, to);
    if (start != NormalFolderPath(m.mStartFolder)) {
        m.mStartFolder = start;
        WriteSetting(m.SettingsFile(), QStringLiteral("Path"), QStringLiteral("BaseDir"), start);
    }
    const QString music = ReplaceFolderPrefix(NormalFolderPath(m.mMusicFolder), from, to);
    if (music != NormalFolderPath(m.mMusicFolder)) {
        m.mMusicFolder = music;
        WriteSetting(m.SettingsFile(), QStringLiteral("Path"), QStringLiteral("BaseDirMusic"),
                     music);
    }
    if (current == NormalFolderPath(m.mCurrentFolder))
        return;
    m.mCurrentFolder = current;
    if (m.mCurrentListing->kind() == ViewKind::Folder && photoMode() && !m.mChronological) {
        m.SetStatusText(0, ShortenPath(current));
        m.OpenFolder(current);
    }
}

void Following::folderDeleted(const QString& folder)
{
    const QSqlDatabase db = m.catalogue().database();
    QString error;
    if (!photoMode()) {
        if (m.PageCMusic->currentWidget() == m.TSFavMusic) {
            if (!DeleteFolderFromCatalogue(db, folder, FollowMusicFavourites, &error))
                report(error);
            emit m.PageCMusic->currentChanged(m.PageCMusic->currentIndex());
        } else if (QFileInfo(m.mMusicFolder).isDir()) {
            emit m.startMusicFolderReady(m.mMusicFolder);
        }
        return;
    }
    if (favouritesShown()) {
        if (!DeleteFolderFromCatalogue(db, folder, FollowFavourites, &error))
            report(error);
        ShowFavouriteFolder(m);
        return;
    }
    if (!DeleteFolderFromCatalogue(db, folder, FollowIndex, &error))
        report(error);
    if (ReplaceFolderPrefix(NormalFolderPath(m.mCurrentFolder), folder, QStringLiteral("/")) !=
            NormalFolderPath(m.mCurrentFolder) &&
        !mRefresh->isActive())
        mRefresh->start();
}

void Following::deferredStep()
{
    if (!mFolderRenamed && !mItemRenamed)
        return;
    m.TimerActRENAME->stop();
    if (mFolderRenamed) {
        const NotifierPause pause(m.ChangedFolder);
        applyRenames();
    }
    if (favouritesShown() && m.PageFav->currentWidget() == m.TSFav_Locais)
        ShowFavouriteFolder(m);
    mFolderRenamed = mItemRenamed = false;
    m.TimerActRENAME->start();
}

void Following::overflowed()
{
    // Changes were lost: what is on screen is read again, and the catalogue's
    // favourites of missing files can be mended with "Corrigir ligações de Favoritas".
    if (photoMode() && !mRefresh->isActive())
        mRefresh->start();
}

namespace {

// The outermost of the folders that exist, each once: watched with everything below them.
QStringList OutermostFolders(QStringList folders)
{
    folders.removeAll(QString());
    for (QString& folder : folders)
        folder = NormalFolderPath(folder);
    // Sorted, a folder comes right after the folders it lies in.
    folders.sort();
    QStringList outermost;
    for (const QString& folder : std::as_const(folders)) {
        const QString& outer = outermost.isEmpty() ? QString() : outermost.last();
        if (!outer.isEmpty() &&
            (folder == outer || folder.startsWith(WithTrailingBackslash(outer))))
            continue;
        // A folder on a disk that is not connected is simply not watched.
        if (QFileInfo(folder).isDir())
            outermost << folder;
    }
    return outermost;
}

// The folders of the photos, favourites and music favourites in the catalogue. The
// photo index is walked folder to folder along its key instead of row by row.
QStringList CatalogueFolders(const QString& source)
{
    QStringList folders;
    QString error;
    bool read = false;
    WithReadingConnection(source, QStringLiteral("vevez-folders"), &error,
                          [&](const QSqlDatabase& db) {
                              QSqlQuery query(db);
                              query.setForwardOnly(true);
                              read = query.exec(QStringLiteral(
                                  "WITH RECURSIVE f(path) AS (SELECT min(path) FROM AuxThumb "
                                  "UNION ALL SELECT (SELECT min(path) FROM AuxThumb WHERE path > "
                                  "f.path) FROM f WHERE f.path IS NOT NULL) "
                                  "SELECT path FROM f WHERE path IS NOT NULL UNION "
                                  "SELECT DISTINCT path FROM Favoritas UNION "
                                  "SELECT DISTINCT path FROM FavoritasMusic"));
                              if (!read)
                                  error = query.lastError().text();
                              while (query.next())
                                  folders << query.value(0).toString();
                          });
    if (!read)
        qWarning("Catalogue folders not read: %s", qPrintable(error));
    return folders;
}

} // namespace

void Following::watchCatalogueFolders()
{
    if (!m.ChangedFolder || !m.ChangedFolder->isValid() || !m.catalogue().isOpen())
        return;
    // Over a large catalogue the folders take a while to read and look at: that is done
    // on a worker with a connection of its own, and only the watching here.
    const QString source = m.catalogue().database().connectionName();
    const QStringList known{m.mStartFolder, m.mMusicFolder, m.mCurrentFolder};
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (ChangeNotifier* notifier = m.ChangedFolder; notifier && notifier->isValid()) {
            for (const QString& folder : watcher->result())
                notifier->watchTree(folder);
        }
    });
    const QFuture<QStringList> reader = QtConcurrent::run(
        [source, known] { return OutermostFolders(known + CatalogueFolders(source)); });
    m.KeepCatalogueReader(QFuture<void>(reader));
    watcher->setFuture(reader);
}

void Following::ShellTreeEdited(const QString& from, const QString& to)
{
    // Runs inside the tree's rename, with the notifier paused: the folder has its new
    // name on disk, every path inside it follows now (music favourites too).
    QString error;
    if (!RenameFolderInCatalogue(m.catalogue().database(), from, to, FollowAll, &error))
        report(error);
    followCurrentFolder(from, to);
    if (favouritesShown())
        ShowFavouriteFolder(m);
}

bool Following::renameInTree(const QModelIndex& index, const QString& name)
{
    // The rename is ours: the notifier must not bring it back a second time.
    const NotifierPause pause(m.ChangedFolder);
    applyRenames();
    return m.ShellTree->folderModel()->setData(index, name, Qt::EditRole);
}

Following* followingOf(TFMain& main)
{
    return main.findChild<Following*>(QStringLiteral("Following"), Qt::FindDirectChildrenOnly);
}

// The tree's editor renames with the notifier paused (see Following::renameInTree).
class FolderRenameDelegate : public QStyledItemDelegate
{
public:
    FolderRenameDelegate(Following& following, QObject* parent)
        : QStyledItemDelegate(parent), mFollowing(following)
    {
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            mFollowing.renameInTree(index, line->text());
    }

private:
    Following& mFollowing;
};

QString freeFolderName(const QString& parent, const QString& base)
{
    QString name = base;
    for (int n = 2; QFileInfo::exists(QDir(parent).filePath(name)); ++n)
        name = QStringLiteral("%1 (%2)").arg(base, QString::number(n));
    return name;
}

void ShellTreeContextMenu(TFMain& main, const QPoint& pos)
{
    const QModelIndex index = main.ShellTree->indexAt(pos);
    if (!index.isValid())
        return;
    if (main.ShellTree->folderModel()->isUnreadable(index))
        return;
    const QString folder = NormalFolderPath(main.ShellTree->folderModel()->filePath(index));
    QMenu menu(&main);
    menu.setObjectName(QStringLiteral("PopMnuShellTree"));
    QAction* open = menu.addAction(QStringLiteral("&Abrir no gestor de ficheiros"));
    QAction* create = menu.addAction(QStringLiteral("&Nova pasta..."));
    QAction* rename = menu.addAction(QStringLiteral("&Mudar o nome"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    QAction* trash = menu.addAction(QStringLiteral("&Enviar para a Reciclagem"));
    menu.addSeparator();
    QAction* update = menu.addAction(QStringLiteral("Actualizar base de dados a &partir daqui"));
    const bool writable = QFileInfo(QFileInfo(folder).path()).isWritable() && folder != u'/';
    rename->setEnabled(writable);
    trash->setEnabled(writable);
    create->setEnabled(QFileInfo(folder).isWritable());
    QAction* chosen = menu.exec(main.ShellTree->viewport()->mapToGlobal(pos));
    if (chosen == open) {
        main.RunShell(folder);
    } else if (chosen == create) {
        bool ok = false;
        const QString name =
            QInputDialog::getText(&main, QStringLiteral("Nova pasta"),
                                  QStringLiteral("Nome da nova pasta:"), QLineEdit::Normal,
                                  freeFolderName(folder, QStringLiteral("Nova pasta")), &ok)
                .trimmed();
        if (!ok || name.isEmpty())
            return;
        if (name.contains(u'/') || name == u'.' || name == QStringLiteral("..") ||
            QFileInfo::exists(QDir(folder).filePath(name)) || !QDir(folder).mkdir(name)) {
            ShowMessage(&main, QMessageBox::Warning,
                        QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(name));
            return;
        }
        QTimer::singleShot(300, &main, [&main, made = QDir(folder).filePath(name)] {
            main.ShellTree->selectFolder(made);
        });
    } else if (chosen == rename) {
        main.ShellTree->edit(index);
    } else if (chosen == trash) {
        if (ShowMessage(&main, QMessageBox::Question,
                        QStringLiteral("Enviar a pasta \"%1\" e todo o seu conteúdo para a "
                                       "Reciclagem?")
                            .arg(QFileInfo(folder).fileName()),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        {
            const NotifierPause pause(main.ChangedFolder);
            QString why;
            if (!platform::MoveToTrash(folder, &why)) {
                ShowMessage(&main, QMessageBox::Warning, why);
                return;
            }
            // Its photos are gone from the folders: so are their index rows. Their
            // favourites stay, for "Corrigir ligações de Favoritas" to find them again.
            DeleteFolderFromCatalogue(main.catalogue().database(), folder, FollowIndex);
        }
        const QString current = NormalFolderPath(main.mCurrentFolder);
        if (current == folder || current.startsWith(WithTrailingBackslash(folder)))
            main.ShellTree->selectFolder(QFileInfo(folder).path());
    } else if (chosen == update) {
        const TimerPause favourites(main.TTFavCheck);
        const TimerPause mail(main.TTCheckMail);
        TFActAux window(&main.catalogue(), &main);
        window.setStartFolder(folder);
        window.exec();
        if (main.exifParamsRefillHook)
            main.exifParamsRefillHook();
    }
}

} // namespace

void BuildFollowing(TFMain& main)
{
    auto* following = new Following(main);
    main.ChangedFolder = new ChangeNotifier(&main);
    main.ChangedFolder->setObjectName(QStringLiteral("ChangedFolder"));
    QObject::connect(main.ChangedFolder, &ChangeNotifier::changed, following,
                     [following](const QList<FileChange>& batch) { following->changes(batch); });
    QObject::connect(main.ChangedFolder, &ChangeNotifier::overflowed, following,
                     [following] { following->overflowed(); });
    QObject::connect(main.ChangedFolder, &ChangeNotifier::watchLimitReached, &main, [&main] {
        // Said once; what is watched already goes on being followed.
        main.SetStatusText(1, QStringLiteral("Limite de pastas vigiadas do sistema atingido: "
                                             "algumas alterações não serão seguidas"));
    });
    QObject::connect(main.TimerActRENAME, &QTimer::timeout, following,
                     [following] { following->deferredStep(); });
    main.TimerActRENAME->start();
    // The folders are watched once the catalogue is open and the start folders known:
    // at the deferred start (also when the start folder is missing), and each folder
    // shown from then on.
    QObject::connect(main.TimerInicio, &QTimer::timeout, following,
                     [following] { following->watchCatalogueFolders(); });
    QObject::connect(main.ShellTree, &FolderTree::folderChanged, &main,
                     [&main](const QString& folder) {
                         if (main.ChangedFolder && QFileInfo(folder).isDir())
                             main.ChangedFolder->watchTree(folder);
                     });

    // When the folder shown is renamed or deleted by another program, the tree's node
    // goes; the tree is then put on the folder the view followed to (or, for a folder
    // that is gone, on the nearest folder above it, which is listed).
    QObject::connect(main.ShellTree, &FolderTree::currentFolderRemoved, following, [&main] {
        // After the follow of the rename (or the delete) has run.
        QTimer::singleShot(400, &main, [&main] {
            QString folder = NormalFolderPath(main.mCurrentFolder);
            while (!folder.isEmpty() && !QFileInfo(folder).isDir() && folder != u'/')
                folder = NormalFolderPath(QFileInfo(folder).path());
            if (!folder.isEmpty())
                main.ShellTree->selectFolder(folder);
        });
    });

    // The folder tree: rename in place (F2, or "Mudar o nome") and its context menu.
    FolderModel* model = main.ShellTree->folderModel();
    model->setReadOnly(false);
    QObject::connect(model, &FolderModel::folderRenamed, following,
                     [following](const QString& from, const QString& to) {
                         following->ShellTreeEdited(NormalFolderPath(from), NormalFolderPath(to));
                     });
    // Said once the editor has closed.
    QObject::connect(
        model, &FolderModel::renameFailed, &main,
        [&main](const QString& message) { ShowMessage(&main, QMessageBox::Warning, message); },
        Qt::QueuedConnection);
    main.ShellTree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    main.ShellTree->setItemDelegate(new FolderRenameDelegate(*following, main.ShellTree));
    main.ShellTree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(main.ShellTree, &QWidget::customContextMenuRequested, &main,
                     [&main](const QPoint& pos) { ShellTreeContextMenu(main, pos); });
}

void WatchCatalogueFolders(TFMain& main)
{
    if (Following* following = followingOf(main))
        following->watchCatalogueFolders();
}

bool RenameFolderFromTree(TFMain& main, const QString& folder, const QString& name)
{
    Following* following = followingOf(main);
    if (!following)
        return false;
    const QModelIndex index = main.ShellTree->folderModel()->index(NormalFolderPath(folder));
    return index.isValid() && following->renameInTree(index, name);
}

void FollowingDeferredStep(TFMain& main)
{
    if (Following* following = followingOf(main))
        following->deferredStep();
}

} // namespace vevez
