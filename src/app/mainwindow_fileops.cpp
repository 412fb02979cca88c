// Copiar / Cortar / Colar, "Exportar...", "Enviar para a Reciclagem", the wallpaper and
// the external editor, on the files of the thumbnail view.

#include "mainwindow.h"

#include "browse/currentlisting.h"
#include "browse/fileops/fileops.h"
#include "browse/fileops/transferjob.h"
#include "browse/thumbmodel.h"
#include "browse/thumbview.h"
#include "catalogue/actaux/tfactaux.h"
#include "copyprogress.h"
#include "core/settings.h"
#include "messages.h"
#include "platform/changenotifier.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>

namespace vevez {

namespace {

// Maps the three-button answer onto ReplaceAnswer: Yes replaces, No skips this one file, and any
// other result (Cancel, or the dialog closed) cancels.
ReplaceAnswer AskBeforeReplacing(QWidget* parent, const QString& destination)
{
    const QFileInfo info(destination);
    switch (ShowMessage(parent, QMessageBox::Question,
                        QStringLiteral("O ficheiro \"%1\" já existe em \"%2\".\n\nSubstituí-lo?")
                            .arg(info.fileName(), info.absolutePath()),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return ReplaceAnswer::Replace;
    case QMessageBox::No:
        return ReplaceAnswer::Skip;
    default:
        return ReplaceAnswer::Cancel;
    }
}

} // namespace

// Copiar and Cortar share MarkSelected and differ only in its flag. btCopiar and mnuExportar both
// run the export, and btPS and mnuPhotoshop both open the external editor.
void TFMain::BuildFileOps()
{
    // Must run before any mark or paste, because MarkSelected and mnuColarClick dereference
    // mMarked without checking it.
    mMarked = std::make_shared<MarkedFiles>();
    connect(mnuCopiar, &QAction::triggered, this, [this] { MarkSelected(true); });
    connect(mnuCortar, &QAction::triggered, this, [this] { MarkSelected(false); });
    connect(mnuColar, &QAction::triggered, this, &TFMain::mnuColarClick);
    connect(btCopiar, &QToolButton::clicked, this, &TFMain::btCopiarClick);
    connect(mnuExportar, &QAction::triggered, this, &TFMain::btCopiarClick);
    connect(mnuReciclagem, &QAction::triggered, this, &TFMain::RecycleSelected);
    connect(btWallP, &QToolButton::clicked, this, &TFMain::btWallPClick);
    connect(btPS, &QToolButton::clicked, this, &TFMain::OpenPSClick);
    connect(mnuPhotoshop, &QAction::triggered, this, &TFMain::OpenPSClick);
    // Each of the nine controls connected above is passed to MarkCommandReady.
    for (QObject* control :
         std::initializer_list<QObject*>{mnuCopiar, mnuCortar, mnuColar, btCopiar, mnuExportar,
                                         mnuReciclagem, btWallP, btPS, mnuPhotoshop})
        MarkCommandReady(control);
    mnuColar->setEnabled(false); // until something is marked
}

QStringList TFMain::SelectedFiles() const
{
    // In music mode (mLeftMode 1) with the hook set, the music list's selection is used instead of
    // the thumbnail listing's.
    if (mLeftMode == 1 && musicFilesHook)
        return musicFilesHook(false);
    return mCurrentListing ? mCurrentListing->selectedFiles() : QStringList();
}

void TFMain::MarkSelected(bool copy)
{
    // Each mark replaces the previous one. Marking with nothing selected leaves an empty list and
    // disables Colar.
    mMarked->mode = copy ? MarkMode::Copy : MarkMode::Move;
    mMarked->files = SelectedFiles();
    mnuColar->setEnabled(!mMarked->isEmpty());
}

TransferReport TFMain::RunFileTransfer(const QString& title,
                                       const std::function<bool(TransferJob&)>& start)
{
    TransferJob job(&mCatalogue);
    // The first argument of the ask callback is ignored. The question is parented to the active
    // modal widget, when there is one, so that it appears above that widget rather than behind it.
    job.setAsk([this](const QString&, const QString& destination) {
        return AskBeforeReplacing(
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this,
            destination);
    });
    return RunTransfer(this, job, title, start);
}

void TFMain::mnuColarClick()
{
    // There is no paste into the chronological view, or while no folder is current.
    if (mMarked->isEmpty() || mChronological || mCurrentFolder.isEmpty())
        return;
    // Only the first marked file's folder is used, and only for the progress title.
    const QString from = QDir::toNativeSeparators(QFileInfo(mMarked->files.first()).absolutePath());
    // The transfer works on these copies, so changes to mMarked or mCurrentFolder while it runs do
    // not reach it.
    const MarkedFiles marked = *mMarked;
    const QString folder = mCurrentFolder;
    // The pause lasts until the function returns, which covers the refresh below as well.
    const NotifierPause pause(ChangedFolder); // the paste keeps the catalogue itself
    const TransferReport report =
        RunFileTransfer(CopyProgressTitle(from, QDir::toNativeSeparators(folder)),
                        [&](TransferJob& job) { return job.startPaste(marked, folder); });
    if (!report.ok())
        ShowMessage(this, QMessageBox::Warning, report.message());
    // A move leaves nothing to paste a second time.
    if (mMarked->mode == MarkMode::Move && report.done > 0) {
        // The list is cleared even after a partial move: with 3 files marked and 1 moved, nothing
        // remains to paste.
        mMarked->files.clear();
        mnuColar->setEnabled(false);
    }
    if (clearDetailsHook)
        clearDetailsHook();
    RefreshView();
}

void TFMain::btCopiarClick()
{
    // What is exported, and its description, are taken before the folder dialog.
    // With fewer than two cells (or rows) selected, the whole view is exported: the
    // music list's rows, the search results or the thumbnails shown.
    const bool music = mLeftMode == 1 && musicFilesHook;
    // Search results are only checked outside music mode.
    const bool results = !music && mCurrentListing->resultsShown();
    QStringList files;
    if (music) {
        files = musicFilesHook(false);
        if (files.size() < 2)
            files = musicFilesHook(true);
    } else {
        files = mCurrentListing->commandFiles();
    }
    // The description is chosen in this order: the EXIF search label, then the music files' folder
    // name (for example "X" for ".../X/song.mp3"), then the listing's caption.
    const QString description =
        results ? QStringLiteral("Pesquisa por dados EXIF")
        : music ? (files.isEmpty() ? QString() : QFileInfo(files.first()).absoluteDir().dirName())
                : mCurrentListing->caption();
    if (files.isEmpty())
        return;
    const QString destination =
        ChooseFolder(this, QStringLiteral("Indique a pasta de destino"), mCurrentFolder);
    // An empty folder from the dialog ends the export before any transfer starts.
    if (destination.isEmpty())
        return;
    const TransferReport report =
        RunFileTransfer(CopyProgressTitle(description, QDir::toNativeSeparators(destination)),
                        [&](TransferJob& job) { return job.startExport(files, destination); });
    if (!report.ok())
        ShowMessage(this, QMessageBox::Warning, report.message());
}

void TFMain::RecycleSelected()
{
    // In music mode the hook handles the whole recycle, and no confirmation is asked here.
    if (mLeftMode == 1 && musicRecycleHook) {
        musicRecycleHook();
        return;
    }
    const QStringList files = SelectedFiles();
    if (files.isEmpty())
        return;
    // A single file is named in the question. Otherwise the count is given, for example "Enviar os
    // 3 ficheiros seleccionados...".
    const QString question =
        files.size() == 1
            ? QStringLiteral("Enviar \"%1\" para a Reciclagem?").arg(QFileInfo(files[0]).fileName())
            : QStringLiteral("Enviar os %1 ficheiros seleccionados para a Reciclagem?")
                  .arg(files.size());
    if (ShowMessage(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // The report is declared outside the block so the notifier pause ends right after the trash.
    // The warning and the refresh then run with the notifier active again.
    TrashReport report;
    {
        const NotifierPause pause(ChangedFolder);
        report = SendToTrash(mCatalogue.database(), files);
    }
    if (!report.errors.isEmpty())
        ShowMessage(this, QMessageBox::Warning, report.errors.join(u'\n'));
    if (clearDetailsHook)
        clearDetailsHook();
    // The view lists its folder, favourite folder or day again: the trashed photos
    // have lost their index rows and their files, so their cells are gone.
    RefreshView();
    // After the refresh, no thumbnail is left as current.
    mCurrentThumb = -1;
}

void TFMain::btWallPClick()
{
    const QStringList files = SelectedFiles();
    // Only a selection of exactly one photo is used; none, or two or more, returns silently.
    if (files.size() != 1)
        return;
    if (ShowMessage(this, QMessageBox::Question,
                    QStringLiteral("Utilizar esta foto em fundo do écran?"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The wait cursor is restored before any error message, so the message is not shown under it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = SetPhotoAsWallpaper(
        files[0], QDir(mHomeFolder).filePath(QStringLiteral("Wallpaper")), &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
        ShowMessage(this, QMessageBox::Warning, error);
}

void TFMain::OpenPSClick()
{
    // The editor program is read from the settings file, section ExternalProg, key PS.
    const QString program =
        ReadSetting(mSettingsFile, QStringLiteral("ExternalProg"), QStringLiteral("PS"));
    // This uses the listing's current file rather than SelectedFiles, so the music list is never
    // consulted here.
    const QString file = mCurrentListing ? mCurrentListing->currentFile() : QString();
    if (file.isEmpty())
        return;
    QString error;
    // A failed start that gives an empty error shows no message.
    if (!StartExternalEditor(program, file, &error) && !error.isEmpty())
        ShowMessage(this, QMessageBox::Warning, error);
}

} // namespace vevez
