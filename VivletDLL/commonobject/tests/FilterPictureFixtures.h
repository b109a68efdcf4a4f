// Fakes for the tests of filtered pictures: painted source pictures, a chain that only counts its
// filters, a stage that records what reaches it and renders as told, and a host that answers the
// picture's events.
#pragma once

#include "FakeCommonObjects.h"
#include "Watchdog.h"
#include "commonobject/ComFilterPicture.h"
#include "commonobject/ComFilterPictureEvents.h"
#include "pages/Page.h"
#include "win32/Messages.h"
#include "win32/Wait.h"
#include "win32/Window.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

constexpr unsigned kReloadEvent = 0x5101;
constexpr unsigned kCalculatedEvent = 0x5102;
constexpr unsigned kSizeChangedEvent = 0x5103;
constexpr const char* kHost = "FilterHost";

struct Pixel {
    uint8_t b, g, r, mask;
    bool operator==(const Pixel&) const = default;
};

inline Pixel PixelAt(BitmapPicture& p, int x, int y)
{
    uint8_t* data = p.GetDataRow(y, x);
    uint8_t* mask = p.GetMaskRow(y, x);
    return { data ? data[0] : uint8_t(0), data ? data[1] : uint8_t(0), data ? data[2] : uint8_t(0),
        mask ? mask[0] : uint8_t(0) };
}

// Opaque, every pixel told apart by its place and the seed.
inline std::unique_ptr<PDibPicture> Painted(int width, int height, int seed = 0)
{
    auto p = std::make_unique<PDibPicture>(24, width, height, 1, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* d = p->GetDataRow(y, x);
            d[0] = uint8_t(x + seed), d[1] = uint8_t(y + 2 * seed), d[2] = uint8_t(x * 3 + y + 1);
            *p->GetMaskRow(y, x) = 0;
        }
    return p;
}

// Draws a picture whole into a fresh transparent canvas and answers the canvas.
inline std::unique_ptr<PDibPicture> Drawn(Picture& p, int width, int height, int x = 0, int y = 0)
{
    auto canvas = std::make_unique<PDibPicture>(24, width, height, 1, 1);
    canvas->BitmapPicture::Clear(0, 0, 0, 255);
    p.Blit(canvas.get(), x, y, nullptr);
    return canvas;
}

inline bool SamePixels(BitmapPicture& a, int ax, int ay, BitmapPicture& b, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!(PixelAt(a, ax + x, ay + y) == PixelAt(b, x, y)))
                return false;
    return true;
}

class FakeChain : public IAnimFilterChain {
public:
    explicit FakeChain(int count) : count(count) {}
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT ChainSlot4() override { return E_NOTIMPL; }
    HRESULT ChainSlot5() override { return E_NOTIMPL; }
    HRESULT GetFilterCount(int* n) override
    {
        *n = count;
        return 0;
    }
    std::atomic<int> count;
};

// Waits for a condition another thread makes true; false when it never came.
template <typename F>
bool Eventually(F done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until the worker has done everything for its last job, its busy stop included, answering
// what its handlers send to this thread meanwhile.
inline bool WorkerIdle()
{
    ComFilterPicture::LockThread();
    ComFilterPicture::UnlockThread();
    return Eventually([] {
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        int active = Page::IncrementActiveThreads();
        Page::DecrementActiveThreads();
        return active == 1;
    });
}

// A window on a thread of its own, as the host's UI thread has: a message sent to it runs `onMessage`
// there, while the sender waits for the answer.
class UiWindow {
public:
    explicit UiWindow(std::function<void()> onMessage) : m_onMessage(std::move(onMessage))
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_APP) {
                reinterpret_cast<UiWindow*>(l)->m_onMessage();
                return 1;
            }
            return DefWindowProc(h, m, w, l);
        };
        wc.lpszClassName = "FilterUi";
        RegisterClass(&wc);
        m_thread = std::thread([this] {
            HWND hwnd = CreateWindowEx(0, "FilterUi", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            m_hwnd = hwnd;
            MSG m;
            while (!m_done) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
                while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessage(&m);
            }
            DestroyWindow(hwnd);
        });
        while (!m_hwnd)
            std::this_thread::yield();
    }
    ~UiWindow()
    {
        m_done = true;
        PostMessage(m_hwnd, WM_NULL, 0, 0);
        m_thread.join();
    }
    void Forward() { SendMessage(m_hwnd, WM_APP, 0, reinterpret_cast<LPARAM>(this)); }

