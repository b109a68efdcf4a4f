// The settings files as a program's run leaves them: damaged files kept as they are, a truncated
// file not filled up with defaults, each file written once at exit.
#include "SettingsHome.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The file's lines without their line ends.
std::set<std::string> Lines(const std::string& text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.insert(line);
    }
    return lines;
}

} // namespace

// A NUL byte in either settings file: the run reads what comes before it, says once that the file
// is damaged, and leaves both files as they were, through its changes and its exit.
TEST(SettingsFiles, AFileWithANulByteIsKeptAsItIsAndSaidOnce)
{
    const std::string testHome = std::getenv("VIVLET_HOME");
    for (bool product : {true, false}) {
        // A home of its own for each file.
        const std::string caseHome = testHome + (product ? "/product-damaged" : "/data-damaged");
        std::filesystem::create_directories(caseHome);
        setenv("VIVLET_HOME", caseHome.c_str(), 1);
        SettingsHome home;
        const std::string dir = home.home + "/";
        home.SetData("Locations", "DB", "D:\\Mine\\Gals.mdb");
        home.SetData("Preferences", "FTPMaxErr", "4");
        // As the first start leaves it, so that a sound product file has no cause to change.
        home.SetProduct("Datapaths", "ActivePath", "0");
        const std::string damaged = product ? home.product + "/Plaxen.ini" : home.datapath;
        std::string text = ReadFile(damaged);
        text.insert(text.find('\n') + 1, std::string("Broken\0line\r\n", 13));
        WriteFile(damaged, text);
        const std::string productBefore = ReadFile(home.product + "/Plaxen.ini");
        const std::string dataBefore = ReadFile(home.datapath);

        EXPECT_EQ(RunHelperInto(dir + "errors", {"jpeg", "55", "ftp", "9"}), 0);
        EXPECT_EQ(ReadFile(home.product + "/Plaxen.ini"), productBefore) << (product ? "product" : "datapath");
        EXPECT_EQ(ReadFile(home.datapath), dataBefore) << (product ? "product" : "datapath");
        std::string errors = ReadFile(dir + "errors");
        // The box without a host hook: its caption and text on standard error.
        EXPECT_EQ(Count(errors, "message box \"Settings\": The settings file " + damaged + " is damaged"), 1u)
            << errors;
    }
    setenv("VIVLET_HOME", testHome.c_str(), 1);
}

// A datapath file cut short reads whole: the run writes what it changed and nothing else, so the
// keys the cut took away are not filled in with defaults and the database path stays as it was.
TEST(SettingsFiles, ATruncatedFileGetsOnlyTheRunsChangesBack)
{
    SettingsHome home;
    home.SetData("Locations", "DB", "D:\\Mine\\Gals.mdb");
    for (const char* key : {"Cache", "Images", "Galleries", "Log", "Lex", "Web"})
        home.SetData("Locations", key, std::string("D:\\Mine\\") + key + "\\");
    for (const char* key : {"ShowRuler", "RAW", "Descriptors", "IBTooltipVar", "HiddenBars", "LastFolder"})
        home.SetData("Preferences", key, "1");
    std::string whole = ReadFile(home.datapath);
    std::string cut = whole.substr(0, whole.size() * 2 / 3);
    ASSERT_NE(cut.find("DB=D:\\Mine\\Gals.mdb\r\n"), std::string::npos);
    WriteFile(home.datapath, cut);

    EXPECT_EQ(RunHelper({"ftp", "9"}), 0);
    std::set<std::string> after = Lines(ReadFile(home.datapath));
    std::set<std::string> expected = Lines(cut);
    expected.insert("FTPMaxErr=9");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(home.Data("Locations", "DB"), "D:\\Mine\\Gals.mdb");
}

// The exit write-back writes each settings file once, however many values the run changed.
TEST(SettingsFiles, TheExitWritesEachFileOnce)
{
    SettingsHome home;
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, home.data.c_str(), IN_MOVED_TO | IN_CREATE), 0);
    EXPECT_EQ(RunHelper({"ftp", "9", "write", "0", "3", "write", "1", "3", "touch", home.data + "ending"}), 0);

    int afterEnding = -1;
    char buffer[64 * 1024];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            std::string name = event->len ? event->name : "";
            if ((event->mask & IN_CREATE) && name == "ending")
                afterEnding = 0;
            else if ((event->mask & IN_MOVED_TO) && name == "Main.ini" && afterEnding >= 0)
                ++afterEnding;
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_EQ(afterEnding, 1) << "rewrites of the datapath file at exit";
    EXPECT_EQ(home.Data("Preferences", "FTPMaxErr"), "9");
    EXPECT_EQ(home.Data("Preferences", "LastProject"), "3");
    EXPECT_EQ(home.Data("Preferences", "LastFolder"), "3");
}
