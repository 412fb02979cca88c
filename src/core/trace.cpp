#include "trace.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <time.h>

namespace vevez {

namespace {

FILE* OpenTraceFile()
{
    const char* name = std::getenv("VEVEZ_TRACE");
    if (!name || !*name)
        return nullptr;
    // Appended: a driver may run several starts of the program into one file.
    return std::fopen(name, "a");
}

FILE* TraceFile()
{
    static FILE* const file = OpenTraceFile();
    return file;
}

} // namespace

namespace trace_detail {

const bool kOn = [] {
    const char* name = std::getenv("VEVEZ_TRACE");
    return name && *name;
}();

void Write(const char* name, qint64 value, const QString& detail)
{
    static std::mutex lock;
    const qint64 now = TraceNow();
    const std::lock_guard<std::mutex> guard(lock);
    FILE* file = TraceFile();
    if (!file)
        return;
    // Details are names and paths; a line break would split the record.
    QByteArray text = detail.toUtf8();
    text.replace('\n', ' ');
    std::fprintf(file, "%lld %s %lld%s%s\n", static_cast<long long>(now), name,
                 static_cast<long long>(value), text.isEmpty() ? "" : " ", text.constData());
    std::fflush(file);
}

} // namespace trace_detail

qint64 TraceNow()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace vevez
