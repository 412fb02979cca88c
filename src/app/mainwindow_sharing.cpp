// The sharing feature in the main window: the "Partilha" pages (contacts and what they
// sent), the contacts window, sending the selected photos or music by e-mail, the mail
// window and the background mail check.

#include "app/mainwindow.h"
#include "app/mainwindow_features.h"
#include "app/messages.h"
#include "browse/currentlisting.h"
#include "browse/details/detailspanel.h"
#include "browse/thumbview.h"
#include "catalogue/actaux/tfactaux.h"
#include "core/settings.h"
#include "core/utils.h"
#include "favourites/favourites.h"
#include "music/musiclist.h"
#include "music/musicpanel.h"
#include "platform/photorotation.h"
#include "platform/trash.h"
#include "sharing/contacts.h"
#include "sharing/sharenames.h"
#include "sharing/sharingmessages.h"
#include "sharing/tfpartilhas.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace vevez {

namespace {

// Holds the sharing pages' widgets and what they currently list. BuildSharing creates the one
// instance behind gShare, and it is deleted when the main window is destroyed.
struct SharingState
{
    QTreeWidget* tvPart = nullptr;
    QTreeWidget* tvPartMusic = nullptr;
    QPushButton* btNewContact = nullptr;
    QPushButton* btNewContacto = nullptr;
    QLabel* topNameRec = nullptr;
    ThumbView* IVThumbRec = nullptr;
    QSplitter* JvSplitReadMail = nullptr;
    QWidget* Panel_ReadMailPhoto = nullptr;
    QTextBrowser* JvTextMail = nullptr;
    // FillContactTrees fills both trees in one loop, so row i of the photo tree and row i of the
    // music tree map to the same contact number.
    QList<int> contacts; // StarNumber of item i of both trees
    // The contact whose received photos are listed, or -1 for none. The comment, deletion and
    // rotation use this number rather than the tree's current item, so they act on what is
    // actually on screen.
    int listedContact = -1;
    // ListReceivedMusic returns early while this matches the current contact. Setting it to -1
    // forces a reload of the same contact.
    int listedMusicContact = -1;
    // Becomes true on the first PartilhaShown with the page visible. Only that first showing fills
    // the trees and lists a contact; later showings keep whatever was listed.
    bool visited = false;
};

QPointer<QObject> gOwner;
// This is null before BuildSharing and after the main window is destroyed. The exported functions
// at the end check it for that reason.
SharingState* gShare = nullptr;

// Maps the tree's current row to a contact number through gShare->contacts. It returns -1 when
// there is no current item, or when the row is outside the list, for example just after the trees
// were cleared.
int ContactAt(QTreeWidget* tree)
{
    const int i = tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) : -1;
    return i >= 0 && i < gShare->contacts.size() ? gShare->contacts[i] : -1;
}

// Hides the comment pane under the received photos and empties its text. ShowComment opens it
// again only for a non-blank comment.
void CollapseComment()
{
    gShare->Panel_ReadMailPhoto->hide();
    gShare->JvTextMail->clear();
}

// The signal blockers keep clear() and the new items from firing currentItemChanged, which would
// otherwise relist half-filled trees. Both listed numbers go back to -1, so the next listing
// reloads even an unchanged contact. Returns whether any contact exists.
bool FillContactTrees(TFMain& main)
{
    const QSignalBlocker a(gShare->tvPart);
    const QSignalBlocker b(gShare->tvPartMusic);
    gShare->contacts.clear();
    gShare->tvPart->clear();
    gShare->tvPartMusic->clear();
    gShare->listedContact = gShare->listedMusicContact = -1;
    const QIcon person = main.style()->standardIcon(QStyle::SP_DirHomeIcon);
    const QIcon music = main.style()->standardIcon(QStyle::SP_MediaVolume);
    for (const Contact& c : ListContacts(main.catalogue().database())) {
        gShare->contacts.append(c.number);
        (new QTreeWidgetItem(gShare->tvPart, {c.name}))->setIcon(0, person);
        (new QTreeWidgetItem(gShare->tvPartMusic, {c.name}))->setIcon(0, music);
    }
    return !gShare->contacts.isEmpty();
}

