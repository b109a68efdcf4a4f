// A text of many lines dropped from another program, delivered as one drop to the window under
// it, at 1,000 and 10,000 lines: the cost follows the text's size, one delivery whatever the
// number of lines.
#include "com/DesktopDrop.h"
#include "com/DragDrop.h"

#include "DisplayInput.h"
#include "DropReceiver.h"

#include "win32/Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT Plain(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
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
    DropReceiver receiver;
    RegisterDragDrop(window, &receiver);
    vivlet::test::MoveMouse(window, 30, 40);
    vivlet::test::DispatchPending();
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "line " + std::to_string(i) + " of the dropped text\r\n";
    size_t bytes = 0;
    for (auto _ : state) {
        vivlet::test::DropEvent(window, SDL_DROPBEGIN);
        vivlet::test::DropEvent(window, SDL_DROPTEXT, text.c_str());
        vivlet::test::DropEvent(window, SDL_DROPCOMPLETE);
        vivlet::test::DispatchPending();
        // The receiver keeps each text; only their sizes are kept here.
        for (const std::string& dropped : receiver.texts)
            bytes += dropped.size();
        receiver.texts.clear();
    }
    const auto drops = static_cast<size_t>(receiver.drops);
    if (drops != static_cast<size_t>(state.iterations()) || bytes != drops * text.size()) {
        std::fprintf(stderr, "drop_bench: %zu drops of %zu bytes, not %zu of %zu\n", drops, bytes,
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
