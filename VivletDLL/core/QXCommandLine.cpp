/*
 * Looks up name=value pairs in a command line by reading it word by word. The line is the
 * process's own until a replacement is set; the replacement is one heap string shared by all
 * QXCommandLine objects. New text goes in front of it and a lookup takes the first match that
 * fits, so a later addition overrides an earlier one.
 */
#include "core/QXCommandLine.h"

#include "win32/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Null means that the process's own line is read. Allocated with new[] and replaced through
// SetStaticLine.
char* g_staticCommandLine = nullptr;

const char* CurrentLine()
{
    return g_staticCommandLine ? g_staticCommandLine : GetCommandLineA();
}

// The copy is complete before the old line is freed, so a failed allocation leaves the old line in
// place.
void SetStaticLine(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    memcpy(copy, text.c_str(), text.size() + 1);
    delete[] g_staticCommandLine;
    g_staticCommandLine = copy;
}

void Prepend(const std::string& text)
{
    SetStaticLine(g_staticCommandLine ? text + ' ' + g_staticCommandLine : text);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// Reads one word at p: a quoted text (quotes dropped) or a run up to a blank or '='. False when a
// quoted word has no closing quote.
bool ReadWord(const char*& p, std::string& word)
{
    if (*p == '"') {
        const char* close = strchr(p + 1, '"');
        if (!close)
            return false;
        word.assign(p + 1, close);
        p = close + 1;
        return true;
    }
    const char* start = p;
    // An unquoted word ends at '=' too, so a value holding '=' or a blank has to be quoted.
    while (*p && !IsBlank(*p) && *p != '=')
        ++p;
    word.assign(start, p);
    return true;
}

} // namespace

QXCommandLine::QXCommandLine() : m_cursor(nullptr)
{
}

QXCommandLine::~QXCommandLine() = default;

int QXCommandLine::GetStringParameter(char* buffer, int size, const char* name)
{
    if (buffer && size != 0)
        buffer[0] = 0;
    size_t nameLength = strlen(name);
    // Each lookup starts again at the front, so the cursor does not carry a pointer into an old
    // line from one call to the next.
    m_cursor = SkipBlanks(CurrentLine());
    std::string word;
    std::string value;
    while (*m_cursor) {
        const char* before = m_cursor;
        if (!ReadWord(m_cursor, word))
            return 0;
        m_cursor = SkipBlanks(m_cursor);
        // A word without '=' after it, such as the program's path, is no parameter and is passed
        // over.
        if (*m_cursor != '=') {
            if (m_cursor == before)
                ++m_cursor;
            continue;
        }
        // Blanks around '=' and repeated '=' are accepted: name = "x y" gives the value x y.
        while (*m_cursor == '=')
            ++m_cursor;
        m_cursor = SkipBlanks(m_cursor);
        if (!ReadWord(m_cursor, value))
            return 0;
        m_cursor = SkipBlanks(m_cursor);
        if (word.size() != nameLength || strcasecmp(word.c_str(), name) != 0)
            continue;
        int result = static_cast<int>(value.size()) + 1;
        if (!buffer)
            return result;
        // A value that does not fit is skipped and the search goes on. With size 4, "abc" fits
        // with its terminator and "abcd" does not.
        if (static_cast<int>(value.size()) >= size)
            continue;
        memcpy(buffer, value.c_str(), value.size() + 1);
        return result;
    }
    return 0;
}

long QXCommandLine::GetLongParameter(const char* name, long defaultValue)
{
    // The first call measures and the second fills a buffer of that length. The default covers a
    // missing parameter; a value that is not a number gives 0 from atol.
    int length = GetStringParameter(nullptr, 0, name);
    if (length == 0)
        return defaultValue;
    std::string value(static_cast<size_t>(length), '\0');
    if (GetStringParameter(value.data(), length, name) == 0)
        return defaultValue;
    return atol(value.c_str());
}

void QXCommandLine::AddParameter(const char* name, const char* value)
{
    // A name must read back as one word before its '=': no blank, '=' or quote in it.
    if (!name || !*name || strpbrk(name, " \t=\"") || (value && strchr(value, '"')))
        return;
    // Starting from the process's line keeps its own parameters readable behind the added one.
    if (!g_staticCommandLine)
        SetStaticLine(GetCommandLineA()); // the process's own line, in the engine's code page
    Prepend(std::string(name) + "=\"" + (value ? value : "") + '"');
}

void QXCommandLine::AddParameter(const char* name, long value)
{
    AddParameter(name, std::to_string(value).c_str());
}

void QXCommandLine::UseStaticCommandLine(const char* text)
{
    // Text is put in front of an existing replacement line and does not discard it;
    // ClearStaticCommandLine does that.
    Prepend(text ? text : "");
}

void QXCommandLine::ClearStaticCommandLine()
{
    delete[] g_staticCommandLine;
    g_staticCommandLine = nullptr;
}