// Clears the page first, so a missing contact leaves it empty. It then lists the photos the
// current contact sent and records that contact in listedContact and mCurrentContact.
void ListReceived(TFMain& main)
{
    CollapseComment();
    gShare->topNameRec->clear();
    ThumbModel* model = gShare->IVThumbRec->thumbModel();
    model->clear();
    const int contact = ContactAt(gShare->tvPart);
    gShare->listedContact = contact;
    main.mCurrentContact = contact;
    if (contact < 0)
        return;
    const QString name = gShare->tvPart->currentItem()->text(0);
    // Long names are shortened from the left. A 60-character name becomes "(...)" plus its last 57
    // characters, 62 characters in all; a 55-character name is shown whole.
    main.SetStatusText(0, name.size() >= 56 ? QStringLiteral("(...)") + name.right(57) : name);
    QList<ThumbCell> cells;
    for (const ReceivedPhoto& p : ListReceivedPhotos(main.catalogue().database(), contact)) {
        ThumbCell cell;
        // fileName keeps the name recorded in the database; DeleteReceived and TurnReceivedCell
        // pass it back. The photo's path on disk is topText joined with bottomText.
        cell.fileName = p.recorded;
        cell.topText = p.folder;
        cell.bottomText = p.diskName;
        cell.jpeg = p.thumb;
        cells.append(cell);
    }
    model->append(cells);
    gShare->topNameRec->setText(QStringLiteral("%1  (%2 fotos)").arg(name).arg(cells.size()));
    // Deleting and mailing are enabled only when at least one photo is listed.
    main.btApagarFoto->setEnabled(!cells.isEmpty());
    main.btSendMail->setEnabled(!cells.isEmpty());
}

// Lists the songs in the current music contact's Sound folder. Repeated currentItemChanged signals
// for the same contact cost nothing, because of the check below.
void ListReceivedMusic(TFMain& main)
{
    const int contact = ContactAt(gShare->tvPartMusic);
    if (contact == gShare->listedMusicContact)
        return;
    // The number is recorded before the panel check, so a missing music panel still counts as
    // listed.
    gShare->listedMusicContact = contact;
    MusicPanel* panel = MusicPanelOf(main);
    if (!panel)
        return;
    const QString sound = ContactSoundFolder(main.ProgramFolderPath(), contact);
    // mMusicFolder changes only when the contact's Sound folder exists. A missing folder or no
    // contact just empties the panel.
    if (contact >= 0 && QFileInfo(sound).isDir()) {
        main.mMusicFolder = sound;
        panel->setRows(ListMusicFolder(sound));
    } else {
        panel->setRows({});
    }
    // The delete button follows the number of songs shown.
    main.btApagarFoto->setEnabled(panel->model()->rowCount() > 0);
}

