/*
 * Repairs favourites whose file has gone missing, in two passes (photos, then music). For each
 * pass the missing links are read from the catalogue, their file names are looked for under the
 * chosen folder on a worker thread, and the matches are handed to ApplyLinkRepair together with
 * the "Remover..." choice. The GUI thread waits in a local event loop, so the window keeps
 * repainting. It shows the folder being searched by polling a string that the worker writes under
 * a mutex. Cancelling sets an atomic flag that the walk reads.
 */
#include "tfcorrigefav.h"

#include "catalogue/catalogue.h"
#include "catalogue/linkrepair.h"
#include "core/settings.h"
#include "tfactaux.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace vevez {

TFCorrigeFav::TFCorrigeFav(Catalogue* catalogue, const QString& settingsFile, QWidget* parent)
    : QDialog(parent), mCatalogue(catalogue), mSettingsFile(settingsFile)
{
    setObjectName(QStringLiteral("FCorrigeFav"));
    setWindowTitle(QStringLiteral("Corrigir ligações de Favoritas"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    setFont(QFont(QStringLiteral("Tahoma")));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 0);
    gb = new QGroupBox(QStringLiteral(" Pesquisar a partir de... "), this);
    gb->setObjectName(QStringLiteral("gb"));
    auto* gbLayout = new QVBoxLayout(gb);
    auto* row = new QHBoxLayout;
    StartFolder = new QLineEdit(gb);
    StartFolder->setObjectName(QStringLiteral("StartFolder"));
    btStartFolder = new QToolButton(gb);
    btStartFolder->setObjectName(QStringLiteral("btStartFolder"));
    btStartFolder->setText(QStringLiteral("..."));
    btStartFolder->setToolTip(QStringLiteral("Escolher a pasta"));
    row->addWidget(StartFolder, 1);
    row->addWidget(btStartFolder);
    gbLayout->addLayout(row);
    lb = new QLabel(QStringLiteral("A corrigir ligações. Aguarde um momento por favor..."), gb);
    lb->setObjectName(QStringLiteral("lb"));
    lb->setAlignment(Qt::AlignCenter);
    lb->hide();
    gbLayout->addWidget(lb);
    outer->addWidget(gb);

    auto* bottom = new QHBoxLayout;
    dxRemover =
        new QCheckBox(QStringLiteral("Remover Favoritas não encontradas na base de dados."), this);
    dxRemover->setObjectName(QStringLiteral("dxRemover"));
    btCancela = new QPushButton(QStringLiteral("&Cancelar"), this);
    btCancela->setObjectName(QStringLiteral("btCancela"));
    btIniciar = new QPushButton(QStringLiteral("&Iniciar"), this);
    btIniciar->setObjectName(QStringLiteral("btIniciar"));
    btIniciar->setDefault(true);
    // The check box on a line of its own: its text is longer than the room beside the
    // buttons.
    outer->addWidget(dxRemover);
    bottom->addStretch(1);
    bottom->addWidget(btCancela);
    bottom->addWidget(btIniciar);
    outer->addLayout(bottom);

    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    mStatusPanels[0] = new QLabel(QStringLiteral("Vevez"), SB);
    mStatusPanels[0]->setAlignment(Qt::AlignCenter);
    mStatusPanels[0]->setFixedWidth(90);
    mStatusPanels[1] = new QLabel(SB);
    mStatusPanels[1]->setMinimumWidth(50);
    SB->addWidget(mStatusPanels[0]);
    SB->addWidget(mStatusPanels[1], 1);
    outer->addWidget(SB);
    // The height is taken from sizeHint only after every widget, the status bar included, is in
    // the layout; the width is fixed at 511.
    setFixedSize(511, sizeHint().height());

    // ChooseFolder returns an empty string when cancelled, so the field then keeps its text.
    connect(btStartFolder, &QToolButton::clicked, this, [this] {
        const QString folder =
            ChooseFolder(this, QStringLiteral("Pesquisar a partir de..."), StartFolder->text());
        if (!folder.isEmpty())
            StartFolder->setText(QDir::toNativeSeparators(folder));
    });
    connect(btCancela, &QPushButton::clicked, this, &TFCorrigeFav::btCancelaClick);
    connect(btIniciar, &QPushButton::clicked, this, &TFCorrigeFav::btIniciarClick);
}

TFCorrigeFav::~TFCorrigeFav() = default;

// When a sink is set, the message goes only to it and no modal box is shown.
void TFCorrigeFav::report(QMessageBox::Icon icon, const QString& text)
{
    if (mMessage) {
        mMessage(icon, text);
        return;
    }
    QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void TFCorrigeFav::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A folder already in the field, from the caller or an earlier show, is kept; only an empty
    // field gets the saved or default folder.
    if (!StartFolder->text().isEmpty())
        return;
    const QString saved =
        ReadSetting(mSettingsFile, QStringLiteral("Path"), QStringLiteral("BaseSearchFav"));
    // Without a remembered folder the search starts at the user's home folder: walking
    // the whole system would read folders that never hold photos.
    StartFolder->setText(QDir::toNativeSeparators(
        !saved.isEmpty() && QFileInfo(saved).isDir() ? saved : QDir::homePath()));
}

// During a run, Cancel only raises the flag; btIniciarClick closes the dialog itself once the walk
// has returned.
void TFCorrigeFav::btCancelaClick()
{
    if (mRunning) {
        // The walk stops at the next folder; favourites not yet processed stay as they
        // were.
        mCancel = true;
        return;
    }
    QDialog::reject();
}

// Esc and the title-bar close button go through the same path, so during a run they ask the walk
// to stop instead of closing the dialog.
void TFCorrigeFav::reject()
{
    btCancelaClick();
}

void TFCorrigeFav::btIniciarClick()
{
    // The nested event loop below keeps handling events, so a second call made while a run is
    // going on does nothing.
    if (mRunning)
        return;
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(StartFolder->text().trimmed()));
    // With a folder that is not there nothing could be found, and "Remover..." would
    // take every missing favourite with it.
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        report(QMessageBox::Warning,
               QStringLiteral("A pasta \"%1\" não existe.\nIndique uma pasta existente onde "
                              "pesquisar.")
                   .arg(StartFolder->text().trimmed()));
        return;
    }
    mRunning = true;
    mCancel = false;
    btIniciar->setEnabled(false);
    StartFolder->setEnabled(false);
    btStartFolder->setEnabled(false);
    dxRemover->setEnabled(false);
    lb->show();
    const QSqlDatabase db = mCatalogue->database();
    QString error;
    bool cancelled = false;
    // Photos are done before music. A read error ends both passes, and a pass with nothing missing
    // starts no walk.
    for (RepairPass pass : {RepairPass::Photos, RepairPass::Music}) {
        const QList<MissingLink> missing = FindMissingLinks(db, pass, &error);
        if (!error.isEmpty())
            break;
        if (missing.isEmpty())
            continue;
        // Duplicate file names collapse into one entry, so each name is looked for once.
        QSet<QString> names;
        for (const MissingLink& link : missing)
            names.insert(link.file);
        // The walk runs on a thread of its own; the folder being searched is shown from
        // here, a few times a second.
        QMutex folderLock;
        QString folder;
        // Lives in the GUI thread: every 100 ms it copies, under the lock, the last folder the
        // worker entered.
        QTimer progress;
        progress.setInterval(100);
        connect(&progress, &QTimer::timeout, this, [&] {
            const QMutexLocker locker(&folderLock);
            mStatusPanels[1]->setText(folder);
        });
        progress.start();
        QFutureWatcher<QHash<QString, QString>> watcher;
        QEventLoop loop;
        connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        // The worker captures these locals by reference. They outlive it because this function
        // waits until the future has finished before it leaves the pass.
        watcher.setFuture(QtConcurrent::run([&] {
            QThread::currentThread()->setPriority(QThread::LowPriority);
            return FindFirstMatches(
                root, names,
                [&](const QString& entered) {
                    const QMutexLocker locker(&folderLock);
                    folder = entered;
                },
                &mCancel);
        }));
        // The loop is entered only while the walk is still running; the watcher's finished signal
        // ends it.
        if (!watcher.isFinished())
            loop.exec();
        progress.stop();
        // A cancelled pass applies nothing, while a pass already applied stays applied.
        if (mCancel) {
            cancelled = true;
            break;
        }
        RepairResult result;
        // If the repair fails it fills error, and the loop stops before the next pass.
        if (!ApplyLinkRepair(db, pass, missing, watcher.result(), dxRemover->isChecked(), &result,
                             &error))
            break;
    }
    mRunning = false;
    mStatusPanels[1]->clear();
    btIniciar->setEnabled(true);
    StartFolder->setEnabled(true);
    btStartFolder->setEnabled(true);
    dxRemover->setEnabled(true);
    // A cancelled run closes the dialog without a message and without saving the folder.
    if (cancelled) {
        QDialog::reject();
        return;
    }
    if (!error.isEmpty()) {
        // The dialog stays open; what was done stays done and the folder is not kept.
        report(QMessageBox::Critical, error);
        return;
    }
    // The folder is remembered only after a run that went through every pass without error.
    QApplication::beep();
    report(QMessageBox::Information, QStringLiteral("Processamento concluído!"));
    WriteSetting(mSettingsFile, QStringLiteral("Path"), QStringLiteral("BaseSearchFav"),
                 QDir::toNativeSeparators(root));
    accept();
}

} // namespace vevez
