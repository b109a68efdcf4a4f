/*
 * Keeps the clipboard's contents in this process as a list of formats with their memory blocks,
 * and exchanges only CF_TEXT with the display. New text from the display comes in when a thread
 * opens the clipboard, or when a format is asked for while it is closed; text goes out on closing,
 * if something changed meanwhile. Reading, enumerating, emptying and setting work only on the
 * thread that holds the clipboard open. All of this rests on one shared state, whose lastShared
 * tells another program's text from an echo of our own.
 */
#include "win32/Clipboard.h"

#include "backends/DisplayBackend.h"
#include "win32/CodePage.h"
#include "win32/GlobalMemory.h"
#include "win32/LastError.h"
#include "win32/LogSink.h"
#include "win32/Thread.h"
#include "win32/WindowObject.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

using namespace vivlet;

namespace {

// Text taken from other programs beyond this size is refused.
constexpr size_t maxForeignText = 16u << 20;

// The mutex covers one call at a time; what holds the clipboard from opening to closing is
// openThread, with 0 for closed.
struct Clipboard {
    std::recursive_mutex mutex;
    DWORD openThread = 0;
    HWND openedBy = nullptr;
    HWND owner = nullptr;
    std::vector<std::pair<UINT, HGLOBAL>> data; // in the order they were set
    // Set by emptying and setting, so that a session that only read hands nothing to the display.
    bool changed = false;
    std::string lastShared; // the UTF-8 text last handed to the display or taken from it
};

Clipboard& TheClipboard()
{
    // Never destroyed, so calls made during static destruction at exit still find it.
    static auto* clipboard = new Clipboard;
    return *clipboard;
}

void FreeAll(Clipboard& c)
{
    for (auto& [format, block] : c.data)
        GlobalFree(block);
    c.data.clear();
}

// When another program put new text on the display's clipboard, it replaces what is here.
void TakeForeignText(Clipboard& c)
{
    std::string utf8;
    // Without the comparison, text shared from here would come back as foreign, drop the other
    // formats and clear the owner.
    if (!Display().GetClipboardText(utf8) || utf8.empty() || utf8 == c.lastShared)
        return;
    // Remembered even if the text is then refused, so the same text is not examined and logged
    // again at the next opening.
    c.lastShared = utf8;
    if (utf8.size() > maxForeignText) {
        LayerLog(LayerLogLevel::Warning, "clipboard: text of %zu bytes refused", utf8.size());
        return;
    }
    std::string text = Utf8ToAnsi(utf8);
    // Allocated before the old blocks are freed: a failure leaves the contents as they were.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!block)
        return;
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    FreeAll(c);
    c.data.emplace_back(CF_TEXT, block);
    c.owner = nullptr;
}

void ShareText(Clipboard& c)
{
    auto it = std::find_if(c.data.begin(), c.data.end(), [](const auto& d) { return d.first == CF_TEXT; });
    if (it == c.data.end())
        return;
    const char* text = static_cast<const char*>(GlobalLock(it->second));
    if (!text)
        return;
    // Bounded by the block's size, as a block may lack the terminating zero.
    std::string ansi(text, strnlen(text, GlobalSize(it->second)));
    GlobalUnlock(it->second);
    c.lastShared = AnsiToUtf8(ansi);
    Display().SetClipboardText(c.lastShared);
}

bool IsOpenHere(Clipboard& c)
{
    if (c.openThread != GetCurrentThreadId()) {
        SetLastError(1418L); // ERROR_CLIPBOARD_NOT_OPEN
        return false;
    }
    return true;
}

} // namespace

BOOL OpenClipboard(HWND owner)
{
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    // The holding thread may open again, which replaces openedBy. Openings are not counted: one
    // CloseClipboard ends them all.
    if (c.openThread && c.openThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.openThread = GetCurrentThreadId();
    c.openedBy = owner;
    TakeForeignText(c);
    return TRUE;
}

BOOL CloseClipboard()
{
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    if (!IsOpenHere(c))
        return FALSE;
    if (c.changed)
        ShareText(c);
    c.changed = false;
    c.openThread = 0;
    c.openedBy = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    if (!IsOpenHere(c))
        return FALSE;
    FreeAll(c);
    // Ownership changes here, not in SetClipboardData, so a window has to empty the clipboard to
    // become its owner.
    c.owner = c.openedBy;
    c.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    if (!IsOpenHere(c) || !data || !format) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto it = std::find_if(c.data.begin(), c.data.end(), [&](const auto& d) { return d.first == format; });
    if (it != c.data.end()) {
        // Setting the same block again must not free it, or the entry would name freed memory.
        if (it->second != data)
            GlobalFree(it->second);
        it->second = data;
    } else {
        c.data.emplace_back(format, data);
    }
    c.changed = true;
    return data;
}

// Gives the stored block itself, not a copy. It stays the clipboard's, and is freed when it is
// replaced, emptied or displaced by foreign text.
HANDLE GetClipboardData(UINT format)
{
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    if (!IsOpenHere(c))
        return nullptr;
    auto it = std::find_if(c.data.begin(), c.data.end(), [&](const auto& d) { return d.first == format; });
    return it == c.data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    // Foreign text would free blocks that the holding thread may be reading, so it waits until the
    // clipboard is closed.
    if (!c.openThread)
        TakeForeignText(c);
    return std::any_of(c.data.begin(), c.data.end(), [&](const auto& d) { return d.first == format; });
}

// Format 0 starts the walk and each result asks for the next: with 1 and then 8 set, 0 gives 1, 1
// gives 8 and 8 gives 0. A format that is not there also gives 0.
UINT EnumClipboardFormats(UINT format)
{
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    if (!IsOpenHere(c))
        return 0;
    auto it = c.data.begin();
    if (format) {
        it = std::find_if(c.data.begin(), c.data.end(), [&](const auto& d) { return d.first == format; });
        if (it != c.data.end())
            ++it;
    }
    // Lets a caller tell the end of the list from the 0 of a clipboard it has not opened.
    SetLastError(ERROR_SUCCESS);
    return it == c.data.end() ? 0 : it->first;
}

int CountClipboardFormats()
{
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    return static_cast<int>(c.data.size());
}

HWND GetClipboardOwner()
{
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mutex);
    return c.owner;
}

UINT RegisterClipboardFormat(LPCSTR name)
{
    return RegisteredNameNumber(name);
}

UINT RegisterClipboardFormatA(LPCSTR name)
{
    return RegisterClipboardFormat(name);
}
