/*
 * Formats a diagnostic line and hands it to the installed sink or to standard error. The sink is
 * shared by all threads behind a lock, while the guard against re-entry is kept per thread.
 */
#include "win32/LogSink.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

struct Sink {
    std::mutex lock;
    std::shared_ptr<LayerLogSink> sink;
};

Sink& TheSink()
{
    // Allocated once and never freed, so logging still works while static objects are being
    // destroyed at exit.
    static Sink* sink = new Sink;
    return *sink;
}

thread_local bool insideSink = false;

const char* LevelName(LayerLogLevel level)
{
    switch (level) {
    case LayerLogLevel::Debug:
        return "debug";
    case LayerLogLevel::Info:
        return "info";
    case LayerLogLevel::Warning:
        return "warning";
    case LayerLogLevel::Error:
        return "error";
    }
    return "";
}

} // namespace

void SetLayerLogSink(LayerLogSink sink)
{
    Sink& the = TheSink();
    std::lock_guard<std::mutex> guard(the.lock);
    the.sink = sink ? std::make_shared<LayerLogSink>(std::move(sink)) : nullptr;
}

namespace {

// The line to the sink, else to standard error, where it also goes with `tell`; true when the
// sink took it.
bool Write(LayerLogLevel level, bool tell, const char* format, va_list args)
{
    char text[1024];
    // Longer lines are cut to 1023 characters.
    std::vsnprintf(text, sizeof text, format, args);
    // The copy keeps the sink alive if another thread replaces it during the call. Calling it
    // after the lock is released lets the sink log or install another sink without a deadlock.
    std::shared_ptr<LayerLogSink> sink;
    {
        Sink& the = TheSink();
        std::lock_guard<std::mutex> guard(the.lock);
        sink = the.sink;
    }
    bool taken = false;
    if (sink && !insideSink) {
        insideSink = true;
        (*sink)(level, text);
        insideSink = false;
        taken = true;
    }
    if (!taken || tell)
        std::fprintf(stderr, "vivlet %s: %s\n", LevelName(level), text);
    return taken;
}

} // namespace

bool LayerLog(LayerLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool taken = Write(level, false, format, args);
    va_end(args);
    return taken;
}

void LayerLogAndTell(LayerLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(level, true, format, args);
    va_end(args);
}
