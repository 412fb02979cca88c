#pragma once

#include "disksearch.h"
#include "findexifresults.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// A disk EXIF search as the user lives it: the hits go into the results panel as they
// are found, each folder walked is reported for the status bar, the hint balloon shows
// while it runs, and the end is announced with the number of files examined.

namespace vevez::search {

class TFHintEXIF;

class DiskSearchRun : public QObject
{
    Q_OBJECT

public:
    DiskSearchRun(QWidget* window, FindExifResults* results, QObject* parent = nullptr);

    // Reads the values and the start folder from the parameter file and the file types
    // from the settings, then starts. False (after a message) when it cannot start.
    bool start(const QString& settingsFile, const QString& parametersFile, bool subfolders,
               int maximum);
    // "btStopEXIF": stops the walk; the end is still announced with the hits so far.
    void stop();
    bool isRunning() const { return mSearch.isRunning(); }
    DiskSearch* search() { return &mSearch; }

signals:
    void started();
    void folderText(const QString& text);
    // After the results title was set and before the closing message.
    void finished(int hits);

private:
    void done(int files, double seconds);
    void flush();

    QWidget* mWindow;
    FindExifResults* mResults;
    DiskSearch mSearch;
    QPointer<TFHintEXIF> mHint;
    // Hits not yet in the view.
    QList<FindExifResults::FoundFile> mFound;
    QTimer mFlush;
    // The stop message is on screen: the end waits for it to be closed.
    bool mStopping = false;
    bool mDonePending = false;
    int mFiles = 0;
    double mSeconds = 0;
};

// "Procura de ficheiros por dados EXIF, concluída! \rVerificados N ficheiros, em S segundos."
QString DiskSearchDoneMessage(int files, double seconds);

} // namespace vevez::search
