#pragma once

#include "browse/thumbcell.h"
#include "search/paramtree.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vevez {
class ThumbView;
}

// The results panel PanelFindEXIF laid over the thumbnail area: a title bar with the
// number of photos found and "Fechar", and the thumbnail view IVThumbFExif. Both the
// catalogue searches and the disk search put their hits here.

namespace vevez::search {

// The colour behind the path under each hit (red 122, green 146, blue 160).
inline constexpr unsigned kHitTextBackground = 10523258;

class FindExifResults : public QWidget
{
    Q_OBJECT

public:
    explicit FindExifResults(QWidget* parent = nullptr);

    ThumbView* view() const { return mView; }
    void clear();
    int count() const;
    // The full paths of the hits, in order.
    QStringList files() const;
    QStringList selectedFiles() const;

    // Hits of the disk search, with their pictures already read (and as JPEG bytes, so
    // that cells scrolled past can be drawn again).
    struct FoundFile
    {
        QString file;
        QImage picture;
        QByteArray jpeg;
    };
    void appendFiles(const QList<FoundFile>& found);

    // Lists the rows whose files still exist, with a progress window and "Cancelar".
    // Each shows its stored thumbnail, read from db when it is drawn unless the hit
    // carries it, or a picture read from the file at 160 pixels when the index holds
    // none. Returns the number listed; *cancelled tells whether the user stopped it.
    int listIndexHits(const QSqlDatabase& db, const std::vector<IndexHit>& hits,
                      bool* cancelled);

    // " N fotos." or the interrupted form.
    void setTitle(int count, bool interrupted = false);
    QString title() const;

signals:
    void closeRequested();
    // The single selected hit changed (empty when none or several are selected).
    void hitSelected(const QString& file);
    // Double click: all hits and the index of the one clicked.
    void hitActivated(const QStringList& files, int index);
    void menuRequested(const QPoint& globalPos);

private:
    static ThumbCell indexHitCell(const IndexHit& hit);
    void readThumbnailsFrom(const QSqlDatabase& db);

    QLabel* mTitle;
    QPushButton* mClose;
    ThumbView* mView;
};

// " N fotos." or " N fotos.  Leitura interrompida pelo utilizador!"
QString ResultsTitle(int count, bool interrupted);

} // namespace vevez::search
