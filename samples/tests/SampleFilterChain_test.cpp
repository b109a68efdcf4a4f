// The main program's filter chain on the worker: a calculation told to give way stops after the
// step it is in, is never reported as calculated, and is calculated again later.
#include "SampleFilterChain.h"

#include "FakeCommonObjects.h"

#include "commonobject/ComFilterPicture.h"
#include "imaging/PDibPicture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char kDispatcher[] = "ChainedPhoto";
constexpr unsigned short kCalculated = 0x5311;

template <typename F>
bool Eventually(F done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// A filtered picture of a grey photo with the main program's chain between its own stage and
// itself, wired as the last page of the sample wires its photograph; counts its calculations.
class ChainedPhoto {
public:
    ChainedPhoto(int width, int height)
    {
        SampleFilterChain::Register();
        listener.Request(kDispatcher);
        listener.handler = [this](COEvent* e) {
            if (e->code == kCalculated)
                ++calculated;
            return true;
        };
        auto* photo = new PDibPicture(24, width, height, 1, 1);
        photo->Clear(90, 120, 150, 0);
        EXPECT_EQ(CoCreateInstance(CLSID_SampleFilterChain, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                      reinterpret_cast<void**>(&m_chain)),
            S_OK);
        picture = new ComFilterPicture(1, photo, "photo", kDispatcher, 0, kCalculated, nullptr);
        SampleFilterChain::Connect(m_chain, picture);
    }
    ~ChainedPhoto()
    {
        delete picture;
        m_chain->Release();
    }
    // Waits until the worker is inside the picture's calculation.
    bool Calculating()
    {
        return Eventually([&] {
            int state = picture->GetJobState();
            return state == 2 || state == 5;
        });
    }

    CommonObjectEventManager manager { nullptr };
    RecordingObject listener;
    std::atomic<int> calculated = 0;
    ComFilterPicture* picture = nullptr;

private:
    IUnknown* m_chain = nullptr;
};

// A large photo, its calculation told to give way a moment after it began (as deleting the picture
// or locking the worker does): the chain stops, the picture is not reported calculated, and it is
// calculated once the worker is free again.
TEST(SampleFilterChain, ACalculationToldToGiveWayStopsAndComesBackLater)
{
    ChainedPhoto photo(6000, 4000);
    photo.picture->DetectChanges();
    ASSERT_TRUE(photo.Calculating());
    std::this_thread::sleep_for(100ms);
    ComFilterPicture::LockThread();
    EXPECT_EQ(photo.calculated, 0) << "an aborted calculation ran to its end";
    ComFilterPicture::UnlockThread();
    EXPECT_TRUE(Eventually([&] { return photo.calculated == 1; }));
}

} // namespace
