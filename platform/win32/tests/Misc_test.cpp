/*
 * Checks a mixed set of Win32 calls and the layer's own logging: message formatting, message
 * boxes, the log sink, reserved memory, locks, clocks and language ids. The tests do not build on
 * each other. Those that install a log sink or a message box hook remove it again before they end,
 * since the sinks write to local variables of the test.
 */
#include "win32/Windows.h"
#include "win32/Locale.h"

#include <cstdarg>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Packs its extra arguments into a va_list, the form in which FormatMessage takes inserts. Returns
// the length written, or 0 on failure.
DWORD FormatFromString(char* buffer, DWORD size, const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_STRING, pattern, 0, 0, buffer, size, &args);
    va_end(args);
    return length;
}

} // namespace

TEST(FormatMessage, FormatsInsertsAndSystemTexts)
{
    char text[128];
    // Inserts go by number, not position: %2 gives "two" first, and %1!04d! pads 7 to "0007". Then
    // %% becomes one percent sign and %n a line break of \r\n.
    ASSERT_GT(FormatFromString(text, sizeof text, "%2 of %1!04d! in %3!s!%%%n", 7, "two", "x"), 0u);
    EXPECT_STREQ(text, "two of 0007 in x%\r\n");
    // Eight characters and a terminator do not fit into 4 bytes, so the call fails instead of
    // cutting the text short.
    EXPECT_EQ(FormatFromString(text, 4, "%1", "too long"), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // hence the cast. The caller owns the result and releases it with LocalFree.
    char* allocated = nullptr;
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&allocated), 0,
        nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::string(allocated, length), "The system cannot find the file specified.\r\n");
    LocalFree(allocated);
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 999999, 0, text, sizeof text, nullptr), 0u);
}

TEST(MessageBox, AnswersTheDefaultButtonOrGoesToTheHook)
{
    // The answer is the default button: the second of Yes and No is IDNO, the third of Yes, No and
    // Cancel is IDCANCEL.
    struct Case {
        UINT type;
        int answer;
    } cases[] = { { MB_OK, IDOK }, { MB_YESNO, IDYES }, { MB_YESNO | MB_DEFBUTTON2, IDNO },
        { MB_OKCANCEL | MB_ICONERROR, IDOK }, { MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL } };
    std::vector<std::string> lines;
    SetLayerLogSink([&](LayerLogLevel, const std::string& line) { lines.push_back(line); });
    for (const Case& c : cases)
        EXPECT_EQ(MessageBox(nullptr, "Text", "Alert", c.type), c.answer) << c.type;
    // Each box answered without a hook leaves one line in the log, five for the five cases.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("Alert"), std::string::npos);

    SetMessageBoxHook([](HWND, const char* text, const char*, UINT) { return std::string(text) == "Quit?" ? IDNO : IDOK; });
    EXPECT_EQ(MessageBox(nullptr, "Quit?", "Question", MB_YESNO), IDNO);
    SetMessageBoxHook(nullptr);
    SetLayerLogSink(nullptr);
    // The count is still five, so a box answered by the hook writes no line.
    EXPECT_EQ(lines.size(), 5u);
}

TEST(LogSink, AMessageBeepIsToldToTheLogAndNeverSounded)
{
    std::vector<std::string> lines;
    SetLayerLogSink([&](LayerLogLevel level, const std::string& line) {
        if (level == LayerLogLevel::Debug)
            lines.push_back(line);
    });
    EXPECT_TRUE(MessageBeep(MB_OK));
    SetLayerLogSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // MB_OK is 0, which is the number in the line.
    EXPECT_NE(lines[0].find("MessageBeep 0"), std::string::npos);
}

