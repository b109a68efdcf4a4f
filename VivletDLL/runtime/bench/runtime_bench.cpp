// One animation cycle of a busy true-colour screen: 200 sprites of 64 x 64 pixels with an 8-bit
// mask (opaque, translucent and transparent parts), every one moved each cycle, on a 1024 x 768
// screen. Composing (cycle, preparation, drawing) and presenting (the copy to the window) are
// reported as separate counters. Beside it, two peers on the same scene with the same sprites and
// the same moves: what a user would write with SDL's software surfaces (the sprites as blended
// ARGB surfaces, each frame a copy of the background and one blit per sprite), and the memory
// floor of the cycle (plain copies of the bytes it must touch, without blending). Each reports its
// compose time as "compose_ms".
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

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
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

// The scene every benchmark draws: the sprites' pictures, their first places, and the moves of
// every cycle, all from one seed.
struct Scene {
    std::mt19937 random{1234};
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    std::vector<CPoint32> places;
    Scene()
    {
        for (int i = 0; i < kSprites; ++i) {
            pictures.push_back(MakeSprite(random));
            places.push_back(CPoint32{static_cast<int>(random() % kWidth), static_cast<int>(random() % kHeight)});
        }
    }
    // The next place of a sprite at p.
    CPoint32 Move(CPoint32 p)
    {
        p.x = (p.x + 3 + static_cast<int>(random() % 5)) % kWidth;
        p.y = (p.y + 1 + static_cast<int>(random() % 3)) % kHeight;
        return p;
    }
};

void BM_AnimationCycle200(benchmark::State& state)
{
    Scene scene;
    RECT rect{ 0, 0, kWidth, kHeight };
    AniWindow window(nullptr, WS_POPUP | WS_VISIBLE, &rect, nullptr, 0, true);
    LiveScreen16M screen(nullptr, kWidth, kHeight, nullptr);
    screen.Activate(nullptr, "", nullptr);
    std::vector<ActiveObject*> objects;
    for (int i = 0; i < kSprites; ++i) {
        auto* object = new ActiveObject(&screen, static_cast<short>(i));
        object->SetSequence(new FixedSequence(scene.pictures[i].get(), object));
        object->MoveTo(scene.places[i], 0);
        objects.push_back(object);
    }
    unsigned long time = 1000;
    auto cycle = [&]() -> const LiveScreen* {
        for (ActiveObject* object : objects)
            object->MoveTo(scene.Move(object->GetNewPosition()), 0);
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
    const uint8_t* own = scene.pictures.back()->GetDataRow(kSide / 2, kSide / 2);
    if (!shown || shown[0] != own[0] || shown[1] != own[1] || shown[2] != own[2])
        state.SkipWithError("the front sprite is not drawn where it stands");
}

BENCHMARK(BM_AnimationCycle200)->Unit(benchmark::kMillisecond);

// Times one compose per iteration and reports it as "compose_ms".
template <class Compose>
void TimeComposes(benchmark::State& state, Compose compose)
{
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        compose();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["compose_ms"] = benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
}

// The background: a fixed pattern, as the engine's screen starts from its own picture.
uint8_t BackgroundByte(int x, int y, int channel)
{
    return static_cast<uint8_t>(x * 7 + y * 3 + channel * 85);
}

// A sprite's place is its hotspot; its square starts half a side up and to the left. Screen
// rows count from the top here.
SDL_Rect SpriteRect(CPoint32 p)
{
    return SDL_Rect{p.x - kSide / 2, kHeight - 1 - p.y - kSide / 2, kSide, kSide};
}

void BM_AnimationCycle200_Sdl(benchmark::State& state)
{
    Scene scene;
    SDL_Surface* background = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = static_cast<uint8_t*>(background->pixels) + y * background->pitch;
        for (int x = 0; x < kWidth; ++x) {
            row[4 * x] = BackgroundByte(x, y, 0);
            row[4 * x + 1] = BackgroundByte(x, y, 1);
            row[4 * x + 2] = BackgroundByte(x, y, 2);
            row[4 * x + 3] = 255;
        }
    }
    SDL_SetSurfaceBlendMode(background, SDL_BLENDMODE_NONE);
    std::vector<SDL_Surface*> sprites;
    for (const auto& picture : scene.pictures) {
        SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < kSide; ++y) {
            // Rows from the top; the picture's rows count from the bottom, its mask is a transparency.
            auto* row = static_cast<uint8_t*>(sprite->pixels) + y * sprite->pitch;
            for (int x = 0; x < kSide; ++x) {
                const uint8_t* px = picture->GetDataRow(kSide - 1 - y, x);
                row[4 * x] = px[0];
                row[4 * x + 1] = px[1];
                row[4 * x + 2] = px[2];
                row[4 * x + 3] = static_cast<uint8_t>(255 - *picture->GetMaskRow(kSide - 1 - y, x));
            }
        }
        SDL_SetSurfaceBlendMode(sprite, SDL_BLENDMODE_BLEND);
        sprites.push_back(sprite);
    }
    std::vector<CPoint32> places = scene.places;
    TimeComposes(state, [&] {
        for (CPoint32& p : places)
            p = scene.Move(p);
        SDL_BlitSurface(background, nullptr, frame, nullptr);
        for (int i = 0; i < kSprites; ++i) {
            SDL_Rect to = SpriteRect(places[i]);
            SDL_BlitSurface(sprites[i], nullptr, frame, &to);
        }
        benchmark::DoNotOptimize(frame->pixels);
        benchmark::ClobberMemory();
    });
    for (SDL_Surface* sprite : sprites)
        SDL_FreeSurface(sprite);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(background);
}

