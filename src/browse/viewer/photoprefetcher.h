#pragma once

#include "browse/resample/resample.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>

// Decodes photos for the viewer ahead of time, on a thread of its own, so that stepping
// to the next photo only has to show what is already in memory. Along with the whole
// picture it prepares the copy fitted to the view with the viewer's filter.

namespace vevez {

struct DecodedPhoto
{
    QString file;
    QImage picture;   // null when the file could not be decoded
    QImage fitted;    // the picture reduced to fit fittedView (null when it fits already)
    QSize fittedView; // the view size the fitted copy was made for
    ResampleFilter filter = ResampleFilter::None;
};

class PhotoPrefetcher
{
public:
    // Turns a file into a picture (the whole picture); runs on the worker thread.
    using Decoder = std::function<QImage(const QString& file)>;

    explicit PhotoPrefetcher(Decoder decoder, int capacity = 3);
    ~PhotoPrefetcher();
    PhotoPrefetcher(const PhotoPrefetcher&) = delete;
    PhotoPrefetcher& operator=(const PhotoPrefetcher&) = delete;

    // The view and filter the fitted copies are made for, from now on.
    void setFitTarget(const QSize& view, ResampleFilter filter);

    // Starts decoding the file unless it is cached or already on its way.
    void prefetch(const QString& file);
    // The decoded photo, waiting for a decode in progress, or decoding it now.
    DecodedPhoto take(const QString& file);
    // True when take() would not have to wait.
    bool isReady(const QString& file) const;
    // Forgets every photo not named, so memory holds only the neighbourhood.
    void keepOnly(const QStringList& files);
    // Forgets the photo, so that the next take() reads it again.
    void forget(const QString& file);

    // The fitted copy made in the way the prefetcher makes it (also used for a photo that
    // was not decoded ahead).
    static QImage FittedCopy(const QImage& picture, const QSize& view, ResampleFilter filter);

private:
    Decoder mDecoder;
    int mCapacity;
    QSize mView;
    ResampleFilter mFilter = ResampleFilter::None;
    QHash<QString, QFuture<DecodedPhoto>> mJobs;
    QStringList mOrder; // oldest first
    QThreadPool mPool;
};

} // namespace vevez
