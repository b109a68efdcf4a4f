/*
 * Checks which text a localised string gives for the current language, how numbers are grouped,
 * and what is reported when a text is missing. The language is one setting shared by the whole
 * process, so tests that depend on it set it first. SetLanguage also hands a sound letter to the
 * installed engine services, which a recorder stands in for. The monitor test runs this program
 * again as a child for each case and reads the child's error output.
 */
#include "core/EngineServices.h"
#include "core/LocString.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The sound language the engine above is given, and the language stored by then.
struct SoundLanguageRecorder : EngineServices {
    void SetSoundLanguage(char letter) override
    {
        letters.push_back(letter);
        // Once false it stays false, so a single call made before the language was stored fails
        // the test.
        storedFirst = storedFirst && LocString::GetLanguage() == language;
    }
    std::string letters;
    int language = 0;
    bool storedFirst = true;
};

TEST(LocString, LanguagesGiveTheirSoundLettersOnceStored)
{
    SoundLanguageRecorder recorder;
    // Provide hands back the engine installed before; it is put back below, before the recorder
    // goes out of scope.
    EngineServices* engine = EngineServices::Provide(&recorder);
    const int languages[] = {0, 1, 2, 3, 4, 5, 6, -1, 7, -2};
    for (int language : languages) {
        recorder.language = language;
        LocString::SetLanguage(static_cast<LocString::Language>(language));
        EXPECT_EQ(LocString::GetLanguage(), language);
    }
    EngineServices::Provide(engine);
    // In call order, 0 to 6 give E, F, G, I, S, P and D, and the illegal -1, 7 and -2 give E each,
    // though GetLanguage returns the illegal number unchanged.
    EXPECT_EQ(recorder.letters, "EFGISPDEEE");
    EXPECT_TRUE(recorder.storedFirst);
}

