// Test main shared by every test program: each test gets its own temporary VIVLET_HOME and,
// unless the test says otherwise, the headless display; the working folder is the same at the
// start of every test.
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
    testing::UnitTest::GetInstance()->listeners().Append(new FreshHome);
    return RUN_ALL_TESTS();
}
