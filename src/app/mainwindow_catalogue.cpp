// Opening the catalogue of the home folder, and what happens when it is damaged: the
// user chooses between its backup copy and a rebuilt photo index, or leaves it as it is.
// A catalogue gone missing or empty is offered its backup copy back, and a backup copy
// that holds more than the catalogue is not replaced without asking.

#include "mainwindow.h"

#include "core/homefolder.h"
#include "core/logging.h"
#include "messages.h"
#include "progressinic.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <thread>

namespace vevez {

static const QString kCheckingCatalogueText = QStringLiteral("A verificar o catálogo...");

namespace {

QString backupTimeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm"));
}

} // namespace

bool TFMain::OfferLostCatalogueBackup(const QString& file, QString* error)
{
    const std::optional<BackupOffer> offer = BackupOfLostCatalogue(file);
    if (!offer)
        return true;
    const QString name = QDir::toNativeSeparators(file);
    for (int attempt = 0;; ++attempt) {
        const QString aside = BackupAsideName(offer->file);
        const QMessageBox::StandardButton answer = ShowMessage(
            this, QMessageBox::Warning,
            QStringLiteral("O catálogo \"%1\" %2: as favoritas e os contactos que tinha não "
                           "estão nele.\n\nHá uma cópia de segurança do catálogo, de %3, com "
                           "%4.\n\nRepor a cópia de segurança?\n\nSe começar um catálogo novo, "
                           "vazio, a cópia fica guardada à parte, como \"%5\".")
                .arg(name,
                     QFileInfo::exists(file) ? QStringLiteral("está vazio")
                                             : QStringLiteral("não existe"),
                     backupTimeText(offer->time), UserRowsText(offer->rows),
                     QDir::toNativeSeparators(aside)),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            {{QMessageBox::Yes, QStringLiteral("Repor a cópia de segurança")},
             {QMessageBox::No, QStringLiteral("Começar um catálogo novo")},
             {QMessageBox::Cancel, QStringLiteral("Sair")}});
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && attempt == 3)) {
            *error = QStringLiteral("O catálogo \"%1\" e a sua cópia de segurança ficaram como "
                                    "estavam. O Vevez vai terminar.")
                         .arg(name);
            return false;
        }
        QString failure;
        if (answer == QMessageBox::Yes) {
            // A copy the size of the catalogue: made aside while the start-up window
            // stays painted.
            ShowStartProgress(0, 0, QStringLiteral("A repor a cópia de segurança do catálogo..."));
            std::atomic<bool> done{false};
            bool restored = false;
            std::thread worker([&] {
                restored = RestoreCatalogueBackup(file, offer->file, &failure);
                done.store(true);
            });
            while (!done.load()) {
                FProgressInic->Refresh();
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            worker.join();
            HideStartProgress();
            if (restored)
                return true;
            ShowMessage(this, QMessageBox::Warning, failure);
            continue;
        }
        QString kept;
        if (!SetBackupAside(offer->file, &kept, &failure)) {
            // The copy stays where it is; the new catalogue's backups do not replace it
            // without asking either.
            ShowMessage(this, QMessageBox::Warning, failure);
        } else {
            qCWarning(lcApp) << "backup of the lost catalogue kept as" << kept;
        }
        return true;
    }
}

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
    if (!OfferLostCatalogueBackup(file, error))
        return false;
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
    mCatalogue.setBackupHandler([this](const UserRows& now, const UserRows& kept) {
        QMetaObject::invokeMethod(
            this, [this, now, kept] { BackupHoldsMore(now, kept); }, Qt::QueuedConnection);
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

void TFMain::BackupHoldsMore(const UserRows& catalogue, const UserRows& backup)
{
    mFullerBackup = std::make_pair(catalogue, backup);
    // Asked over the window, not before it: the deferred start asks once it is up.
    if (!mFirstShowPending && isVisible())
        AskAboutFullerBackup();
}

void TFMain::AskAboutFullerBackup()
{
    if (!mFullerBackup || !mCatalogue.isOpen())
        return;
    const auto [catalogue, backup] = *mFullerBackup;
    mFullerBackup.reset();
    const QString file = Catalogue::backupFileName(mCatalogue.fileName());
    const QMessageBox::StandardButton answer = ShowMessage(
        this, QMessageBox::Question,
        QStringLiteral("A cópia de segurança do catálogo, de %1, tem mais do que o catálogo:\n"
                       "  na cópia: %2;\n  no catálogo: %3.\n\nSe foi você que apagou o que "
                       "falta, actualize a cópia. Se não, mantenha-a: a cópia \"%4\" fica como "
                       "está, e esta pergunta volta no próximo início do Vevez.")
            .arg(backupTimeText(QFileInfo(file).lastModified()), UserRowsText(backup),
                 UserRowsText(catalogue), QDir::toNativeSeparators(file)),
        QMessageBox::Yes | QMessageBox::No,
        // The answer that keeps the copy is the default: Enter loses nothing.
        {{QMessageBox::Yes, QStringLiteral("Manter a cópia")},
         {QMessageBox::No, QStringLiteral("Actualizar a cópia")}});
    if (answer != QMessageBox::No)
        return;
    mCatalogue.replaceBackup([this, file](const QString& error) {
        QMetaObject::invokeMethod(
            this,
            [this, file, error] {
                ShowMessage(this, QMessageBox::Warning,
                            QStringLiteral("Não foi possível actualizar a cópia de segurança "
                                           "\"%1\"; ficou como estava.\n\n(%2)")
                                .arg(QDir::toNativeSeparators(file), error));
            },
            Qt::QueuedConnection);
    });
}

} // namespace vevez
