// Saving the edited photo: always through the file dialog with a new name proposed.

#include "tfeditphotos.h"

#include "editor/editorrules.h"
#include "editor/editview.h"
#include "editor/saveoptionsdialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>

namespace vevez::editor {

// Returns true only when the file was written. A false return means the dialog was cancelled, the
// format was refused or the save failed, and any error has already been reported.
bool TFEditPhotos::btSavePhotoClick()
{
    const QString photo = currentFile();
    if (mDoc->image().isNull())
        return false;
    const QFileInfo photoInfo(photo);
    const SaveProposal proposal = ProposeSave(photoInfo.fileName());
    // The photo's own spelling of its extension when the proposal keeps it.
    const QString extension =
        photoInfo.suffix().compare(proposal.extension, Qt::CaseInsensitive) == 0
            ? photoInfo.suffix()
            : proposal.extension.toLower();
    QStringList filters;
    for (const SaveFormat& format : SaveFormats())
        filters << SaveFilter(format);
    // Passed by pointer, so the chooser can report the filter picked. FileNameWithExtension then
    // uses it.
    int filter = proposal.formatIndex;
    // After a successful save, the next one starts in the folder used last.
    const QString folder = mSaveFolder.isEmpty() ? photoInfo.absolutePath() : mSaveFolder;
    const QString chosen = mServices.chooseSaveFile(
        this, folder, proposal.baseName + u'.' + extension, filters, &filter);
    if (chosen.isEmpty())
        return false;
    const QString target = FileNameWithExtension(chosen, filter);
    const int formatIndex = SaveFormatOfFile(target);
    if (formatIndex < 0) {
        reportError(QStringLiteral("Não é possível gravar no formato do ficheiro \"%1\".\n"
                                   "Escolha uma das extensões da lista.")
                        .arg(QFileInfo(target).fileName()));
        return false;
    }
    SaveSettings settings;
    settings.formatIndex = formatIndex;
    const int dpi = ReadWholeOr(edDPI->text(), kDefaultDpi);
    // Text that cannot be read, and values of zero or below, fall back to kDefaultDpi.
    // keepResolution holds only when a positive stated DPI equals the chosen one.
    settings.dpi = dpi > 0 ? dpi : kDefaultDpi;
    settings.keepResolution = mStatedDpi > 0 && settings.dpi == mStatedDpi;
    // A formatOptions service takes the place of the dialog.
    if (mServices.formatOptions) {
        mServices.formatOptions(this, settings);
    } else {
        SaveOptionsDialog options(settings, this);
        options.exec();
        settings = options.settings();
    }

    PBar->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SaveOutcome outcome = SaveEditedPhoto(curvedForSaving(), target, settings, photo,
                                                mServices.software, QDateTime::currentDateTime());
    QApplication::restoreOverrideCursor();
    PBar->hide();
    if (!outcome.saved) {
        reportError(outcome.error);
        return false;
    }
    mSaveFolder = QFileInfo(target).absolutePath();
    // SavedFile and SavedFrom let sharing send this saved file when it starts from the same photo.
    mChanged = false;
    Saved = true;
    SavedFile = target;
    SavedFrom = photo;
    if (!outcome.metadataNote.isEmpty())
        ask(outcome.metadataNote, QMessageBox::Ok);
    QString error;
    // A failure is reported only when it comes with a message.
    if (!FollowSavedFile(mServices.catalogue, target, &error) && !error.isEmpty())
        reportError(error);
    return true;
}

} // namespace vevez::editor
