// Message texts: the system's texts of the error codes the layer reports, and message
// formatting from a string with %1 to %99 inserts (each optionally with a !printf format!).
#pragma once

#include "win32/WinTypes.h"

#include <cstdarg>

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is an LPSTR* that receives a LocalAlloc block.
// Arguments: a va_list*, or with FORMAT_MESSAGE_ARGUMENT_ARRAY a DWORD_PTR array; each insert
// takes one pointer-sized argument. Returns the length written, 0 on failure (an unknown code
// gives ERROR_MR_MID_NOT_FOUND, a missing argument ERROR_INVALID_PARAMETER).
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
    va_list* arguments);
#define FormatMessage FormatMessageA