private:
    std::function<void()> m_onMessage;
    std::atomic<HWND> m_hwnd = nullptr;
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

// A stage with a picture face: records the calls that matter to the tests; its render runs
// `render` when set, else fills the rows with one colour. Everything it keeps is atomic or
// locked, since the worker renders while tests look.
class FakeStage : public IAnimFilterSource, public IAnimFilterPicture {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IAnimFilterSource) {
            *object = static_cast<IAnimFilterSource*>(this);
        } else if (iid == IID_IAnimFilterPicture || iid == IID_IUnknown) {
            *object = static_cast<IAnimFilterPicture*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT RenderRegion(int, int, int, int, int width, int height, void* dataRows, void* maskRows) override
    {
        ++renders;
        if (render)
            return render(width, height, static_cast<uint8_t**>(dataRows), static_cast<uint8_t**>(maskRows));
        Fill(width, height, static_cast<uint8_t**>(dataRows), static_cast<uint8_t**>(maskRows), colour);
        return 0;
    }
    static void Fill(int width, int height, uint8_t** data, uint8_t** mask, uint8_t value)
    {
        for (int y = 0; y < height; ++y) {
            if (data)
                std::memset(data[y], value, static_cast<size_t>(width) * 3);
            if (mask)
                std::memset(mask[y], 0, static_cast<size_t>(width));
        }
    }
    HRESULT Abort(bool abort) override
    {
        (abort ? aborts : ends)++;
        if (abort)
            aborted = true;
        return 0;
    }
    HRESULT DetectChanges(bool* changed, int*, bool) override
    {
        *changed = *changed || dirty.exchange(false);
        return 0;
    }
    HRESULT GetSourceInfo(int*, int*, int*, int*, int*, int*) override { return 0; }
    HRESULT SetTarget(IUnknown*) override { return 0; }
    HRESULT TransformColor(ColorRGBA* c) override
    {
        *c ^= 0x00FFFFFF;
        return 0;
    }
    HRESULT HandleEvent(COEvent* e) override
    {
        events.push_back(e->code);
        return 0;
    }

    HRESULT SetSize(int, int) override { return 0; }
    HRESULT SetHotspot(int, int) override { return 0; }
    HRESULT SetOrigSize(int, int) override { return 0; }
    HRESULT SetChainParamA(int a, int b) override
    {
        paramA = { a, b };
        return 0;
    }
    HRESULT GetForceSize(int*, int*) override { return 0; }
    HRESULT SetChainFactor(double f) override
    {
        factor = f;
        return 0;
    }
    HRESULT SetChainParamB(int32_t a, int32_t b) override
    {
        paramB = { a, b };
        return 0;
    }
    HRESULT GetChainParamC(int* a, int* b) override
    {
        *a = 31, *b = 32;
        return 0;
    }
    HRESULT LockChain() override { return 0; }
    HRESULT UnlockChain() override { return 0; }
    HRESULT SetSource(IUnknown*) override { return 0; }
    HRESULT NotifyGallery(int, int) override { return 0; }
    HRESULT GetDPI(double*) override { return 0; }
    HRESULT SendEvent(const char*, unsigned, void*) override { return 0; }
    HRESULT RequestDispatcher(const char*) override { return 0; }
    HRESULT UnrequestDispatcher(const char*) override { return 0; }

    std::function<HRESULT(int, int, uint8_t**, uint8_t**)> render;
    std::atomic<uint8_t> colour = 0x40;
    std::atomic<int> renders = 0, aborts = 0, ends = 0;
    std::atomic<bool> aborted = false, dirty = false;
    std::vector<unsigned> events;
    std::pair<int, int> paramA {}, paramB {};
    double factor = 0;
};

