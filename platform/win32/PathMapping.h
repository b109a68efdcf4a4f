// Engine paths to file-system paths. Engine paths are Windows-1252 and may use `\` or `/`;
// a drive letter X: stands for the folder in VIVLET_DRIVE_X. Where the exact name does not
// exist, each component is found regardless of letter case, since the data was made on
// Windows, as long as one entry alone matches and its name has a Windows-1252 form. File-system
// paths are UTF-8. A native path whose names Windows-1252 cannot hold reaches the engine with
// '?' in their place; mapped back in the same process (the home in any process of that home, the program's
// folder in any program of that folder), it names the path it came from. The home, the
// user's home and the program's folder come back whole in the same way where their names hold a
// `\`, which the engine reads as a separator: wherever the engine names them, whatever their
// characters, they go before another path of the same form, and the most specific of them wins
// (a plain home under the `/` form of such a program folder keeps its own paths). A '?' that lies in a name that exists is a character of the name
// (legal here: "photo.php?id=3.jpg"). Any other path with a '?' names nothing and is refused: no
// such path is to be stored where another process would read it, and no new name with a '?' is
// made.
#pragma once

#include "win32/WinTypes.h"

#include <string>

// False with ERROR_PATH_NOT_FOUND for a drive without a folder, ERROR_BAD_NETPATH for a
// network path, ERROR_INVALID_NAME for an empty one or one with a '?' that this process did not
// give out and that no existing name holds.
bool MapPath(LPCSTR enginePath, std::string& nativePath);
// True when every process of the home maps the engine path to the same file: each of its '?'s
// lies within the home's own engine form, which each process maps back to the home, or in an
// existing name that holds it.
// A path for which this is false is not to be stored where another process reads it.
bool MapsAlikeEverywhere(LPCSTR enginePath);
// A file-system path as the engine sees it (Windows-1252); one the code page cannot hold is
// noted, with its folder, so that MapPath gives it and the files beside it back. A bare name (of a listing) is converted with Utf8ToAnsi
// and noted nowhere.
std::string EnginePath(const std::string& nativePath);

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
#define GetCurrentDirectory GetCurrentDirectoryA
BOOL SetCurrentDirectoryA(LPCSTR path);
#define SetCurrentDirectory SetCurrentDirectoryA
// The temporary folder ($TMPDIR or /tmp) with a trailing slash.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
#define GetTempPath GetTempPathA

// Copies text with its terminator when it fits and returns its length; otherwise returns the
// length the buffer needs, terminator included, as the Get...A functions do.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD bufferLength);
