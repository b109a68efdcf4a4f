// Where the layer's own diagnostics go: standard error, until the host installs a sink (the
// engine installs its trace log once the log has started). A line written from inside the
// sink, on the same thread, goes to standard error, so a sink that calls the layer never recurses.
#pragma once

#include <functional>
#include <string>

enum class LayerLogLevel { Debug, Info, Warning, Error };

using LayerLogSink = std::function<void(LayerLogLevel level, const std::string& line)>;

// An empty sink restores standard error.
void SetLayerLogSink(LayerLogSink sink);
// True when an installed sink took the line, false when it went to standard error.
bool LayerLog(LayerLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// As LayerLog, and on standard error also when a sink took the line: for what the user must see.
void LayerLogAndTell(LayerLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
