// The clipboard: in this process, with its plain text kept in step with the display's clipboard,
// so text travels to and from other programs.
#pragma once

#include "win32/WinTypes.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard owns the block from then on; it replaces a block of the same format.
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();
// Shares its numbers with RegisterWindowMessage, as the names share one table.
UINT RegisterClipboardFormat(LPCSTR name);
UINT RegisterClipboardFormatA(LPCSTR name);
