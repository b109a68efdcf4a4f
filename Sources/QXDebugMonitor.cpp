/*
 * Passes a line on to the debugger output and the trace log when its channel is in a table of
 * names read from a text file in the program's folder. The first call builds the table and the
 * output lock through SetUp; later calls only look the channel up. The names lie packed in one
 * block that the table points into. A static object's destructor frees block and lock at exit, and
 * a call that comes after it builds them again for itself and tears them down before it returns.
 */
#include "QXDebugMonitor.h"

#include "TraceLogStd.h"
#include "win32/DebugOutput.h"
#include "win32/File.h"
#include "win32/Module.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kSlots = 500;
// One fewer than the table has slots, so a null entry is left to end the list that Enabled walks.
constexpr int kMaxNames = kSlots - 1;
constexpr size_t kWordBuffer = 1024;
constexpr size_t kTextBuffer = 4096;
const char kOverflow[] = "QXDebugMonitor - Buffer Overflow\n ";

enum class SetUpState { NotSetUp, SetUp, TornDown };

SetUpState state = SetUpState::NotSetUp;
const char* table[kSlots];
char* nameBlock = nullptr;
std::recursive_mutex* outputLock = nullptr;
std::mutex setUpLock;

void TearDown()
{
    if (state != SetUpState::SetUp)
        return;
    state = SetUpState::TornDown;
    delete[] nameBlock;
    nameBlock = nullptr;
    std::memset(table, 0, sizeof table);
    delete outputLock;
    outputLock = nullptr;
}

struct ExitTearDown {
    ~ExitTearDown() { TearDown(); }
} exitTearDown;

// Reads the next white-space separated word; words too long for the buffer are skipped whole.
bool NextWord(FILE* file, char* word)
{
    int c;
    do
        c = std::fgetc(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v');
    if (c == EOF)
        return false;
    size_t length = 0;
    bool tooLong = false;
    for (; c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v'; c = std::fgetc(file)) {
        if (length + 1 < kWordBuffer)
            word[length++] = static_cast<char>(c);
        else
            tooLong = true;
    }
    // The separator goes back for ReadChannels: after a lone "#" it may be the newline that ends
    // the comment, and without it the next line would be dropped too.
    if (c != EOF)
        std::ungetc(c, file);
    word[length] = 0;
    return tooLong ? NextWord(file, word) : true;
}

void ReadChannels(FILE* file, size_t blockSize)
{
    char word[kWordBuffer];
    size_t used = 0;
    int names = 0;
    while (names < kMaxNames && NextWord(file, word)) {
        if (word[0] == '#') {
            int c;
            do
                c = std::fgetc(file);
            while (c != EOF && c != '\n');
            continue;
        }
        size_t size = std::strlen(word) + 1;
        // A name needs its length plus a terminating zero, which takes the room of the separator
        // behind it: "A\nBB\n" is 5 bytes, and its names fill 2 and 3.
        if (size > blockSize - used)
            continue;
        std::memcpy(nameBlock + used, word, size);
        table[names++] = nameBlock + used;
        used += size;
    }
}

// Returns whether the state had been torn down before.
bool SetUp()
{
    std::lock_guard guard(setUpLock);
    if (state == SetUpState::SetUp)
        return false;
    bool wasTornDown = state == SetUpState::TornDown;
    // Set before the file is looked for, so when there is none, later calls return early instead
    // of searching again.
    state = SetUpState::SetUp;
    outputLock = new std::recursive_mutex;
    std::memset(table, 0, sizeof table);

    std::string folder = ProgramFolder();
    if (folder.empty())
        return wasTornDown;
    // Only a regular file is a channel file: a pipe or a device of that name would hold the
    // process up at its start.
    FILE* file = ReadRegularFile((folder + "/QXDebug.txt").c_str());
    if (!file)
        return wasTornDown;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    nameBlock = size > 0 ? new (std::nothrow) char[static_cast<size_t>(size)] : nullptr;
    if (nameBlock)
        ReadChannels(file, static_cast<size_t>(size));
    std::fclose(file);
    return wasTornDown;
}

bool Enabled(const char* channel)
{
    if (!nameBlock || !channel)
        return false;
    for (int i = 0; i < kSlots && table[i]; ++i)
        if (!std::strcmp(table[i], channel))
            return true;
    return false;
}

} // namespace

int QXDebugMonitor(const char* channel, const char* format, ...)
{
    TraceLog writer(1);
    bool wasTornDown = SetUp();
    outputLock->lock();
    if (Enabled(channel)) {
        try {
            OutputDebugStringA(channel);
            OutputDebugStringA(" [QXDeMon]: ");
            char text[kTextBuffer];
            int needed = 0;
            text[0] = 0;
            if (format) {
                va_list args;
                va_start(args, format);
                needed = std::vsnprintf(text, sizeof text, format, args);
                va_end(args);
            }
            // vsnprintf returns the length the whole text would have had, so 4096 or more means it
            // was cut; the marker then replaces the first 34 of the 4095 characters kept.
            if (needed >= static_cast<int>(sizeof text))
                std::memcpy(text, kOverflow, sizeof kOverflow - 1);
            writer.Format(0, "%s: %s", channel, text);
            OutputDebugStringA(text);
            OutputDebugStringA("\n");
        } catch (...) {
            writer.Format(0, "logging Exception in %s : %s(%d)", channel, __FILE__, __LINE__);
        }
    }
    outputLock->unlock();
    if (wasTornDown)
        TearDown();
    return 0;
}
