// Test main shared by every test program: each test gets its own temporary VIVLET_HOME and,
// unless the test says otherwise, the headless display; the working folder is the same at the
// start of every test. A test during which the engine's memory pool refused a release fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// The engine's count of releases its pools refused because the object that holds the arena
// still lived: an object was released twice. Absent from programs that do not link the engine.
extern "C" int VivletRefusedPoolReleases() __attribute__((weak));

namespace {

int RefusedPoolReleases()
{
    return VivletRefusedPoolReleases ? VivletRefusedPoolReleases() : 0;
}

class PoolGuard : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { refused_ = RefusedPoolReleases(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        int refused = RefusedPoolReleases() - refused_;
        if (refused > 0)
            ADD_FAILURE() << "VivletDLL_Error: MemoryPool::Free - release refused: its arena's holder still lives ("
                          << refused << " times)";
    }

private:
    int refused_ = 0;
};

class FreshHome : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vivlet-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        home_ = tmpl;
        setenv("VIVLET_HOME", home_.c_str(), 1);
        std::error_code ec;
        folder_ = std::filesystem::current_path(ec);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        // A test that changed into its home leaves it before the home goes.
        std::error_code ec;
        if (!folder_.empty())
            std::filesystem::current_path(folder_, ec);
        std::filesystem::remove_all(home_, ec);
    }

private:
    std::string home_;
    std::filesystem::path folder_;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("VIVLET_DISPLAY", "headless", 0);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new FreshHome);
    // Before the printer, so that the test's result shows the pool's failure.
    testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new PoolGuard);
    if (printer)
        listeners.Append(printer);
    return RUN_ALL_TESTS();
}
