#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

namespace vevez {

// One cell of a thumbnail view. The view keeps only the JPEG bytes; decoded pictures
// live in the model's bounded cache.
struct ThumbCell
{
    // The folder view holds the full path; favourites hold the bare name and put the
    // folder in topText.
    QString fileName;
    QString topText;
    QString bottomText;
    // The thumbnail as a JPEG file; empty (and no picture) draws the broken-picture
    // mark of a file that could not be read.
    QByteArray jpeg;
    // With no bytes: the key the model's thumbnail source reads them by when the cell
    // is drawn (the row of the photo index of a search hit). 0 for none.
    qint64 sourceKey = 0;
    // A picture already decoded by whoever made the cell. The model moves it into its
    // cache on insertion and never keeps it in the cell.
    QImage picture;
    // The file's name on disk is not valid in the system's encoding: fileName is only
    // an approximation that cannot be opened. Drawn with its own mark.
    bool unreadableName = false;
    // An internet favourite whose page changed since it was last seen: drawn with the
    // changed mark over the picture's corner.
    bool changedMark = false;
};

} // namespace vevez

// Every member moves by its bytes: a growing list of cells is moved in one piece.
Q_DECLARE_TYPEINFO(vevez::ThumbCell, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(vevez::ThumbCell)