// One gate a render waits at until the test opens it or the render is aborted.
class Latch {
public:
    void Open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits until opened or `abort` holds; true when opened.
    bool Wait(const std::atomic<bool>& abort)
    {
        std::unique_lock lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        while (!m_open && !abort)
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        return m_open;
    }
    void WaitEntered()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_entered; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_entered = false;
};

// The host: answers reload requests with what `deliver` makes and keeps what the events carried.
class FakeHost : public RecordingObject {
public:
    FakeHost()
    {
        Request(kHost);
        handler = [this](COEvent* e) {
            std::lock_guard lock(m_lock);
            if (e->code == kReloadEvent) {
                auto* request = static_cast<ComFilterReloadRequest*>(e->Pointer());
                reloads.push_back(*request);
                reloadNames.push_back(request->name);
                *request->answer = deliver ? deliver() : nullptr;
            } else if (e->code == kCalculatedEvent) {
                auto* record = static_cast<ComFilterCalculated*>(e->Pointer());
                calculated.push_back(*record->picture);
                m_changed.notify_all();
            } else if (e->code == kSizeChangedEvent) {
                sizes.push_back(*static_cast<ComFilterSizeChanged*>(e->Pointer()));
            }
            return true;
        };
    }
    // Events come from the worker and the test's thread at once: what is recorded is locked.
    bool HandleEvent(COEvent* e) override
    {
        {
            std::lock_guard lock(m_seenLock);
            seen.push_back({ e->code, e->sender, e->receiver, e->data, e->length });
        }
        return handler(e);
    }
    size_t Reloads()
    {
        std::lock_guard lock(m_lock);
        return reloads.size();
    }
    // Waits until `count` calculations were reported; false after a long while.
    bool WaitCalculated(size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return calculated.size() >= count; });
    }
    std::vector<ComFilterPicture*> Calculated()
    {
        std::lock_guard lock(m_lock);
        return calculated;
    }

    std::function<Picture*()> deliver;
    std::vector<ComFilterReloadRequest> reloads;
    std::vector<std::string> reloadNames;
    std::vector<ComFilterPicture*> calculated;
    std::vector<ComFilterSizeChanged> sizes;

private:
    std::mutex m_lock;
    std::mutex m_seenLock;
    std::condition_variable m_changed;
};

inline std::unique_ptr<ComFilterPicture> FilteredPicture(Picture* source, const char* name = "pic",
    void* userParm = nullptr)
{
    return std::make_unique<ComFilterPicture>(7, source, name, kHost, kReloadEvent, kCalculatedEvent, userParm);
}

// A picture whose stage is a FakeStage; `blocking` renders wait at the latch until opened or aborted.
struct StagedPicture {
    explicit StagedPicture(const char* name) : picture(FilteredPicture(Painted(4, 4).release(), name))
    {
        picture->SetSource(static_cast<IAnimFilterSource*>(&stage));
        picture->SetSize(4, 4);
    }
    void Block(Latch& latch)
    {
        stage.render = [&latch, this](int width, int height, uint8_t** data, uint8_t** mask) -> HRESULT {
            if (!latch.Wait(stage.aborted)) {
                stage.aborted = false;
                return 1;
            }
            FakeStage::Fill(width, height, data, mask, stage.colour);
            return 0;
        };
    }
    void Unblock() { stage.render = nullptr; }
    // Queues it as a change would.
    void Change()
    {
        stage.dirty = true;
        picture->DetectChanges();
    }

    FakeStage stage;
    std::unique_ptr<ComFilterPicture> picture;
};
