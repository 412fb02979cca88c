#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Contacts (PastasPartilhadas) and what they sent (FavoritasPart and their folders under
// Shared): the catalogue side of the "Partilha" pages and of the contacts window. Every
// value reaches SQL bound. A contact's folder is named by its number, never by its name,
// so no name typed or received can lead outside Shared.

namespace vevez {

struct Contact
{
    int number = -1; // StarNumber
    QString name;    // NomePartilha
    QString address; // Morada
    bool splitMail = false;
    double maxSplitMail = 0;
};

// Every contact by name (then number, so equal names keep their order).
QList<Contact> ListContacts(const QSqlDatabase& db);
Contact FindContact(const QSqlDatabase& db, int number);

struct ReceivedPhoto
{
    QString recorded; // FavoritasPart.file
    QString diskName; // the file's name in folder (ReceivedDiskName)
    QString folder;   // localpath
    QString comment;
    QByteArray thumb;
};

// A contact's received photos whose files still exist; rows whose file has vanished are
// removed on the way.
QList<ReceivedPhoto> ListReceivedPhotos(const QSqlDatabase& db, int contact);
// The message text a received photo came with (empty when none).
QString ReceivedComment(const QSqlDatabase& db, int contact, const QString& diskName);

// Keeps a turned thumbnail for a received photo (recorded: its FavoritasPart.file).
bool ReplaceReceivedThumbnail(const QSqlDatabase& db, int contact, const QString& recorded,
                              const QByteArray& jpeg, QString* error);

// Removes the contact: its folder to the trash, then its rows. A folder the trash refuses
// leaves the contact as it was, with the reason in *error.
bool DeleteContact(const QSqlDatabase& db, int contact, const QString& home, QString* error);
// Makes Shared and every contact's folder, writing RootFolder of the folders made. False
// with the Portuguese message when Shared cannot be made; a contact folder that cannot be
// made ends the walk quietly.
bool EnsureSharedFolders(const QSqlDatabase& db, const QString& home, QString* error);

// The photos of a contact's folder the viewer steps through, in name order.
QStringList ContactPhotoFiles(const QString& home, int contact);

} // namespace vevez
