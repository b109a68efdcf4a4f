// What a large filtered picture's calculation makes the page's thread wait for, at 24 megapixels
// (6000 x 4000): the longest draw of the picture while the worker calculates it, and the deletion
// of the picture (a page left) and the worker's stop (an exit) asked while the worker copies the
// source into its chain. The chain's one stage takes its input whole, as the main program's
// filters do, then hands it on row by row, asking between rows whether to stop. Each run reports
// the wait as its time, in milliseconds.
#include "commonobject/ComFilterPicture.h"
#include "commonobject/CommonObjectEventManager.h"
#include "imaging/PDibPicture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
using Clock = std::chrono::steady_clock;

class OneFilter : public IAnimFilterChain {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE ChainSlot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ChainSlot5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFilterCount(int* count) override
    {
        *count = 1;
        return 0;
    }
};

// Takes its input whole from the picture's own stage, then hands it on.
class InputStage : public IAnimFilterSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IAnimFilterSource || iid == IID_IUnknown) {
            *object = static_cast<IAnimFilterSource*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE RenderRegion(int, int, int, int, int width, int height, void* dataRows,
        void* maskRows) override
    {
        PDibPicture input(24, width, height, 1, 1);
        copying = true;
        HRESULT r = own->RenderRegion(0, 0, 0, 0, width, height, input.GetDataRowTable(), input.GetMaskRowTable());
        if (r != 0)
            return r;
        auto** data = static_cast<uint8_t**>(dataRows);
        auto** mask = static_cast<uint8_t**>(maskRows);
        for (int y = 0; y < height; ++y) {
            if (aborted)
                return 1;
            std::memcpy(data[y], input.GetDataRow(y), size_t(width) * 3);
            std::memcpy(mask[y], input.GetMaskRow(y), size_t(width));
        }
        finished = true;
        return 0;
    }
    HRESULT STDMETHODCALLTYPE Abort(bool abort) override
    {
        aborted = abort;
        return own->Abort(abort);
    }
    HRESULT STDMETHODCALLTYPE DetectChanges(bool* changed, int* generation, bool consume) override
    {
        return own->DetectChanges(changed, generation, consume);
    }
    HRESULT STDMETHODCALLTYPE GetSourceInfo(int*, int*, int*, int*, int*, int*) override { return 0; }
    HRESULT STDMETHODCALLTYPE SetTarget(IUnknown*) override { return 0; }
    HRESULT STDMETHODCALLTYPE TransformColor(ColorRGBA*) override { return 0; }
    HRESULT STDMETHODCALLTYPE HandleEvent(COEvent*) override { return 0; }

    IAnimFilterSource* own = nullptr;
    std::atomic<bool> copying = false, aborted = false, finished = false;
};

// A 24-megapixel photograph being calculated by the worker.
struct Calculation {
    Calculation()
    {
        auto* source = new PDibPicture(24, kWidth, kHeight, 1, 1);
        for (int y = 0; y < kHeight; ++y) {
            std::memset(source->GetDataRow(y), y & 0xFF, size_t(kWidth) * 3);
            std::memset(source->GetMaskRow(y), 0, size_t(kWidth));
        }
        picture = std::make_unique<ComFilterPicture>(1, source, "photo", "photo", 0, 0, nullptr);
        stage.own = static_cast<IAnimFilterSource*>(picture.get());
        picture->SetFilterChain(&chain);
        picture->SetSource(static_cast<IAnimFilterSource*>(&stage));
        picture->SetSize(kWidth, kHeight);
        picture->DetectChanges();
    }
    // Until the worker is inside the copy of the source.
    void WaitCopying() const
    {
        while (!stage.copying)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    OneFilter chain;
    InputStage stage;
    std::unique_ptr<ComFilterPicture> picture;
};

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void LongestDraw(benchmark::State& state)
{
    CommonObjectEventManager manager { nullptr };
    PDibPicture canvas(24, 640, 480, 1, 1);
    for (auto _ : state) {
        Calculation c;
        Clock::duration longest {};
        while (!c.stage.finished || c.picture->GetJobState() != 0) {
            const auto start = Clock::now();
            c.picture->Blit(&canvas, 0, 0, nullptr);
            longest = std::max(longest, Clock::now() - start);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.SetIterationTime(std::chrono::duration<double>(longest).count());
        c.picture->Blit(&canvas, 0, 0, nullptr);
        if (canvas.GetDataRow(100)[0] != 100)
            state.SkipWithError("the calculated picture does not show its source");
    }
}

void LeaveDuringCopy(benchmark::State& state)
{
    CommonObjectEventManager manager { nullptr };
    for (auto _ : state) {
        Calculation c;
        c.WaitCopying();
        const auto start = Clock::now();
        c.picture.reset();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (c.stage.finished)
            state.SkipWithError("the calculation was not stopped");
    }
}

// A worker stops once per process: each exit is timed in a child of its own.
void ExitDuringCopy(benchmark::State& state)
{
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0)
            return state.SkipWithError("no pipe");
        const pid_t child = fork();
        if (child == 0) {
            CommonObjectEventManager manager { nullptr };
            Calculation c;
            c.WaitCopying();
            const auto start = Clock::now();
            ComFilterPicture::JobThread::Stop(nullptr, nullptr);
            double waited = Milliseconds(Clock::now() - start);
            if (c.stage.finished)
                waited = -1;
            (void)!write(channel[1], &waited, sizeof waited);
            _exit(0);
        }
        close(channel[1]);
        double waited = -1;
        const bool read = ::read(channel[0], &waited, sizeof waited) == sizeof waited;
        close(channel[0]);
        waitpid(child, nullptr, 0);
        if (!read || waited < 0)
            return state.SkipWithError("the exit did not stop the calculation");
        state.SetIterationTime(waited / 1000);
    }
}

BENCHMARK(LongestDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LeaveDuringCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ExitDuringCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