TEST(LocString, FallsBackByLanguageAndAtLastToTheKey)
{
    // After the key come the English, French, German, Spanish, Italian, Portuguese and Dutch
    // texts; null stands for a missing one.
    LocString onlyEnglish("k1", "en", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    LocString onlyItalian("k2", nullptr, nullptr, nullptr, nullptr, "it", nullptr, nullptr);
    LocString onlyFrench("k3", nullptr, "fr", nullptr, nullptr, nullptr, nullptr, nullptr);
    LocString spanishAndItalian("k4", nullptr, nullptr, nullptr, "es", "it", nullptr, nullptr);
    LocString all("k5", "en", "fr", "de", "es", "it", "pt", "nl");
    // A language's own text comes first. The fallbacks differ: German reaches both the Italian and
    // the French text, while French does not reach the Italian one and Dutch does not reach the
    // French one. An illegal language gives the key even when every text is there.
    struct Case { int language; const LocString* s; const char* text; } cases[] = {
        {LocString::Spanish, &onlyEnglish, "en"},
        {LocString::English, &onlyItalian, "it"},
        {LocString::German, &onlyItalian, "it"},
        {LocString::French, &onlyItalian, "k2"},
        {LocString::German, &onlyFrench, "fr"},
        {LocString::Dutch, &onlyFrench, "k3"},
        {LocString::Italian, &spanishAndItalian, "it"},
        {LocString::Spanish, &spanishAndItalian, "es"},
        {LocString::Portuguese, &all, "pt"},
        {LocString::Dutch, &all, "nl"},
        {-1, &all, "k5"},
        {7, &all, "k5"},
    };
    for (const auto& c : cases) {
        LocString::SetLanguage(static_cast<LocString::Language>(c.language));
        EXPECT_STREQ(const_cast<LocString*>(c.s)->Char(nullptr, nullptr), c.text) << c.language;
    }
    // GetLanguageText does not fall back to other languages: English gives the key here, where
    // Char gives "it". An illegal language gives an empty text, not the key.
    EXPECT_STREQ(onlyItalian.GetLanguageText(LocString::English), "k2");
    EXPECT_STREQ(onlyItalian.GetLanguageText(LocString::Italian), "it");
    EXPECT_STREQ(onlyFrench.GetLanguageText(LocString::Portuguese), "k3");
    EXPECT_STREQ(all.GetLanguageText(-1), "");
    EXPECT_STREQ(all.GetLanguageText(9), "");
}

TEST(LocString, IsASharedSourceWithThreeChoices)
{
    LocString::SetLanguage(LocString::German);
    LocString s("Key");
    EXPECT_EQ(s.GetKind(), SimpString::Localised);
    EXPECT_EQ(s.GetChoiceCount(), 3);
    EXPECT_EQ(s.GetChoice(nullptr), LocString::German);
    EXPECT_TRUE(s.IsShared());
    EXPECT_TRUE(s.HasName("Key"));
    EXPECT_FALSE(s.HasName("key"));
    EXPECT_STREQ(s.GetName(), "Key");
}

TEST(ThousandsToCString, GroupsDigitsWithTheLanguagesSeparator)
{
    // The sign is not counted as a digit, so -123 stays ungrouped while -1234 becomes -1,234. The
    // smallest int is written as a subtraction because 2147483648 does not fit an int; it also has
    // no positive counterpart to format from.
    struct Case { int language; int value; const char* text; } cases[] = {
        {0, 0, "0"}, {0, 100, "100"}, {0, 999, "999"}, {0, 1000, "1,000"}, {0, 1234567, "1,234,567"},
        {0, 2147483647, "2,147,483,647"}, {2, 1234567, "1.234.567"}, {1, 1234567, "1,234,567"},
        {0, -123, "-123"}, {0, -1234, "-1,234"}, {2, -123456, "-123.456"},
        {0, -2147483647 - 1, "-2,147,483,648"},
    };
    for (const auto& c : cases) {
        LocString::SetLanguage(static_cast<LocString::Language>(c.language));
        EXPECT_STREQ(ThousandsToCString(c.value), c.text) << c.value;
    }
}

namespace {
// The expected text is what Char must return; a null warning means that the monitor must stay
// silent.
struct MonitorCase {
    int language;
    const char* english;
    const char* italian;
    const char* text;
    const char* warning;
};

// A fallback is reported although a text was found. Of the illegal languages, 7 is reported and -1
// gives the key silently.
const MonitorCase kMonitorCases[] = {
    {LocString::Spanish, "en", nullptr, "en", "warning: no Spanish string for Key"},
    {LocString::English, nullptr, "it", "it", "warning: no English string for Key"},
    {7, "en", "it", "Key", "warning: illegal language 7"},
    {-1, nullptr, nullptr, "Key", nullptr},
    {LocString::English, "en", nullptr, "en", nullptr},
};

// Its presence tells the test that it runs as the child, and its value is the index of the case.
constexpr const char* kCaseVariable = "VIVLET_TEST_MONITOR_CASE";

// Runs one case in a fresh run of this test program whose program folder lists the localised
// strings' channel: the monitor reads its channel file once, when the engine loads. Returns what
// reached the debugger output.
std::string MonitorOutput(size_t index)
{
    // VIVLET_HOME must be set, since a std::string cannot be built from a null pointer.
    std::string folder = std::string(std::getenv("VIVLET_HOME")) + "/program" + std::to_string(index);
    std::filesystem::create_directories(folder);
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // child starts.
    std::ofstream(folder + "/QXDebug.txt") << "VivletDLL_LocString\n";
    std::string captured = folder + "/stderr.txt";
    pid_t child = fork();
    if (child == 0) {
        setenv("VIVLET_PROGRAM_DIR", folder.c_str(), 1);
        setenv("VIVLET_DEBUG_OUTPUT", "1", 1);
        setenv(kCaseVariable, std::to_string(index).c_str(), 1);
        int err = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int out = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        dup2(out, 1);
        // The filter repeats the test's name, so renaming the test means changing it here too.
        execl("/proc/self/exe", "core_tests", "--gtest_filter=LocString.MissingTextsAreReportedOnTheDebugMonitor",
              static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and buffers copied from the
        // parent, and the code 127 fails the check below.
        _exit(127);
    }
    // Stays -1 if waitpid fails, which WIFEXITED does not accept as a normal exit.
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "case " << index;
    std::ifstream in(captured);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
}

TEST(LocString, MissingTextsAreReportedOnTheDebugMonitor)
{
    if (const char* index = std::getenv(kCaseVariable)) {
        const MonitorCase& c = kMonitorCases[std::atoi(index)];
        LocString::SetLanguage(static_cast<LocString::Language>(c.language));
        LocString s("Key", c.english, nullptr, nullptr, nullptr, c.italian, nullptr, nullptr);
        // Exits here so that the child never gets to the loop below and starts children of its
        // own.
        std::exit(std::string(s.Char(nullptr, nullptr)) == c.text ? 0 : 1);
    }
    for (size_t i = 0; i < std::size(kMonitorCases); ++i) {
        const MonitorCase& c = kMonitorCases[i];
        std::string out = MonitorOutput(i);
        // The debugger output carries each monitor line once, behind its channel.
        if (c.warning) {
            EXPECT_EQ(Count(out, std::string("VivletDLL_LocString: ") + c.warning), 1u) << c.language << ": " << out;
        }
        EXPECT_EQ(Count(out, "[QXDeMon]"), c.warning ? 1u : 0u) << c.language << ": " << out;
    }
}
