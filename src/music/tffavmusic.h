#pragma once

#include "favourites/favourites.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class QPushButton;
class QStatusBar;
class QTableWidget;
class QToolButton;

namespace vevez {

// "Pastas de Músicas Favoritas": the favourite folders of music, named in place in a
// grid. A new or renamed folder is written when posted; deleting a folder, once
// confirmed, takes its entries with it in one transaction.
class TFFavMusic : public QDialog
{
    Q_OBJECT

public:
    explicit TFFavMusic(QSqlDatabase db, QWidget* parent = nullptr);

    // Questions (Yes/No) and error boxes; tests answer them instead of a person.
    void setQuestion(std::function<bool(const QString&)> ask);
    void setErrorReporter(std::function<void(const QString&)> report);

    QTableWidget* dbLoc = nullptr;
    QWidget* DBNavigator1 = nullptr;
    QToolButton *btInsert = nullptr, *btDelete = nullptr, *btPost = nullptr, *btCancel = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    bool isEditing() const { return mEditingRow >= 0; }

public slots:
    void insertRow();
    bool post();
    void cancel();
    void deleteCurrent();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reload();
    void askToKeepChanges();

    QSqlDatabase mDb;
    QList<FavouriteFolder> mFolders;
    int mEditingRow = -1;
    bool mLoading = false;
    bool mClosingAsked = false;
    std::function<bool(const QString&)> mAsk;
    std::function<void(const QString&)> mReport;
};

} // namespace vevez
