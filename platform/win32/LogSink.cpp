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

bool LayerLog(LayerLogLevel level, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::shared_ptr<LayerLogSink> sink;
    {
        Sink& the = TheSink();
        std::lock_guard<std::mutex> guard(the.lock);
        sink = the.sink;
    }
    if (sink && !insideSink) {
        insideSink = true;
        (*sink)(level, text);
        insideSink = false;
        return true;
    }
    std::fprintf(stderr, "vivlet %s: %s\n", LevelName(level), text);
    return false;
}
