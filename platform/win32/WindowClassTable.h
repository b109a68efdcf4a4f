// Internal: lookup in the table of registered window classes.
#pragma once

#include "win32/WindowObject.h"

namespace vivlet {

// The class of a name or atom; null when none is registered.
std::shared_ptr<WindowClass> FindWindowClass(LPCSTR name);

} // namespace vivlet
