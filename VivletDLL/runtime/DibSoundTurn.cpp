// The flat bitmap functions give the sound mixer its turn through this hook.
#include "imaging/DibLibrary.h"
#include "runtime/WaveMixer.h"

namespace {

[[maybe_unused]] const bool g_installed = (SetDibSoundTurn(&DispatchSoundMessages), true);

} // namespace
