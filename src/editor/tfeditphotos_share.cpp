// "Classificar" -> "Partilhar": the photo being edited goes to the send dialog. What is
// sent is what is on disk: the version saved from this photo when there is one, else the
// photo itself; changes not yet saved are offered for saving first.

#include "editor/tfeditphotos.h"

#include <QFileInfo>

namespace vevez::editor {

void TFEditPhotos::mnuPartilharClick()
{
    if (!mServices.sharePhoto)
        return;
    const QString photo = currentFile();
    if (mChanged) {
        const QMessageBox::StandardButton answer =
            ask(QStringLiteral("A foto tem alterações que não foram gravadas.\r"
                               "Gravar as alterações antes de enviar a foto?\r\r"
                               "\"Não\" envia a foto sem estas alterações."),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes) {
            openBar(JvXSave);
            if (!btSavePhotoClick())
                return; // the save was cancelled or failed (and said why)
        }
    }
    const bool savedFromThis =
        SavedFrom == photo && !SavedFile.isEmpty() && QFileInfo::exists(SavedFile);
    const QString file = savedFromThis ? SavedFile : photo;
    if (!QFileInfo::exists(file)) {
        reportError(QStringLiteral("Não foi encontrada a foto a enviar:\n") + file);
        return;
    }
    mServices.sharePhoto(this, file);
}

} // namespace vevez::editor
