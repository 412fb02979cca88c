// Opening the catalogue of the home folder, and what happens when it is damaged: the
// user chooses between its backup copy and a rebuilt photo index, or leaves it as it is.

#include "mainwindow.h"

#include "core/homefolder.h"
#include "core/logging.h"
#include "messages.h"
#include "progressinic.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace vevez {

static const QString kCheckingCatalogueText = QStringLiteral("A verificar o catálogo...");

bool TFMain::OpenCatalogue(QString* error)
{
    const QString file = mProgramFolder + QString::fromLatin1(kCatalogueFileName);
    // After a session that did not end normally a large catalogue is read whole before it
    // is used: the start-up window says so, and keeps moving, rather than nothing showing.
    const bool longCheck = Catalogue::checkAtOpenTakesAWhile(file);
    if (longCheck) {
        ShowStartProgress(0, 0, kCheckingCatalogueText);
        mCatalogue.setWhileChecking([this] { FProgressInic->Refresh(); });
    }
    const auto endCheck = qScopeGuard([this, longCheck] {
        mCatalogue.setWhileChecking({});
        if (longCheck)
            HideStartProgress();
    });
    for (int attempt = 0; !mCatalogue.open(file, error); ++attempt) {
        if (mCatalogue.openFailure() != OpenFailure::Damaged)
            return false;
        const bool backup =
            QFileInfo::exists(Catalogue::backupFileName(file)) ||
            !QDir(mProgramFolder)
                 .entryList({QString::fromLatin1(kCatalogueFileName) + QStringLiteral(".v*.bak")},
                            QDir::Files)
                 .isEmpty();
        QMessageBox::StandardButtons buttons = QMessageBox::No | QMessageBox::Cancel;
        if (backup)
            buttons |= QMessageBox::Yes;
        const QMessageBox::StandardButton answer =
            ShowMessage(this, QMessageBox::Critical, *error, buttons,
                        {{QMessageBox::Yes, QStringLiteral("Repor a cópia de segurança")},
                         {QMessageBox::No, QStringLiteral("Reconstruir o índice de fotos")},
                         {QMessageBox::Cancel, QStringLiteral("Sair")}});
        const bool restore = answer == QMessageBox::Yes && backup;
        if ((!restore && answer != QMessageBox::No) || attempt == 3) {
            *error = QStringLiteral("O catálogo \"%1\" ficou como estava. O Vevez vai terminar.")
                         .arg(QDir::toNativeSeparators(file));
            return false;
        }
        QString kept;
        QString replaceError;
        if (!ReplaceDamagedCatalogue(file, restore, &kept, &replaceError)) {
            ShowMessage(this, QMessageBox::Warning, replaceError);
            continue;
        }
        qCWarning(lcApp) << "damaged catalogue kept as" << kept;
        ShowMessage(this, QMessageBox::Information,
                    QStringLiteral("O catálogo danificado foi guardado como \"%1\".")
                        .arg(QDir::toNativeSeparators(kept)));
    }

    // Found damaged later (the check running in the background, or a damaged page met by
    // any statement): the catalogue already refuses writes; the window tells the user.
    mCatalogue.setDamageHandler([this](const QString& detail) {
        QMetaObject::invokeMethod(
            this, [this, detail] { CatalogueDamaged(detail); }, Qt::QueuedConnection);
    });
    mCatalogue.checkInBackground();
    return true;
}

void TFMain::CatalogueDamaged(const QString& detail)
{
    ShowMessage(this, QMessageBox::Critical,
                DamagedCatalogueMessage(mCatalogue.fileName(), detail) +
                    QStringLiteral("\n\nFeche o Vevez e volte a iniciá-lo para escolher. Até lá, "
                                   "nada do que fizer fica guardado no catálogo."));
}

} // namespace vevez
