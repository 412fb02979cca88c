#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;

namespace vevez {

class FolderTree;

// The dialog that asks for a folder ("dcFolder"): the folder tree, the folder's path to
// read or type, and a button that makes a new folder. It lists folders whose names cannot
// be read, like the tree of the main window, and says why they cannot be chosen.
class FolderDialog : public QDialog
{
    Q_OBJECT

public:
    FolderDialog(QWidget* parent, const QString& statusText, const QString& startFolder);

    // The folder selected in the tree.
    QString directory() const;
    void setDirectory(const QString& folder);
    // The folder chosen when the dialog was accepted.
    QString chosenFolder() const { return mChosen; }

    FolderTree* tree() const { return mTree; }
    QLineEdit* folderEdit() const { return mEdit; }
    QToolButton* newFolderButton() const { return mNewFolder; }
    // A line under the tree for what cannot be done, in place of a box over the dialog.
    void showProblem(const QString& text);

public slots:
    void accept() override;

private:
    FolderTree* mTree = nullptr;
    QLineEdit* mEdit = nullptr;
    QToolButton* mNewFolder = nullptr;
    QLabel* mProblem = nullptr;
    QString mChosen;
};

} // namespace vevez
