#pragma once

#include <QDialog>
#include <QList>
#include <QSqlDatabase>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QStatusBar;

namespace vevez {

// The contacts window: the contacts of the catalogue, one at a time on the right, with a
// new one, deletion with the files received, and the shared folders made on closing.
class TFPartilhas : public QDialog
{
    Q_OBJECT

public:
    TFPartilhas(QSqlDatabase db, const QString& home, int showFirst = -1,
                QWidget* parent = nullptr);

    QTableWidget* dbLoc = nullptr;
    QLineEdit *edPastaPartilha = nullptr, *DBEdit5 = nullptr, *DBEdit6 = nullptr,
              *DBEdit2 = nullptr, *DBEdit9 = nullptr;
    QToolButton* BitBtn2 = nullptr;
    QCheckBox* DBCheckBox1 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    QPushButton *btNovo = nullptr, *btDelete = nullptr, *BitBtn1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    void newContact();
    void deleteContact();

protected:
    void done(int result) override;

private:
    struct Row
    {
        int number = -1; // -1: not saved yet
        QString name, address, root, phone, notes, chatPort;
        bool split = false;
        double maxSplit = 0;
    };
    void load(int showFirst);
    void showRow(int row);
    void takeEdits();
    bool save(int row);
    void markDirty();

    QSqlDatabase mDb;
    QString mHome;
    QList<Row> mRows;
    int mCurrent = -1;
    bool mDirty = false;
    bool mFilling = false;
};

// The contact chooser: every contact by name; OK (or a double click) gives its number.
class TFRadiosSelect : public QDialog
{
    Q_OBJECT

public:
    explicit TFRadiosSelect(QSqlDatabase db, QWidget* parent = nullptr);
    int selectedContact() const;

    QTableWidget* dbLoc = nullptr;
    QPushButton *btOK = nullptr, *btCancel = nullptr;

private:
    QList<int> mNumbers;
};

} // namespace vevez
