#include "photoprefetcher.h"

#include "viewerstate.h"

#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace vevez {

PhotoPrefetcher::PhotoPrefetcher(Decoder decoder, int capacity)
    : mDecoder(std::move(decoder)), mCapacity(std::max(1, capacity))
{
    // One decoder thread: the photos come one after another and each decode already
    // spreads its resampling over the global pool.
    mPool.setMaxThreadCount(1);
}

PhotoPrefetcher::~PhotoPrefetcher()
{
    mPool.waitForDone();
}

void PhotoPrefetcher::setFitTarget(const QSize& view, ResampleFilter filter)
{
    mView = view;
    mFilter = filter;
}

QImage PhotoPrefetcher::FittedCopy(const QImage& picture, const QSize& view, ResampleFilter filter)
{
    if (picture.isNull() || view.isEmpty())
        return {};
    const double zoom = FitZoom(picture.size(), view);
    if (zoom >= 1.0)
        return {};
    const QSize size(std::max(1, static_cast<int>(std::lround(picture.width() * zoom))),
                     std::max(1, static_cast<int>(std::lround(picture.height() * zoom))));
    return Resample(picture, size, filter);
}

void PhotoPrefetcher::prefetch(const QString& file)
{
    if (file.isEmpty() || mJobs.contains(file))
        return;
    const Decoder decoder = mDecoder;
    const QSize view = mView;
    const ResampleFilter filter = mFilter;
    mJobs.insert(file, QtConcurrent::run(&mPool, [decoder, view, filter, file] {
                     DecodedPhoto photo;
                     photo.file = file;
                     photo.picture = decoder(file);
                     photo.fittedView = view;
                     photo.filter = filter;
                     photo.fitted = FittedCopy(photo.picture, view, filter);
                     return photo;
                 }));
    mOrder.removeAll(file);
    mOrder.append(file);
    while (mOrder.size() > mCapacity) {
        const QString oldest = mOrder.takeFirst();
        // A decode still running is left to finish; its result is simply dropped.
        mJobs.remove(oldest);
    }
}

DecodedPhoto PhotoPrefetcher::take(const QString& file)
{
    if (file.isEmpty())
        return {};
    prefetch(file);
    mOrder.removeAll(file);
    mOrder.append(file);
    DecodedPhoto photo = mJobs.value(file).result();
    if (photo.fittedView != mView || photo.filter != mFilter) {
        // Made for another window size or filter: redo only the cheap part.
        photo.fitted = FittedCopy(photo.picture, mView, mFilter);
        photo.fittedView = mView;
        photo.filter = mFilter;
    }
    return photo;
}

bool PhotoPrefetcher::isReady(const QString& file) const
{
    const auto job = mJobs.constFind(file);
    // The result is there a moment before the job counts as finished.
    return job != mJobs.constEnd() && (job->isResultReadyAt(0) || job->isFinished());
}

void PhotoPrefetcher::keepOnly(const QStringList& files)
{
    for (auto it = mJobs.begin(); it != mJobs.end();) {
        if (files.contains(it.key())) {
            ++it;
        } else {
            mOrder.removeAll(it.key());
            it = mJobs.erase(it);
        }
    }
}

void PhotoPrefetcher::forget(const QString& file)
{
    mOrder.removeAll(file);
    mJobs.remove(file);
}

} // namespace vevez