BENCHMARK(BM_AnimationCycle200_Sdl)->Unit(benchmark::kMillisecond);

// Copies the rows of the square at `at` (clipped to the screen) from one 24-bit screen to
// another, or from a sprite's rows when one is given.
void CopySquare(uint8_t* to, const uint8_t* from, const uint8_t* sprite, SDL_Rect at)
{
    const int left = std::max(at.x, 0), right = std::min(at.x + at.w, kWidth);
    const int top = std::max(at.y, 0), bottom = std::min(at.y + at.h, kHeight);
    if (left >= right || top >= bottom)
        return;
    const size_t bytes = 3 * static_cast<size_t>(right - left);
    for (int y = top; y < bottom; ++y) {
        const size_t offset = (static_cast<size_t>(y) * kWidth + left) * 3;
        const uint8_t* source = sprite ? sprite + (static_cast<size_t>(y - at.y) * kSide + (left - at.x)) * 3 : from + offset;
        std::memcpy(to + offset, source, bytes);
    }
}

void BM_AnimationCycle200_Floor(benchmark::State& state)
{
    Scene scene;
    const size_t screenBytes = 3 * static_cast<size_t>(kWidth) * kHeight;
    std::vector<uint8_t> background(screenBytes), frame(screenBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                background[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = BackgroundByte(x, y, c);
    frame = background;
    std::vector<std::vector<uint8_t>> sprites;
    for (const auto& picture : scene.pictures) {
        std::vector<uint8_t> rows(3 * kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            std::memcpy(&rows[3 * static_cast<size_t>(y) * kSide], picture->GetDataRow(kSide - 1 - y, 0), 3 * kSide);
        sprites.push_back(std::move(rows));
    }
    std::vector<CPoint32> places = scene.places;
    TimeComposes(state, [&] {
        for (int i = 0; i < kSprites; ++i) {
            CPoint32 old = places[i];
            places[i] = scene.Move(old);
            CopySquare(frame.data(), background.data(), nullptr, SpriteRect(old));
            CopySquare(frame.data(), background.data(), nullptr, SpriteRect(places[i]));
            CopySquare(frame.data(), nullptr, sprites[i].data(), SpriteRect(places[i]));
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    });
}

BENCHMARK(BM_AnimationCycle200_Floor)->Unit(benchmark::kMillisecond);

} // namespace
