// One animation cycle of a busy true-colour screen: 200 sprites of 64 x 64 pixels with an 8-bit
// mask (opaque, translucent and transparent parts), every one moved each cycle, on a 1024 x 768
// screen. Composing (cycle, preparation, drawing) and presenting (the copy to the window) are
// reported as separate counters.
#include "runtime/ActiveObject.h"
#include "runtime/AniWindow.h"
#include "runtime/AnimTime.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Sequence.h"
#include "runtime/SimplePaths.h"

#include "imaging/BitmapPicture.h"
#include "imaging/PDibPicture.h"
#include "win32/Windows.h"

#include "ScreenTickTiming.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1024, kHeight = 768, kSprites = 200, kSide = 64;

std::unique_ptr<PDibPicture> MakeSprite(std::mt19937& random)
{
    auto p = std::make_unique<PDibPicture>(24, kSide, kSide, 1, 1);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* px = p->GetDataRow(y, x);
            px[0] = static_cast<uint8_t>(random());
            px[1] = static_cast<uint8_t>(random());
            px[2] = static_cast<uint8_t>(random());
            int dx = x - kSide / 2, dy = y - kSide / 2, r2 = dx * dx + dy * dy;
            // An opaque disc, a translucent ring, transparent corners.
            *p->GetMaskRow(y, x) = r2 < 400 ? 0 : r2 < 900 ? static_cast<uint8_t>(64 + random() % 128) : 255;
        }
    p->SetHotspot(kSide / 2, kSide / 2);
    return p;
}

void BM_AnimationCycle200(benchmark::State& state)
{
    std::mt19937 random(1234);
    RECT rect{ 0, 0, kWidth, kHeight };
    AniWindow window(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
    LiveScreen16M screen(nullptr, kWidth, kHeight, nullptr);
    screen.Activate(nullptr, "", nullptr);
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    std::vector<ActiveObject*> objects;
    for (int i = 0; i < kSprites; ++i) {
        pictures.push_back(MakeSprite(random));
        auto* object = new ActiveObject(&screen, static_cast<short>(i));
        object->SetSequence(new FixedSequence(pictures.back().get(), object));
        object->MoveTo(CPoint32{ static_cast<int>(random() % kWidth), static_cast<int>(random() % kHeight) }, 0);
        objects.push_back(object);
    }
    unsigned long time = 1000;
    auto cycle = [&]() -> const LiveScreen* {
        for (ActiveObject* object : objects) {
            CPoint32 p = object->GetNewPosition();
            p.x = (p.x + 3 + static_cast<int>(random() % 5)) % kWidth;
            p.y = (p.y + 1 + static_cast<int>(random() % 3)) % kHeight;
            object->MoveTo(p, 0);
        }
        screen.Update(window.GetHwnd(), time += 40);
        return &screen;
    };
    cycle();
    TimeScreenTicks(state, cycle);

    // The front sprite's opaque centre shows its own pixel.
    cycle();
    ActiveObject* front = objects.back();
    CPoint32 p = front->GetNewPosition();
    const uint8_t* shown = screen.GetPicture()->GetDataRow(p.y, p.x);
    const uint8_t* own = pictures.back()->GetDataRow(kSide / 2, kSide / 2);
    if (!shown || shown[0] != own[0] || shown[1] != own[1] || shown[2] != own[2])
        state.SkipWithError("the front sprite is not drawn where it stands");
}

BENCHMARK(BM_AnimationCycle200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("VIVLET_DISPLAY", "headless", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
