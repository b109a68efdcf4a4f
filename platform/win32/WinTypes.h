// Basic Win32 types, constants and structures, with the widths the system's data formats rely on.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// Fixed at 32 bits, since `unsigned long` has 64 on most 64-bit Unix systems and would shift the
// fields of structures read as raw data.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef unsigned char UCHAR;
// Where wchar_t has 32 bits, as on Linux and macOS, a WCHAR is not a UTF-16 unit.
typedef wchar_t WCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// The _PTR types are as wide as a pointer. An address put through DWORD or LONG loses its upper
// half on a 64-bit system.
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef ptrdiff_t SSIZE_T;

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* PSTR;
typedef const char* PCSTR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef WORD* LPWORD;
typedef int* LPINT;
typedef char TCHAR;
typedef LPSTR LPTSTR;
typedef LPCSTR LPCTSTR;

typedef UINT_PTR WPARAM;
// Wide enough for an address: CreateWindowEx sends its CREATESTRUCT this way.
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef LONG HRESULT;

typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
// Gives each handle a struct type of its own, so that an HDC passed as an HWND does not compile,
// while any of them still converts to HANDLE.
#define VIVLET_DECLARE_HANDLE(name) struct name##__; typedef struct name##__* name
VIVLET_DECLARE_HANDLE(HWND);
VIVLET_DECLARE_HANDLE(HINSTANCE);
VIVLET_DECLARE_HANDLE(HDC);
VIVLET_DECLARE_HANDLE(HBITMAP);
VIVLET_DECLARE_HANDLE(HPALETTE);
VIVLET_DECLARE_HANDLE(HBRUSH);
VIVLET_DECLARE_HANDLE(HPEN);
VIVLET_DECLARE_HANDLE(HFONT);
VIVLET_DECLARE_HANDLE(HRGN);
VIVLET_DECLARE_HANDLE(HICON);
VIVLET_DECLARE_HANDLE(HMENU);
VIVLET_DECLARE_HANDLE(HKEY);
VIVLET_DECLARE_HANDLE(HACCEL);
VIVLET_DECLARE_HANDLE(HGLOBAL__);
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
// Any GDI object; every GDI handle converts to it, as SelectObject and DeleteObject expect.
typedef HANDLE HGDIOBJ;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// Calling-convention markers of the original interfaces; one convention here.
#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV

// Not null, so a plain null test does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// The inner casts drop higher bits and sign extension before joining: MAKEWORD(0x34, 0x12) is
// 0x1234.
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// The result is unsigned. A coordinate of -5 packed into a word reads as 65531 until it is cast to
// SHORT.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// Red is the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211.
#define RGB(r, g, b) (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(static_cast<WORD>(rgb) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

// The point of drag-and-drop calls.
struct POINTL {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};
typedef SIZE* LPSIZE;

// Right and bottom lie just outside the area, so width is right - left; CreateWindowEx builds
// window rectangles that way.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Two 32-bit halves with 4-byte alignment: combine them by shifting the high one, not by casting
// the pointer to a 64-bit type.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;
typedef MSG* PMSG;
