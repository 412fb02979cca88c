/*
 * Lets the user pick an existing folder, either in the folder tree or by typing a path. The
 * constructor builds a status line, the tree, a hidden problem line, the path edit with its
 * new-folder button, and OK/Cancel. Choosing a folder in the tree fills the edit and clears the
 * problem line, while an unreadable folder shows its message instead. accept resolves the typed
 * text against the tree's selection and closes only on an existing directory.
 */
#include "folderdialog.h"

#include "foldermodel.h"
#include "foldertree.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {

FolderDialog::FolderDialog(QWidget* parent, const QString& statusText, const QString& startFolder)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dcFolder"));
    setWindowTitle(QStringLiteral("Pastas"));

    auto* layout = new QVBoxLayout(this);
    auto* status = new QLabel(statusText, this);
    status->setObjectName(QStringLiteral("lbStatus"));
    status->setWordWrap(true);
    layout->addWidget(status);

    mTree = new FolderTree(this);
    mTree->setObjectName(QStringLiteral("tvFolders"));
    layout->addWidget(mTree, 1);

    mProblem = new QLabel(this);
    mProblem->setObjectName(QStringLiteral("lbProblem"));
    mProblem->setWordWrap(true);
    mProblem->setStyleSheet(QStringLiteral("color: #b00000;"));
    mProblem->hide();
    layout->addWidget(mProblem);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Pasta:"), this));
    mEdit = new QLineEdit(this);
    mEdit->setObjectName(QStringLiteral("edFolder"));
    row->addWidget(mEdit, 1);
    mNewFolder = new QToolButton(this);
    mNewFolder->setObjectName(QStringLiteral("newFolderButton"));
    mNewFolder->setText(QStringLiteral("Criar pasta"));
    mNewFolder->setToolTip(QStringLiteral("Criar pasta"));
    row->addWidget(mNewFolder);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FolderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FolderDialog::reject);
    layout->addWidget(buttons);

    // Choosing in the tree overwrites whatever was typed, and hides a problem that no longer
    // applies.
    connect(mTree, &FolderTree::folderChanged, this, [this](const QString& folder) {
        mEdit->setText(folder);
        mProblem->hide();
    });
    connect(mTree, &FolderTree::unreadableFolderChosen, this, [this](const QString& shown) {
        showProblem(UnreadableFolderMessage(QFileInfo(shown).fileName()));
    });

    // Sized in font units, about 60 average characters by 30 lines, so the dialog grows with the
    // font.
    resize(fontMetrics().averageCharWidth() * 60, fontMetrics().height() * 30);
    // An empty start folder falls back to the home folder.
    setDirectory(startFolder.isEmpty() ? QDir::homePath() : startFolder);
    mTree->setFocus();
}

QString FolderDialog::directory() const
{
    return mTree->selectedFolder();
}

void FolderDialog::setDirectory(const QString& folder)
{
    // When the tree cannot select the folder, the edit and the expansion are left as they were.
    if (!mTree->selectFolder(folder))
        return;
    mEdit->setText(mTree->selectedFolder());
    // Open, so what is inside can be chosen at once.
    mTree->expand(mTree->currentIndex());
}

void FolderDialog::showProblem(const QString& text)
{
    mProblem->setText(text);
    // Empty text hides the line, so showProblem with an empty string clears it.
    mProblem->setVisible(!text.isEmpty());
}

void FolderDialog::accept()
{
    QString typed = mEdit->text().trimmed();
    // An empty edit means the folder selected in the tree.
    if (typed.isEmpty())
        typed = directory();
    // A name typed alone is taken inside the folder selected.
    if (!typed.isEmpty() && QDir::isRelativePath(QDir::fromNativeSeparators(typed)) &&
        !directory().isEmpty())
        typed = QDir(directory()).filePath(typed);
    // A path that is missing or names a file keeps the dialog open with the reason shown.
    const QFileInfo info(typed);
    if (typed.isEmpty() || !info.isDir()) {
        showProblem(typed.isEmpty() ? QStringLiteral("Escolha uma pasta.")
                                    : QStringLiteral("A pasta \"%1\" não existe.")
                                          .arg(QDir::toNativeSeparators(typed)));
        return;
    }
    // Kept absolute, cleaned and in native separators, so "/fotos/./Ferias/" becomes
    // "/fotos/Ferias".
    mChosen = QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
    QDialog::accept();
}

} // namespace vevez
