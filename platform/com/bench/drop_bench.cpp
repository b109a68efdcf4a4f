// A text of many lines dropped from another program, delivered as one drop to the window under
// it, at 1,000 and 10,000 lines: the cost follows the text's size, one delivery whatever the
// number of lines.
#include "com/DesktopDrop.h"
#include "com/DragDrop.h"

#include "DisplayInput.h"
#include "backends/headless/DisplayHeadless.h"

#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Counts the drops and the bytes of their texts.
class TextReceiver : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD*) override
    {
        FORMATETC format { CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
        STGMEDIUM medium {};
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            ++drops;
            bytes += std::strlen(static_cast<const char*>(GlobalLock(medium.hGlobal)));
            GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        return S_OK;
    }
    size_t drops = 0, bytes = 0;
};

LRESULT Plain(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void Inject(HWND window, SDL_EventType type, const char* text)
{
    SDL_Event e {};
    e.type = type;
    e.drop.windowID = vivlet::DisplaySurfaceOf(window);
    e.drop.file = const_cast<char*>(text);
    vivlet::HeadlessDisplay()->Inject(e);
}

void BM_DropTextOfLines(benchmark::State& state)
{
    setenv("VIVLET_DISPLAY", "headless", 1);
    WNDCLASS wc {};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "DropBench";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "DropBench", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
        nullptr);
    TextReceiver receiver;
    RegisterDragDrop(window, &receiver);
    vivlet::test::MoveMouse(window, 30, 40);
    vivlet::test::DispatchPending();
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "line " + std::to_string(i) + " of the dropped text\r\n";
    for (auto _ : state) {
        Inject(window, SDL_DROPBEGIN, nullptr);
        Inject(window, SDL_DROPTEXT, text.c_str());
        Inject(window, SDL_DROPCOMPLETE, nullptr);
        vivlet::test::DispatchPending();
    }
    if (receiver.drops != static_cast<size_t>(state.iterations()) || receiver.bytes != receiver.drops * text.size()) {
        std::fprintf(stderr, "drop_bench: %zu drops of %zu bytes, not %zu of %zu\n", receiver.drops, receiver.bytes,
            static_cast<size_t>(state.iterations()), text.size());
        std::abort();
    }
    RevokeDragDrop(window);
    DestroyWindow(window);
    UnregisterClass("DropBench", nullptr);
}
BENCHMARK(BM_DropTextOfLines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
