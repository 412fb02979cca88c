#pragma once

#include "favourites/favourites.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class QLabel;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QPushButton;

namespace vevez {

// "Pastas de Favoritas": the favourite folders of one kind, edited in place in a grid.
// A new or renamed folder is written when posted; deleting a folder takes its
// favourites with it in one transaction.
class TFFav : public QDialog
{
    Q_OBJECT

public:
    TFFav(QSqlDatabase db, FavouriteKind kind, QWidget* parent = nullptr);

    // Questions (Yes/No) and error boxes; tests answer them instead of a person.
    void setQuestion(std::function<bool(const QString&)> ask);
    void setErrorReporter(std::function<void(const QString&)> report);

    QTabWidget* PageC = nullptr;
    QWidget *TSL = nullptr, *TSI = nullptr;
    QTableWidget *dbLoc = nullptr, *dbNet = nullptr;
    QToolButton *btInsert = nullptr, *btDelete = nullptr, *btPost = nullptr, *btCancel = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // The grid of the editor's kind.
    QTableWidget* grid() const;
    bool isEditing() const { return mEditingRow >= 0; }

public slots:
    void insertRow();
    bool post();
    void cancel();
    void deleteCurrent();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void reload();
    bool askToKeepChanges();

    QSqlDatabase mDb;
    FavouriteKind mKind;
    QList<FavouriteFolder> mFolders;
    int mEditingRow = -1; // the row holding unposted changes
    bool mLoading = false;
    bool mClosingAsked = false;
    std::function<bool(const QString&)> mAsk;
    std::function<void(const QString&)> mReport;
};

} // namespace vevez
