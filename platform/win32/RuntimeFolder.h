// Where the system keeps what lives between runs, and this user's runtime folder in it: the
// home of lock files and named objects. Both follow VIVLET_HOME each time they are asked.
#pragma once

#include <string>

// VIVLET_HOME; else $XDG_DATA_HOME/vivlet; else $HOME/.local/share/vivlet.
std::string VivletHome();

// VivletHome()/run-<uid>, created with mode 0700 on first use. Empty, with
// ERROR_ACCESS_DENIED, when the folder is not a directory of this user closed to others.
std::string RuntimeFolder();

// A name for the system-wide namespaces (shared memory) that no other user or VIVLET_HOME
// meets: made from the uid, the home and the kind and name of the object.
std::string RuntimeObjectName(const std::string& kind, const std::string& name);
