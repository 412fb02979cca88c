#pragma once

#include <QString>
#include <QStringList>

// Unattended runs for the end-to-end timing (bench/e2e): the program does what a person
// would do with the mouse, once the window has settled after its start, and records
// the moments in the timing trace (core/trace.h). Never needed by users.
//
//   --bench-open-folder=DIR       choose DIR in the folder tree
//   --bench-search=NAME=VALUE     search the catalogue for the EXIF property NAME
//   --bench-disk-search=DIR       search the files under DIR (and its sub-folders) on
//                                 disk for the same property and value
//   --bench-quit                  end the program once everything asked is done

namespace vevez {

class TFMain;

struct BenchScript
{
    QString openFolder;
    QString property;
    QString value;
    QString diskFolder;
    bool quit = false;
    bool any() const
    {
        return !openFolder.isEmpty() || !property.isEmpty() || !diskFolder.isEmpty() || quit;
    }
};
BenchScript ParseBenchScript(const QStringList& arguments);

// With the trace on: a heartbeat that records every turn of the event loop that came
// more than 20 ms late ("stall", in microseconds). With a script: plays it.
void StartBenchDriver(TFMain& window, const BenchScript& script);

} // namespace vevez
