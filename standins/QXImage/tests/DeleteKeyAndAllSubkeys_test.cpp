/*
 * Checks on real registry keys which parts of a tree DeleteKeyAndAllSubkeys removes. Each case
 * builds its own tree under HKEY_CURRENT_USER\Software, runs the deletion once, then probes the
 * paths expected to remain and those expected to be gone.
 */
#include "QXImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Make(const std::string& path)
{
    HKEY key;
    // Missing parent keys are created on the way, so making a\x\y also makes a and a\x.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

bool Exists(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

TEST(DeleteKeyAndAllSubkeys, DeletesAllButTheSparedKeysAndTheirParents)
{
    // A key named dd or fdd is expected to survive at either depth tried, with its parents and its
    // inner key; DD and Fdd are expected to go, so case matters.
    struct Case {
        std::vector<std::string> made;  // below T
        std::vector<std::string> kept;  // below T; "" is T itself
        std::vector<std::string> gone;
    } cases[] = {
        {{"a\\x\\y", "b", "dd"}, {"", "dd"}, {"a", "b"}},
        {{}, {}, {""}},
        {{"DD\\z", "Fdd"}, {}, {""}},
        {{"x\\fdd\\inner", "x\\other", "y"}, {"", "x", "x\\fdd", "x\\fdd\\inner"}, {"x\\other", "y"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string top = "Software\\T" + std::to_string(n++);
        auto full = [&](const std::string& p) { return p.empty() ? top : top + "\\" + p; };
        Make(top);
        for (const auto& m : c.made)
            Make(full(m));
        EXPECT_EQ(DeleteKeyAndAllSubkeys(HKEY_CURRENT_USER, top.c_str()), 0);
        for (const auto& k : c.kept)
            EXPECT_TRUE(Exists(full(k))) << top << " " << k;
        for (const auto& g : c.gone)
            EXPECT_FALSE(Exists(full(g))) << top << " " << g;
        EXPECT_TRUE(Exists("Software")) << "the parent is never touched";
    }
    // A key that does not exist also gives 0.
    EXPECT_EQ(DeleteKeyAndAllSubkeys(HKEY_CURRENT_USER, "Software\\Absent"), 0);
}
