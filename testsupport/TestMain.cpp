// Test main shared by every test program: each test gets its own temporary VIVLET_HOME and,
// unless the test says otherwise, the headless display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

class FreshHome : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vivlet-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        home_ = tmpl;
        setenv("VIVLET_HOME", home_.c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

private:
    std::string home_;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("VIVLET_DISPLAY", "headless", 0);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHome);
    return RUN_ALL_TESTS();
}