// "Apagar" on the music bar's "Partilha" page: the selected songs of the contact's Sound
// folder go to the trash.
void DeleteReceivedMusic(TFMain& main)
{
    // Only a real contact with an existing Sound folder, and a hook that reports the music
    // selection, can delete anything.
    const int contact = ContactAt(gShare->tvPartMusic);
    const QString sound = ContactSoundFolder(main.ProgramFolderPath(), contact);
    if (contact < 0 || !QFileInfo(sound).isDir() || !main.musicFilesHook)
        return;
    QStringList files;
    // A file is kept only if it still exists and its parent directory is that Sound folder. A
    // selection from anywhere else trashes nothing.
    for (const QString& file : main.musicFilesHook(false)) {
        if (QFileInfo(file).absolutePath() == QFileInfo(sound).absoluteFilePath() &&
            QFileInfo::exists(file))
            files.append(file);
    }
    if (files.isEmpty())
        return;
    const QString question =
        files.size() == 1
            ? QStringLiteral("Enviar \"%1\" para a Reciclagem?").arg(QFileInfo(files[0]).fileName())
            : QStringLiteral("Enviar %1 ficheiros para a Reciclagem?").arg(files.size());
    if (ShowMessage(&main, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // Every file is tried; the reasons for failures are gathered and shown together in one warning
    // afterwards.
    QStringList refused;
    for (const QString& file : std::as_const(files)) {
        QString why;
        if (!platform::MoveToTrash(file, &why))
            refused << why;
    }
    // The reset makes ListReceivedMusic reload the same contact, so the trashed songs leave the
    // list.
    gShare->listedMusicContact = -1;
    ListReceivedMusic(main);
    if (!refused.isEmpty())
        ShowMessage(&main, QMessageBox::Warning, refused.join(u'\n'));
}

// Shows the comment stored with the current received photo in a pane below the thumbnails, sized
// to the height the user last gave it.
void ShowComment(TFMain& main)
{
    CollapseComment();
    const int row = gShare->IVThumbRec->currentRow();
    if (row < 0 || gShare->listedContact < 0)
        return;
    // The cell's bottomText goes to ReceivedComment as the disk name, together with the listed
    // contact.
    const QString disk = gShare->IVThumbRec->thumbModel()->cell(row).bottomText;
    const QString comment =
        ReceivedComment(main.catalogue().database(), gShare->listedContact, disk);
    // A blank or whitespace-only comment keeps the pane hidden.
    if (comment.trimmed().isEmpty())
        return;
    // The pane height saved from the splitter, 50 when nothing is stored.
    const int height = ReadSettingInt(main.SettingsFile(), QStringLiteral("Sizes"),
                                      QStringLiteral("ReadMailPhoto"), 50);
    gShare->Panel_ReadMailPhoto->show();
    // The splitter may not be laid out yet when the page has just been shown.
    const int total = qMax(gShare->JvSplitReadMail->height(),
                           main.PanelShare->height() - gShare->topNameRec->height());
    // The thumbnails get the rest of the height, but at least 1 pixel. With a total of 400 and a
    // height of 50 the sizes are {350, 50}; with a height of 500 they become {1, 500}.
    gShare->JvSplitReadMail->setSizes({qMax(1, total - height), height});
    // Plain text, with web addresses made links; never markup from the sender.
    QString html = comment.toHtmlEscaped();
    // The pattern is compiled once. It runs on the escaped text, so the sender's "<" is already
    // "&lt;" and a link ends at whitespace.
    static const QRegularExpression url(QStringLiteral(R"((https?://[^\s<]+))"));
    html.replace(url, QStringLiteral(R"(<a href="\1">\1</a>)"));
    // Line breaks are kept as <br>, since HTML would otherwise fold them into spaces.
    html.replace(u'\n', QStringLiteral("<br>"));
    gShare->JvTextMail->setHtml(html);
}

// The received photo selected: the details column shows it as it shows a photo of the
// folder view; with two or more selected it is cleared.
void ShowReceivedDetails(TFMain& main)
{
    // Nothing happens when the window has no details column.
    if (!main.mDetails)
        return;
    const QList<int> rows = gShare->IVThumbRec->selectedRows();
    if (rows.size() > 1) {
        main.mDetails->clearDetails();
        return;
    }
    // With no selection, the column keeps what it showed.
    if (rows.size() != 1)
        return;
    const ThumbCell& cell = gShare->IVThumbRec->thumbModel()->cell(rows.first());
    const QString file = QDir(cell.topText).filePath(cell.bottomText);
    // A photo that is already shown, or a file gone from disk, is not loaded again.
    if (file == main.mDetails->currentFile() || !QFileInfo::exists(file))
        return;
    // The photo is shown only if PrepareDetailsColumn succeeds.
    if (main.PrepareDetailsColumn())
        main.mDetails->showPhoto(file);
}

// A received photo turned in the details column: its cell and its stored thumbnail turn
// with it.
void TurnReceivedCell(TFMain& main, const QString& file, bool clockwise)
{
    // Searches for the first cell whose folder and name make up the turned file.
    ThumbModel* model = gShare->IVThumbRec->thumbModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const ThumbCell& cell = model->cell(row);
        if (QDir(cell.topText).filePath(cell.bottomText) != file)
            continue;
        const QByteArray turned = platform::RotateJpegBytes(
            cell.jpeg, clockwise ? platform::QuarterTurn::Right : platform::QuarterTurn::Left);
        // An empty result means the rotation failed; the cell and the database stay as they were.
        if (turned.isEmpty())
            return;
        // The recorded name is copied before replaceJpeg changes the row that cell refers to.
        const QString recorded = cell.fileName;
        model->replaceJpeg(row, turned);
        QString error;
        // A database failure is only logged. The view still shows the turned thumbnail.
        if (!ReplaceReceivedThumbnail(main.catalogue().database(), gShare->listedContact, recorded,
                                      turned, &error))
            qWarning("Received thumbnail not turned: %s", qPrintable(error));
        return;
    }
}

// The file under the mouse in the received photos, for the hover zoom: only one that is
// still in the contact's folder.
QString ReceivedFileAt(const QPoint& pos)
{
    // With no sharing state or no listed contact there is nothing to zoom.
    if (!gShare || gShare->listedContact < 0)
        return {};
    const QModelIndex index = gShare->IVThumbRec->indexAt(pos);
    if (!index.isValid())
        return {};
    const ThumbCell& cell = gShare->IVThumbRec->thumbModel()->cell(index.row());
    const QString file = QDir(cell.topText).filePath(cell.bottomText);
    // A photo removed from the folder gives an empty string, so no zoom opens.
    return QFileInfo::exists(file) ? file : QString();
}

// Opens the current received photo in the viewer, or in the editor when editor is true. Its
// position in the contact's photo files is passed along, so the user can step through the other
// photos.
void OpenReceived(TFMain& main, bool editor)
{
    const int row = gShare->IVThumbRec->currentRow();
    if (row < 0 || gShare->listedContact < 0 || !main.openPhotoHook)
        return;
    const ThumbCell& cell = gShare->IVThumbRec->thumbModel()->cell(row);
    const QString file = QDir(cell.topText).filePath(cell.bottomText);
    if (!QFileInfo::exists(file))
        return;
    const QStringList list = ContactPhotoFiles(main.ProgramFolderPath(), gShare->listedContact);
    // A file not found in the list opens at position 0. An empty list falls back to the single
    // file.
    const int position = std::max<qsizetype>(0, list.indexOf(file));
    const bool saved =
        main.openPhotoHook(list.isEmpty() ? QStringList{file} : list, position, editor);
    // A copy saved by the editor lands beside the received photos.
    if (editor && saved && main.PagC->currentWidget() == main.TSPartilha)
        ListReceived(main);
}

// The "Apagar" button and the menu share this. It routes to the music page or the photo page
// depending on which one is shown.
void DeleteReceived(TFMain& main)
{
    // When mLeftMode is 1 and the music tabs show TSShareMusic, the songs are deleted instead of
    // photos.
    if (main.mLeftMode == 1 && main.PageCMusic->currentWidget() == main.TSShareMusic)
        return DeleteReceivedMusic(main);
    if (main.mLeftMode == 1 || main.PagC->currentWidget() != main.TSPartilha ||
        gShare->listedContact < 0)
        return;
    const QList<int> rows = gShare->IVThumbRec->selectedRows();
    if (rows.isEmpty())
        return;
    if (ShowMessage(&main, QMessageBox::Question,
                    QStringLiteral("Confirma eliminação das fotos Partilhadas?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QStringList files;
    // The recorded names are collected, not paths; DeleteReceivedFiles resolves them within the
    // contact folder.
    for (int row : rows)
        files.append(gShare->IVThumbRec->thumbModel()->cell(row).fileName);
    QStringList notTrashed;
    QString error;
    const int contact = gShare->listedContact;
    // A failure shows the error as critical. Otherwise, any files that could not be trashed are
    // listed in a warning.
    if (!DeleteReceivedFiles(main.catalogue().database(), contact,
                             ContactFolder(main.ProgramFolderPath(), contact), files, &notTrashed,
                             &error))
        ShowMessage(&main, QMessageBox::Critical, error);
    else if (!notTrashed.isEmpty())
        ShowMessage(&main, QMessageBox::Warning, notTrashed.join(u'\n'));
    // The page is always relisted, so whatever was deleted disappears from the view.
    ListReceived(main);
}

// Opens the contacts window modally. showFirst is the contact to show first, -1 from the buttons
// and the menu. Afterwards the trees are refilled, because contacts may have changed.
void OpenContacts(TFMain& main, int showFirst, bool photoBranch)
{
    TFPartilhas window(main.catalogue().database(), main.ProgramFolderPath(), showFirst, &main);
    window.exec();
    // With no contacts left, ListReceived finds no current item and empties the page.
    if (!FillContactTrees(main))
        return ListReceived(main);
    // The photo tree is chosen unless mLeftMode is 1 and the call did not come from the photo
    // tree.
    if (photoBranch || main.mLeftMode != 1) {
        gShare->tvPart->setCurrentItem(gShare->tvPart->topLevelItem(0));
        ListReceived(main);
    } else {
        gShare->tvPartMusic->setCurrentItem(gShare->tvPartMusic->topLevelItem(0));
        ListReceivedMusic(main);
    }
}

void PartilhaShown(TFMain& main)
{
    // The received panel replaces the thumbnail panel only when the Partilha tab is current and
    // mLeftMode is not 1.
    const bool shown = main.PagC->currentWidget() == main.TSPartilha && main.mLeftMode != 1;
    main.PanelShare->setVisible(shown);
    if (shown) {
        main.PanelThumbView->hide();
        if (!gShare->visited) {
            gShare->visited = true;
            if (FillContactTrees(main))
                gShare->tvPart->setCurrentItem(gShare->tvPart->topLevelItem(0));
            ListReceived(main);
        }
    } else if (main.mLeftMode != 1 && !main.mCurrentListing->resultsShown()) {
        main.PanelThumbView->show();
    }
}

// Creates the contact trees, the received-photo view and the comment pane. It also connects every
// control that acts on them.
void BuildPages(TFMain& main)
{
    gShare->btNewContact = new QPushButton(QStringLiteral("Os meus contactos"), main.TSPartilha);
    gShare->btNewContact->setObjectName(QStringLiteral("btNewContact"));
    gShare->tvPart = new QTreeWidget(main.TSPartilha);
    gShare->tvPart->setObjectName(QStringLiteral("tvPart"));
    gShare->tvPart->setHeaderHidden(true);
    main.TSPartilha->layout()->addWidget(gShare->btNewContact);
    main.TSPartilha->layout()->addWidget(gShare->tvPart);
    gShare->btNewContacto = new QPushButton(QStringLiteral("Os meus contactos"), main.TSShareMusic);
    gShare->btNewContacto->setObjectName(QStringLiteral("btNewContacto"));
    gShare->tvPartMusic = new QTreeWidget(main.TSShareMusic);
    gShare->tvPartMusic->setObjectName(QStringLiteral("tvPartMusic"));
    gShare->tvPartMusic->setHeaderHidden(true);
    main.TSShareMusic->layout()->addWidget(gShare->btNewContacto);
    main.TSShareMusic->layout()->addWidget(gShare->tvPartMusic);

    QLayout* share = main.PanelShare->layout();
    gShare->topNameRec = new QLabel(main.PanelShare);
    gShare->topNameRec->setObjectName(QStringLiteral("topNameRec"));
    gShare->topNameRec->setStyleSheet(QStringLiteral("font-weight: bold; padding: 3px"));
    share->addWidget(gShare->topNameRec);
    gShare->JvSplitReadMail = new QSplitter(Qt::Vertical, main.PanelShare);
    gShare->JvSplitReadMail->setObjectName(QStringLiteral("JvSplitReadMail"));
    gShare->IVThumbRec = new ThumbView(gShare->JvSplitReadMail);
    gShare->IVThumbRec->setObjectName(QStringLiteral("IVThumbRec"));
    gShare->Panel_ReadMailPhoto = new QWidget(gShare->JvSplitReadMail);
    gShare->Panel_ReadMailPhoto->setObjectName(QStringLiteral("Panel_ReadMailPhoto"));
    auto* commentLayout = new QVBoxLayout(gShare->Panel_ReadMailPhoto);
    commentLayout->setContentsMargins(0, 0, 0, 0);
    gShare->JvTextMail = new QTextBrowser(gShare->Panel_ReadMailPhoto);
    gShare->JvTextMail->setObjectName(QStringLiteral("JvTextMail"));
    gShare->JvTextMail->setOpenExternalLinks(true);
    // The pane takes the height the user gave it (50 pixels at first), not the editor's own.
    gShare->JvTextMail->setMinimumHeight(1);
    gShare->Panel_ReadMailPhoto->setMinimumHeight(1);
    commentLayout->addWidget(gShare->JvTextMail);
    gShare->Panel_ReadMailPhoto->hide();
    share->addWidget(gShare->JvSplitReadMail);
    // The height is saved only while the comment pane is visible, so dragging the bar with no
    // comment shown keeps the earlier value.
    QObject::connect(gShare->JvSplitReadMail, &QSplitter::splitterMoved, &main, [&main] {
        if (gShare->Panel_ReadMailPhoto->isVisible())
            WriteSetting(main.SettingsFile(), QStringLiteral("SIZES"),
                         QStringLiteral("ReadMailPhoto"),
                         QString::number(gShare->Panel_ReadMailPhoto->height()));
    });

    // Changes before the first show are ignored. Picking the contact that is already listed only
    // collapses the comment.
    QObject::connect(gShare->tvPart, &QTreeWidget::currentItemChanged, &main, [&main] {
        if (main.mFirstShowPending)
            return;
        CollapseComment();
        if (ContactAt(gShare->tvPart) != gShare->listedContact)
            ListReceived(main);
    });
    QObject::connect(gShare->tvPart, &QTreeWidget::itemDoubleClicked, &main,
                     [&main] { OpenContacts(main, ContactAt(gShare->tvPart), true); });
    QObject::connect(gShare->tvPartMusic, &QTreeWidget::currentItemChanged, &main, [&main] {
        if (!main.mFirstShowPending)
            ListReceivedMusic(main);
    });
    // The buttons on the photo page and the music page both open the contacts window with no
    // contact chosen.
    for (QPushButton* b : {gShare->btNewContact, gShare->btNewContacto})
        QObject::connect(b, &QPushButton::clicked, &main,
                         [&main] { OpenContacts(main, -1, false); });
    QObject::connect(main.mnuContactos, &QAction::triggered, &main,
                     [&main] { OpenContacts(main, -1, false); });
    // A selection change updates the details column; a change of current item updates the comment.
    QObject::connect(gShare->IVThumbRec->selectionModel(), &QItemSelectionModel::selectionChanged,
                     &main, [&main] { ShowReceivedDetails(main); });
    QObject::connect(gShare->IVThumbRec->selectionModel(), &QItemSelectionModel::currentChanged,
                     &main, [&main] { ShowComment(main); });
    // Rotation is followed only when a details panel exists; TurnReceivedCell ignores files that
    // are not listed.
    if (main.mDetails)
        QObject::connect(main.mDetails, &DetailsPanel::photoRotated, &main,
                         [&main](const QString& file, bool clockwise) {
                             TurnReceivedCell(main, file, clockwise);
                         });
    AddHoverZoomView(main, gShare->IVThumbRec, &ReceivedFileAt);
    QObject::connect(gShare->IVThumbRec, &QAbstractItemView::doubleClicked, &main,
                     [&main] { OpenReceived(main, false); });
    QObject::connect(main.PagC, &QTabWidget::currentChanged, &main,
                     [&main] { PartilhaShown(main); });
    // Each time the music Partilha tab opens, the trees are refilled and the first contact is
    // chosen. The refill sets listedMusicContact to -1, so setCurrentItem's signal reloads the
    // songs, and the explicit call then returns early. Before the first show, that explicit call
    // is the one that loads them.
    QObject::connect(main.PageCMusic, &QTabWidget::currentChanged, &main, [&main] {
        if (main.PageCMusic->currentWidget() == main.TSShareMusic) {
            FillContactTrees(main);
            if (gShare->tvPartMusic->topLevelItemCount() > 0)
                gShare->tvPartMusic->setCurrentItem(gShare->tvPartMusic->topLevelItem(0));
            ListReceivedMusic(main);
        }
    });
    QObject::connect(main.btApagarFoto, &QToolButton::clicked, &main,
                     [&main] { DeleteReceived(main); });
    // "Visualizar no tamanho original" shows the received photo while this page is shown.
    QObject::connect(main.btView, &QToolButton::clicked, &main, [&main] {
        // The button acts here only while the received photos are shown.
        if (main.PagC->currentWidget() == main.TSPartilha && main.mLeftMode != 1)
            OpenReceived(main, false);
    });
    // "Editar foto" opens it in the photo editor the same way.
    for (QObject* edit : std::initializer_list<QObject*>{main.btEditPhoto, main.mnuEditPhoto}) {
        const auto open = [&main] {
            if (main.PagC->currentWidget() == main.TSPartilha && main.mLeftMode != 1)
                OpenReceived(main, true);
        };
        if (auto* button = qobject_cast<QToolButton*>(edit))
            QObject::connect(button, &QToolButton::clicked, &main, open);
        else if (auto* action = qobject_cast<QAction*>(edit))
            QObject::connect(action, &QAction::triggered, &main, open);
    }

    main.PopMenuRecebidas->addAction(QStringLiteral("Visualizar"), &main,
                                     [&main] { OpenReceived(main, false); });
    main.PopMenuRecebidas->addAction(QStringLiteral("Abrir pasta com as imagens"), &main, [&main] {
        // Opens the listed contact's folder in the system file manager; with no contact listed it
        // does nothing.
        if (gShare->listedContact >= 0)
            QDesktopServices::openUrl(QUrl::fromLocalFile(
                ContactFolder(main.ProgramFolderPath(), gShare->listedContact)));
    });
    main.PopMenuRecebidas->addAction(QStringLiteral("Enviar para Reciclagem"), &main,
                                     [&main] { DeleteReceived(main); });
    gShare->IVThumbRec->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        gShare->IVThumbRec, &QWidget::customContextMenuRequested, &main, [&main](const QPoint& at) {
            // The view reports positions in viewport coordinates, so they are mapped to global
            // coordinates before the menu pops up.
            main.PopMenuRecebidas->popup(gShare->IVThumbRec->viewport()->mapToGlobal(at));
        });
}

} // namespace

// Defined in mainwindow_sharing_mail.cpp.
void BuildSharingMail(TFMain& main);

// Sets up the sharing state and pages, then the mail part. Every function above depends on gShare
// existing.
void BuildSharing(TFMain& main)
{
    gShare = new SharingState;
    gOwner = &main;
    // Deleting the state on destroyed leaves gShare null, so the exported checks return safe
    // defaults once the window is gone.
    QObject::connect(&main, &QObject::destroyed, [] {
        delete gShare;
        gShare = nullptr;
    });
    // Messages from the sharing module are shown through ShowMessage, the same as the main
    // window's own.
    SetSharingMessenger([](QWidget* parent, QMessageBox::Icon icon, const QString& text,
                           QMessageBox::StandardButtons buttons) {
        return ShowMessage(parent, icon, text, buttons);
    });
    BuildPages(main);
    for (QObject* control : std::initializer_list<QObject*>{main.mnuContactos})
        main.MarkCommandReady(control);
    BuildSharingMail(main);
}

// Uses the same condition as PartilhaShown, plus a check that the sharing state exists.
bool SharingIsOnReceivedPage(TFMain& main)
{
    return gShare && main.PagC->currentWidget() == main.TSPartilha && main.mLeftMode != 1;
}

// Gives the disk paths of the selected received photos. The list is empty without sharing state or
// a selection.
QStringList SelectedReceivedFiles(TFMain& main)
{
    Q_UNUSED(main);
    QStringList files;
    if (!gShare)
        return files;
    for (int row : gShare->IVThumbRec->selectedRows()) {
        const ThumbCell& cell = gShare->IVThumbRec->thumbModel()->cell(row);
        files.append(QDir(cell.topText).filePath(cell.bottomText));
    }
    return files;
}

} // namespace vevez
