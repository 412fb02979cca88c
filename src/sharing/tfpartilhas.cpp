/*
 * Holds the contact editor and the contact picker. TFPartilhas loads every row of
 * PastasPartilhadas into mRows, lists the names in a table and shows the current row's fields in
 * the editors. Edits set mDirty through markDirty. Moving to another row, creating a contact or
 * closing saves the current row first: an INSERT for a row with a negative number, an UPDATE
 * otherwise. mFilling suppresses dirtiness while code fills widgets, and mCurrent is the row
 * shown, or -1 for none. TFRadiosSelect lists the contacts and gives back the number of the one
 * chosen.
 */
#include "sharing/tfpartilhas.h"

#include "catalogue/catalogue.h"
#include "core/utils.h"
#include "sharing/contacts.h"
#include "sharing/sharingmessages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vevez {

TFPartilhas::TFPartilhas(QSqlDatabase db, const QString& home, int showFirst, QWidget* parent)
    : QDialog(parent), mDb(std::move(db)), mHome(home)
{
    setObjectName(QStringLiteral("FPartilhas"));
    setWindowTitle(QStringLiteral("Contactos"));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    // The name column keeps the default edit triggers, unlike the picker's table, because the
    // contact's name is typed into the table itself.
    dbLoc = new QTableWidget(0, 1, this);
    dbLoc->setObjectName(QStringLiteral("dbLoc"));
    dbLoc->setHorizontalHeaderLabels({QStringLiteral("Nome")});
    dbLoc->horizontalHeader()->setStretchLastSection(true);
    dbLoc->verticalHeader()->hide();
    dbLoc->setSelectionMode(QAbstractItemView::SingleSelection);
    dbLoc->setSelectionBehavior(QAbstractItemView::SelectRows);
    body->addWidget(dbLoc, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Pasta de partilha de ficheiros"), this));
    auto* folder = new QHBoxLayout;
    edPastaPartilha = new QLineEdit(this);
    edPastaPartilha->setObjectName(QStringLiteral("edPastaPartilha"));
    // The folder can only be changed through BitBtn2's dialog.
    edPastaPartilha->setReadOnly(true);
    BitBtn2 = new QToolButton(this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("Escolhe pasta das fotos partilhados do Contacto"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    folder->addWidget(edPastaPartilha, 1);
    folder->addWidget(BitBtn2);
    right->addLayout(folder);
    auto* mailBox = new QGroupBox(QStringLiteral(" e-Mail "), this);
    auto* mailLayout = new QVBoxLayout(mailBox);
    DBEdit5 = new QLineEdit(mailBox);
    DBEdit5->setObjectName(QStringLiteral("DBEdit5"));
    DBEdit5->setToolTip(QStringLiteral("e-mail"));
    DBEdit5->setMaxLength(250);
    mailLayout->addWidget(DBEdit5);
    auto* split = new QHBoxLayout;
    DBCheckBox1 =
        new QCheckBox(QStringLiteral("Separar ficheiros com tamanho superior a"), mailBox);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBEdit6 = new QLineEdit(mailBox);
    DBEdit6->setObjectName(QStringLiteral("DBEdit6"));
    DBEdit6->setMaximumWidth(60);
    split->addWidget(DBCheckBox1);
    split->addWidget(DBEdit6);
    split->addWidget(new QLabel(QStringLiteral("Mb"), mailBox));
    mailLayout->addLayout(split);
    right->addWidget(mailBox);
    auto* form = new QFormLayout;
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setToolTip(QStringLiteral("Numero de telefone"));
    DBEdit2->setMaxLength(16);
    form->addRow(QStringLiteral("Telefone"), DBEdit2);
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setToolTip(QStringLiteral("Observações ..."));
    form->addRow(QStringLiteral("Observações"), DBMemo1);
    right->addLayout(form);
    auto* chat = new QGroupBox(QStringLiteral(" Conversação (Chat) "), this);
    auto* chatLayout = new QFormLayout(chat);
    DBEdit9 = new QLineEdit(chat);
    DBEdit9->setObjectName(QStringLiteral("DBEdit9"));
    DBEdit9->setToolTip(QStringLiteral("Port de Ligação"));
    DBEdit9->setMaxLength(16);
    chatLayout->addRow(QStringLiteral("Port"), DBEdit9);
    right->addWidget(chat);
    body->addLayout(right, 2);
    outer->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    btNovo = new QPushButton(QStringLiteral("&Novo"), this);
    btNovo->setObjectName(QStringLiteral("btNovo"));
    btNovo->setToolTip(QStringLiteral("Criar novo"));
    btDelete = new QPushButton(QStringLiteral("&Apagar"), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btDelete->setToolTip(QStringLiteral("Apagar Contacto"));
    BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Sair dos Contactos"));
    buttons->addWidget(btNovo);
    buttons->addWidget(btDelete);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    outer->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->addWidget(new QLabel(QStringLiteral("Vevez"), StatusBar1));
    outer->addWidget(StatusBar1);
    setFixedSize(620, 420);

    // textEdited fires only on typing, so showRow's setText calls do not mark the row dirty. The
    // memo, check box and table signals also fire on changes made by code, and mFilling covers
    // those.
    for (QLineEdit* e : {DBEdit5, DBEdit6, DBEdit2, DBEdit9})
        connect(e, &QLineEdit::textEdited, this, &TFPartilhas::markDirty);
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, &TFPartilhas::markDirty);
    connect(DBCheckBox1, &QCheckBox::toggled, this, &TFPartilhas::markDirty);
    connect(dbLoc, &QTableWidget::itemChanged, this, &TFPartilhas::markDirty);
    connect(dbLoc, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Column moves within the same row and changes made while filling are ignored.
        if (mFilling || row == mCurrent)
            return;
        // Moving to another contact keeps what was typed, as a card index does.
        if (mDirty && mCurrent >= 0)
            save(mCurrent);
        showRow(row);
    });
    connect(btNovo, &QPushButton::clicked, this, &TFPartilhas::newContact);
    connect(btDelete, &QPushButton::clicked, this, &TFPartilhas::deleteContact);
    connect(BitBtn1, &QPushButton::clicked, this, &TFPartilhas::accept);
    connect(BitBtn2, &QToolButton::clicked, this, [this] {
        // Choosing a folder needs a contact on screen. A cancelled dialog returns an empty string
        // and changes nothing.
        if (mCurrent < 0)
            return;
        const QString chosen = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Indique a pasta com as fotos deste Contacto"),
            edPastaPartilha->text());
        if (chosen.isEmpty())
            return;
        edPastaPartilha->setText(NormalFolderPath(chosen));
        // Needed because setText on the read-only field emits no textEdited, and that field is not
        // connected anyway.
        markDirty();
    });
    load(showFirst);
}

void TFPartilhas::load(int showFirst)
{
    // Set while the table is rebuilt, so the itemChanged calls from setItem do not mark a row
    // dirty.
    mFilling = true;
    mRows.clear();
    QSqlQuery q = RunQuery(
        mDb, QStringLiteral("SELECT StarNumber, NomePartilha, Morada, RootFolder, Telefone, Obs,"
                            " PortChat, SplitMail, MaxSplitMail FROM PastasPartilhadas"
                            " ORDER BY StarNumber"));
    while (q.next()) {
        Row r;
        r.number = q.value(0).toInt();
        r.name = q.value(1).toString();
        r.address = q.value(2).toString();
        r.root = q.value(3).toString();
        r.phone = q.value(4).toString();
        r.notes = q.value(5).toString();
        r.chatPort = q.value(6).toString();
        r.split = q.value(7).toBool();
        r.maxSplit = q.value(8).toDouble();
        mRows.append(r);
    }
    dbLoc->setRowCount(int(mRows.size()));
    // When showFirst matches no number (for example -1 after a deletion), the first contact is
    // shown.
    int first = 0;
    for (int i = 0; i < mRows.size(); ++i) {
        dbLoc->setItem(i, 0, new QTableWidgetItem(mRows[i].name));
        if (mRows[i].number == showFirst)
            first = i;
    }
    mFilling = false;
    // Reset before setCurrentCell, so the cell-change handler neither saves a stale row nor skips
    // the move. showRow is also called directly, because setCurrentCell emits nothing when that
    // cell is already current.
    mCurrent = -1;
    if (!mRows.isEmpty()) {
        dbLoc->setCurrentCell(first, 0);
        showRow(first);
    } else {
        showRow(-1);
    }
    dbLoc->setFocus();
}

void TFPartilhas::showRow(int row)
{
    mFilling = true;
    mCurrent = row;
    // An out-of-range row, including -1, shows an empty Row and disables the editors below.
    const Row r = row >= 0 && row < mRows.size() ? mRows[row] : Row();
    edPastaPartilha->setText(r.root);
    DBEdit5->setText(r.address);
    DBCheckBox1->setChecked(r.split);
    // A limit of zero or less shows as blank. Otherwise QString::number prints it, for example 2.5
    // as "2.5".
    DBEdit6->setText(r.maxSplit > 0 ? QString::number(r.maxSplit) : QString());
    DBEdit2->setText(r.phone);
    DBMemo1->setPlainText(r.notes);
    DBEdit9->setText(r.chatPort);
    for (QWidget* w : std::initializer_list<QWidget*>{DBEdit5, DBCheckBox1, DBEdit6, DBEdit2,
                                                      DBMemo1, DBEdit9, BitBtn2, btDelete})
        w->setEnabled(row >= 0);
    mFilling = false;
    // Showing a row discards the dirty flag, so only edits made after this point count.
    mDirty = false;
}

void TFPartilhas::markDirty()
{
    if (!mFilling && mCurrent >= 0)
        mDirty = true;
}

void TFPartilhas::takeEdits()
{
    // Only the row on screen is copied back, and only when it is within mRows.
    if (mCurrent < 0 || mCurrent >= mRows.size())
        return;
    Row& r = mRows[mCurrent];
    r.name =
        dbLoc->item(mCurrent, 0) ? dbLoc->item(mCurrent, 0)->text().trimmed().left(30) : QString();
    r.address = DBEdit5->text().trimmed();
    r.root = edPastaPartilha->text();
    r.split = DBCheckBox1->isChecked();
    // A decimal comma is accepted: "2,5" gives 2.5. Text that does not parse gives 0, which
    // showRow later shows as blank.
    r.maxSplit = DBEdit6->text().trimmed().replace(u',', u'.').toDouble();
    r.phone = DBEdit2->text();
    r.notes = DBMemo1->toPlainText();
    r.chatPort = DBEdit9->text();
}

bool TFPartilhas::save(int row)
{
    // The callers pass mCurrent, so the edits copied here land in mRows[row].
    takeEdits();
    Row& r = mRows[row];
    // Checked before any SQL. mDirty is left as it was, so the prompt on closing still applies.
    if (r.name.isEmpty()) {
        SharingMessage(this, QMessageBox::Critical, QStringLiteral("Indique o nome do Contacto."));
        return false;
    }
    QString error;
    bool ok;
    // A negative number marks a row not yet in the table. After the INSERT, SQLite's
    // last_insert_rowid() gives its StarNumber, so later saves of this row UPDATE it instead of
    // inserting a copy.
    if (r.number < 0) {
        ok = Exec(
            mDb,
            QStringLiteral(
                "INSERT INTO PastasPartilhadas (NomePartilha, Morada, RootFolder, Telefone, Obs,"
                " PortChat, SplitMail, MaxSplitMail) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {r.name, r.address, r.root, r.phone, r.notes, r.chatPort, r.split ? 1 : 0, r.maxSplit},
            &error);
        if (ok) {
            QSqlQuery q = RunQuery(mDb, QStringLiteral("SELECT last_insert_rowid()"));
            r.number = q.next() ? q.value(0).toInt() : -1;
        }
    } else {
        ok = Exec(mDb,
                  QStringLiteral(
                      "UPDATE PastasPartilhadas SET NomePartilha = ?, Morada = ?, RootFolder = ?,"
                      " Telefone = ?, Obs = ?, PortChat = ?, SplitMail = ?, MaxSplitMail = ?"
                      " WHERE StarNumber = ?"),
                  {r.name, r.address, r.root, r.phone, r.notes, r.chatPort, r.split ? 1 : 0,
                   r.maxSplit, r.number},
                  &error);
    }
    if (!ok)
        SharingMessage(this, QMessageBox::Critical,
                       QStringLiteral("Não foi possível gravar o Contacto:\r") + error);
    // Stays dirty on failure, so leaving or closing tries again.
    mDirty = !ok;
    return ok;
}

void TFPartilhas::newContact()
{
    // A failed save of the current contact stops the new one from being added.
    if (mDirty && mCurrent >= 0 && !save(mCurrent))
        return;
    mRows.append(Row());
    // mFilling makes the cell-change handler return early, so it neither saves nor shows a row
    // while the new one is set up.
    mFilling = true;
    const int row = int(mRows.size()) - 1;
    dbLoc->setRowCount(row + 1);
    dbLoc->setItem(row, 0, new QTableWidgetItem);
    dbLoc->setCurrentCell(row, 0);
    mFilling = false;
    showRow(row);
    // Dirty at once, so leaving the new row saves it, or refuses it until a name has been typed.
    mDirty = true;
    dbLoc->setFocus();
    // Opens the name cell for typing straight away.
    dbLoc->editItem(dbLoc->item(row, 0));
}

void TFPartilhas::deleteContact()
{
    if (mCurrent < 0)
        return;
    if (SharingMessage(this, QMessageBox::Warning,
                       QStringLiteral("Confirma eliminação do Contacto e dos ficheiros recebidos?"),
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const Row r = mRows[mCurrent];
    QString error;
    // A row that was never saved has a negative number, so it leaves no database row and
    // disappears with the reload. A failed deletion is reported, but the list is reloaded anyway.
    if (r.number >= 0 && !DeleteContact(mDb, r.number, mHome, &error))
        SharingMessage(this, QMessageBox::Critical, error);
    mDirty = false;
    // Reloads from the database, so unsaved rows are dropped, and shows the first contact.
    load(-1);
}

void TFPartilhas::done(int result)
{
    if (mDirty && mCurrent >= 0) {
        if (SharingMessage(this, QMessageBox::Question, QStringLiteral("Gravar alterações?"),
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            // A failed save keeps the dialog open. Answering No throws the edits away.
            if (!save(mCurrent))
                return;
        }
        mDirty = false;
    }
    QString error;
    // Runs on every close, accepted or rejected, after any save. A failure is reported but does
    // not stop the close.
    if (!EnsureSharedFolders(mDb, mHome, &error))
        SharingMessage(this, QMessageBox::Critical, error);
    QDialog::done(result);
}

TFRadiosSelect::TFRadiosSelect(QSqlDatabase db, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRadiosSelect"));
    setWindowTitle(QStringLiteral("Os meus Contactos"));
    auto* layout = new QVBoxLayout(this);
    dbLoc = new QTableWidget(0, 1, this);
    dbLoc->setObjectName(QStringLiteral("dbLoc"));
    dbLoc->setHorizontalHeaderLabels({QStringLiteral("Contactos")});
    dbLoc->horizontalHeader()->setStretchLastSection(true);
    dbLoc->verticalHeader()->hide();
    dbLoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbLoc->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbLoc->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const Contact& c : ListContacts(db)) {
        const int row = dbLoc->rowCount();
        dbLoc->insertRow(row);
        dbLoc->setItem(row, 0, new QTableWidgetItem(c.name));
        // mNumbers runs parallel to the table rows, so a row index gives its contact number.
        mNumbers.append(c.number);
    }
    if (!mNumbers.isEmpty())
        dbLoc->selectRow(0);
    layout->addWidget(dbLoc, 1);
    auto* buttons = new QHBoxLayout;
    btOK = new QPushButton(QStringLiteral("&OK!"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setToolTip(QStringLiteral("Seleccionar contacto..."));
    btCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    resize(300, 320);
    connect(btOK, &QPushButton::clicked, this, [this] {
        // OK closes only when a row is current. A double-click accepts directly, because the
        // clicked row is then current.
        if (selectedContact() >= 0)
            accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &TFRadiosSelect::reject);
    connect(dbLoc, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
}

int TFRadiosSelect::selectedContact() const
{
    const int row = dbLoc->currentRow();
    // -1 when no row is current or the row has no number.
    return row >= 0 && row < mNumbers.size() ? mNumbers[row] : -1;
}

} // namespace vevez
