// The programs on a home whose disk is full: each ends by itself and says what failed.
#include "Namespaces.h"
#include "FullHome.h"
#include "SettingsHome.h"

#include <gtest/gtest.h>

TEST(FullHome, EveryProgramEndsAndSaysWhatFailed)
{
    SettingsHome home;
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } rows[] = {
        {"the settings helper", {SETTINGS_HELPER, "jpeg", "66", "attached"}, 3, "settings module 1"},
        {"Lumistart", {LUMISTART}, 0, "settings module 1"},
        {"Lumistart with a file", {LUMISTART, "file=/tmp/a.jpg"}, 0, "could not be offered to a running instance"},
        {"the main program", {MAIN_PROGRAM, "missing.car"}, 255, "settings module 1"},
    };
    for (const Row& row : rows) {
        FullHomeRun run = RunOnFullHome(row.args);
        REQUIRE_NAMESPACE(run.exitCode != -1, "mount namespace");
        EXPECT_EQ(run.exitCode, row.exitCode) << row.what << " (137: still running after a minute)\n" << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << row.what << "\n" << run.output;
    }
    EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "<none>") << "the home outside is not touched";
}

// On a read-only home the log cannot be opened: the main program says so once, though the engine
// and the launcher library each keep a log of their own, and goes on as the settings' failure lets
// it (here to an archive that is missing).
TEST(ReadOnlyHome, TheMainProgramSaysOnceThatItCannotLog)
{
    SettingsHome home;
    FullHomeRun run = RunOnFullHome({ MAIN_PROGRAM, "missing.car" }, "", HomeState::ReadOnly);
    REQUIRE_NAMESPACE(run.exitCode != -1, "mount namespace");
    EXPECT_EQ(run.exitCode, 255) << run.output;
    const std::string told = "Error creating or opening the log file";
    size_t boxes = 0;
    for (size_t at = run.output.find(told); at != std::string::npos; at = run.output.find(told, at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 1u) << run.output;
}
