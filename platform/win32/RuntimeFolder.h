// Where the system keeps what lives between runs, and this user's runtime folder in it: the
// home of lock files and named objects. Both follow VIVLET_HOME each time they are asked.
#pragma once

#include <string>
#include <vector>

// VIVLET_HOME; else $XDG_DATA_HOME/vivlet; else $HOME/.local/share/vivlet, where the user
// database's home stands for HOME when it is unset. Always absolute, with no '.' level and no
// doubled or trailing '/'. A relative XDG_DATA_HOME is ignored; a relative VIVLET_HOME is made
// absolute from the working folder the first time it is asked for, and VIVLET_HOME is set to
// the result, so that a later change of folder and every program started from here keep it.
// Empty when there is no home.
std::string VivletHome();
// The user's home: $HOME when it names a folder; else the user's home of the user database (a
// cron job or a service runs without HOME); empty when neither has one.
std::string UserHome();
// The names a path may reach a folder by, each once: as given (no trailing '/'), tidied (no '.'
// level, no doubled '/'), with its '..' levels taken as a shell takes them, and its real path
// (links and '..' resolved) while it exists. Empty for no folder.
std::vector<std::string> FolderNames(const std::string& folder);
// Why no program may work in the home, in words; empty when they may.
std::string HomeRefusal();
// Where no program may work in the home, says why in a message box and ends the program with 1.
// Every program asks when it starts its log, before it writes anything. A home the programs may
// use is made there where it is missing, with the levels above it by their own names: the
// engine's form of a name with a '\' has other levels than the folder ("/srv/my\home" would be
// "my" and "home"), so the folders made under the home are made from the home itself.
void RefuseAnUnusableHome();

// VivletHome()/run-<uid>, created with mode 0700 on first use. Empty, with
// ERROR_ACCESS_DENIED, when the folder is not a directory of this user closed to others.
std::string RuntimeFolder();

// A name for the system-wide namespaces (shared memory) that no other user or VIVLET_HOME
// meets: made from the uid, the home and the kind and name of the object.
std::string RuntimeObjectName(const std::string& kind, const std::string& name);
