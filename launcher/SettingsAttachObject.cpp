// Attaches the program to the shared settings record before its entry runs; the exit
// write-back and detach follow when it ends.
#include "Settings.h"

namespace {

struct SettingsAttach {
    SettingsAttach() { Settings::AttachSharedRecord(); }
} attach;

} // namespace