// A backend variable set to a value nobody knows is told where the user looks, though the log
// has taken over the layer's lines by then (as it has when the first text asks for fonts).
TEST(LogSink, AnUnknownChoiceIsToldOnStandardErrorAndToTheLog)
{
    std::vector<std::string> lines;
    SetLayerLogSink([&](LayerLogLevel, const std::string& line) { lines.push_back(line); });
    testing::internal::CaptureStderr();
    LayerLogAndTell(LayerLogLevel::Warning, "fonts: unknown VIVLET_FONTS \"%s\", using freetype", "bogus");
    std::string told = testing::internal::GetCapturedStderr();
    SetLayerLogSink(nullptr);
    const std::string line = "fonts: unknown VIVLET_FONTS \"bogus\", using freetype";
    EXPECT_EQ(lines, std::vector<std::string> { line });
    // The sink receives exactly the line, while standard error may have more around it, so here it
    // is only searched for.
    EXPECT_NE(told.find(line), std::string::npos) << told;
}

TEST(LogSink, ALineFromInsideTheSinkDoesNotRecurse)
{
    int calls = 0;
    SetLayerLogSink([&](LayerLogLevel, const std::string&) {
        ++calls;
        // A call made while the sink is running returns false and is not delivered, which keeps
        // the count at 1.
        EXPECT_FALSE(LayerLog(LayerLogLevel::Debug, "from the sink"));
    });
    EXPECT_TRUE(LayerLog(LayerLogLevel::Info, "outer %d", 1));
    SetLayerLogSink(nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(VirtualMemory, CommitsPagesOfAReservation)
{
    const SIZE_T size = 1 << 20;
    auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    // The offset is a multiple of the 4096-byte page, so the commit returns the very address asked
    // for. The 100 bytes are rounded up to whole pages, which start out zeroed.
    ASSERT_EQ(VirtualAlloc(base + 8192, 100, MEM_COMMIT, PAGE_READWRITE), base + 8192);
    base[8192 + 99] = 1;
    EXPECT_EQ(base[8192], 0);
    // This address is the first byte past the reservation, where nothing can be committed.
    EXPECT_EQ(VirtualAlloc(base + size, 100, MEM_COMMIT, PAGE_READWRITE), nullptr);
    // Only the base address of a reservation can be released. The failed attempt leaves it intact
    // for the next call.
    EXPECT_FALSE(VirtualFree(base + 4096, 0, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(Kernel, LocksClocksAndCounters)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The owning thread may enter again, and each entry needs its own leave, hence the two below.
    // Another thread is refused meanwhile.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    BOOL other = TRUE;
    std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(other);
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);

    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                InterlockedIncrement(&counter);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4000);
    // The return value is what the counter held before. The first call finds 4000 and stores 5;
    // the second finds 5, not 4000, and changes nothing.
    EXPECT_EQ(InterlockedCompareExchange(&counter, 5, 4000), 4000);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 6, 4000), 5);

    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2024);
    EXPECT_LT(now.wMilliseconds, 1000);
}

TEST(Locale, LanguageIdsComeFromTheFirstLocaleVariableSet)
{
    // The user's language comes from LC_ALL, then LC_MESSAGES, then LANG; the system's comes from
    // LANG alone. With fr_FR, it_IT and en_US they are 0x040c and 0x0409. An unknown name such as
    // xx_YY gives 0 and does not fall through to LANG. A bare "es" gets its default country, and
    // endings such as ".UTF-8" or "@x" are ignored.
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        LANGID user;
        LANGID system;
    } cases[] = {
        {"", "", "de_DE.UTF-8", 0x0407, 0x0407},
        {"fr_FR", "it_IT", "en_US", 0x040c, 0x0409},
        {"", "es", "nl_NL", 0x040a, 0x0413},
        {"", "", "pt_BR@x", 0x0416, 0x0416},
        {"", "", "C.UTF-8", 0, 0},
        {"", "", "", 0, 0},
        {"xx_YY", "", "en", 0, 0x0409},
    };
    for (const Case& c : cases) {
        setenv("LC_ALL", c.all, 1);
        setenv("LC_MESSAGES", c.messages, 1);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(GetUserDefaultLangID(), c.user) << c.all << "/" << c.messages << "/" << c.lang;
        EXPECT_EQ(GetSystemDefaultLangID(), c.system) << c.lang;
    }
    // The primary language is the low ten bits: 0x040c leaves 0x0c, which is 12.
    EXPECT_EQ(PRIMARYLANGID(0x040c), 12);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
}
