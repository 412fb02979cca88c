#pragma once

#include <QString>

// An opt-in timing trace for measuring the program from outside (bench/e2e). When the
// environment variable VEVEZ_TRACE names a file, named events are appended to it, one a
// line: the CLOCK_MONOTONIC time in nanoseconds, the event's name and a number (the
// count of cells, rows, hits it concerns, or -1). A process that starts the program
// reads the same clock, so launch and events line up. Without the variable every call
// is one test of a constant and nothing else.

namespace vevez {

namespace trace_detail {
extern const bool kOn;
void Write(const char* name, qint64 value, const QString& detail);
} // namespace trace_detail

inline bool TraceOn()
{
    return trace_detail::kOn;
}

// Any thread may trace; lines are written whole.
inline void TraceEvent(const char* name, qint64 value = -1, const QString& detail = {})
{
    if (trace_detail::kOn)
        trace_detail::Write(name, value, detail);
}

// The monotonic clock the trace uses, in nanoseconds.
qint64 TraceNow();

} // namespace vevez
