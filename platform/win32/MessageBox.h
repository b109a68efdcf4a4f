// Message boxes go to a hook the host installs. Without one, the display shows the box and the
// user answers it (modal to the owner's window). Where the display shows none (headless), or
// VIVLET_MESSAGE_BOXES=answer is set (tests and the programs they start), the text goes to the
// layer's log and to standard error, and the box answers with its default button at once.
#pragma once

#include "win32/WinTypes.h"

#include <functional>
#include <string>

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

using MessageBoxHook = std::function<int(HWND owner, const char* text, const char* caption, UINT type)>;

// An empty hook restores the default.
void SetMessageBoxHook(MessageBoxHook hook);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBox MessageBoxA

// True the first time the process asks about key, false after: what the user must hear of once
// a process is told once, whichever part of the process (or copy of a part) finds it.
bool FirstTelling(const std::string& key);
// A fault of a stored file (damaged, not written) the user must hear of, but once a process: the
// first call with a key writes text to the layer's log and shows it; later calls do nothing.
void ShowFaultOnce(const std::string& key, const std::string& text, const char* caption);
