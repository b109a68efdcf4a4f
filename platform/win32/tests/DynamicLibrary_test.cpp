/*
 * Loads a real test plugin through the Win32 library calls and checks which names are accepted.
 * The fixture puts one copy in the plugin folder and one beside it, so a refused name can't be put
 * down to a broken library. The last test leaves the variable unset and checks the default folder
 * instead.
 */
#include "win32/Windows.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DynamicLibrary : public testing::Test {
protected:
    // copy_file throws when its target exists, so each test needs a home without these files.
    void SetUp() override
    {
        home_ = std::getenv("VIVLET_HOME");
        plugins_ = home_ + "/plugins";
        fs::create_directory(plugins_);
        fs::copy_file(TEST_PLUGIN, plugins_ + "/libPageKit.so");
        fs::copy_file(TEST_PLUGIN, home_ + "/Outside.dll");
        setenv("VIVLET_PLUGIN_DIR", plugins_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VIVLET_PLUGIN_DIR");
    }
    std::string home_;
    std::string plugins_;
};

} // namespace

TEST_F(DynamicLibrary, LoadsBareNamesFromThePluginFolder)
{
    HMODULE module = LoadLibrary("PAGEKIT.DLL");
    ASSERT_NE(module, nullptr);
    // The decorated name, with its leading underscore and "@0", must find the plain export that
    // the lookup below asks for directly.
    auto first = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "_GetFirstPageClass@0")));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first(), 4711);
    EXPECT_NE(GetProcAddress(module, "GetFirstPageClass"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "_Missing@4"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    char file[MAX_PATH];
    ASSERT_GT(GetModuleFileName(module, file, MAX_PATH), 0u);
    EXPECT_EQ(std::string(file), plugins_ + "/libPageKit.so");
    // A buffer of 8 holds 7 characters and the terminator; the call returns the buffer's size, not
    // the length of the path.
    EXPECT_EQ(GetModuleFileName(module, file, 8), 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(file), plugins_.substr(0, 7));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(FreeLibrary(module));
}

TEST_F(DynamicLibrary, RefusesEverythingOutsideThePluginFolder)
{
    // The link's name lies in the plugin folder but its target does not, so a check of the name
    // alone would let it load.
    fs::create_symlink(home_ + "/Outside.dll", plugins_ + "/Linked.dll");
    const std::string outside = home_ + "/Outside.dll";
    const char* names[] = { outside.c_str(), "..\\Outside.dll", "../Outside.dll", "..", "Outside.dll",
        "C:\\Outside.dll", "Linked.dll", "ADVAPI32.DLL", "" };
    for (const char* name : names) {
        EXPECT_EQ(LoadLibrary(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
    }
}

// The folder depends on the module that holds the given address, here the platform library itself
// in "bin". With a plugin at /b/lib/x.so, two parents up is /b, so /b/bin/plugins is expected.
TEST(PluginFolder, DefaultsToPluginsBesideTheCaller)
{
    char file[MAX_PATH];
    ASSERT_GT(GetModuleFileName(ModuleFromAddress(reinterpret_cast<const void*>(&PluginFolder)), file, MAX_PATH), 0u);
    EXPECT_EQ(fs::path(file).filename(), "libVivletPlatform.so");
    unsetenv("VIVLET_PLUGIN_DIR");
    EXPECT_EQ(PluginFolder(reinterpret_cast<const void*>(&PluginFolder)),
        fs::path(TEST_PLUGIN).parent_path().parent_path().string() + "/bin/plugins");
}
