/*
 * Keeps int, bool, text, double and pointer values in one string and finds them again by scanning
 * it from the start. The Set methods turn a value into text for SetValue, which overwrites the
 * entry FindValue locates or appends a new one; the Get methods convert the text FindValue points
 * to. Text values are quoted and escaped, and scans step over them with SkipValue, so a ';' or '='
 * inside one is not taken for structure. Pointers are also noted in a locked list shared by the
 * whole process, which GetPtr consults before it hands one back.
 */
#include "core/Parameter.h"

#include "mfc/CString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <unordered_map>

namespace {

// Pointers written by this process; only those are given back by GetPtr. The most recently
// written ones are kept, so that writing many does not grow the set for good.
std::mutex g_pointerLock;
std::list<long> g_pointerOrder; // oldest first
// Maps a number to its node in g_pointerOrder. The two containers hold the same numbers and change
// together under g_pointerLock.
std::unordered_map<long, std::list<long>::iterator> g_writtenPointers;

// Writing a known number again moves its node to the newest end, so it is dropped later. splice
// keeps the iterator stored in the map valid, which is why the map needs no update there.
void RememberPointer(long number)
{
    std::lock_guard<std::mutex> hold(g_pointerLock);
    auto found = g_writtenPointers.find(number);
    if (found != g_writtenPointers.end()) {
        g_pointerOrder.splice(g_pointerOrder.end(), g_pointerOrder, found->second);
        return;
    }
    // At the limit the oldest number leaves both containers before the new one enters. The map
    // entry goes first because its key is read from the list's front node.
    if (g_pointerOrder.size() >= Parameter::kRememberedPointers) {
        g_writtenPointers.erase(g_pointerOrder.front());
        g_pointerOrder.pop_front();
    }
    g_writtenPointers[number] = g_pointerOrder.insert(g_pointerOrder.end(), number);
}

bool IsRememberedPointer(long number)
{
    std::lock_guard<std::mutex> hold(g_pointerLock);
    return g_writtenPointers.count(number) != 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// A character that is not a hex digit counts as 0; there is no error result.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Start of the next entry, blanks and line ends skipped.
const char* SkipToEntry(const char* p)
{
    while (IsBlank(*p) || IsLineEnd(*p))
        ++p;
    return p;
}

// Reads the quoted string whose opening quote is at p, unescaped into out when given; returns the
// position behind the closing quote, or the end of the text when there is none.
const char* ScanQuoted(const char* p, KwString* out)
{
    // With no out the text is scanned the same way but nothing is stored, which is how SkipValue
    // finds the end of a value.
    auto emit = [out](char c) {
        if (out)
            *out += c;
    };
    ++p;
    while (*p && *p != '"') {
        if (*p != '\\') {
            emit(*p++);
            continue;
        }
        ++p;
        char c = *p;
        // A backslash was the last character. Without this check strchr would match the terminator
        // of its letter list and the scan would run past the end of the text.
        if (!c)
            break;
        const char* named = strchr("abfnrtv", c);
        if (named) {
            // Both lists are in the same order, so the position of the letter picks its control
            // character: 'n' is at 3 and gives '\n'.
            emit("\a\b\f\n\r\t\v"[named - "abfnrtv"]);
            ++p;
        } else if (c >= '0' && c <= '7') {
            int value = 0;
            // At most three octal digits: \101 gives 1*64 + 0*8 + 1 = 65, an 'A'. A fourth digit
            // is ordinary text again.
            for (int i = 0; i < 3 && *p >= '0' && *p <= '7'; ++i)
                value = value * 8 + (*p++ - '0');
            emit(static_cast<char>(value));
        } else if (c == 'x') {
            ++p;
            int value = 0;
            // At most two characters belong to the number, so \x41 gives 4*16 + 1 = 65.
            for (int i = 0; i < 2 && *p; ++i)
                value = value * 16 + HexDigit(*p++);
            emit(static_cast<char>(value));
        } else {
            if (!IsLineEnd(c))
                emit(c);
            ++p;
        }
    }
    return *p ? p + 1 : p;
}

// End of the value that starts at value: behind its closing quote when it is quoted.
const char* SkipValue(const char* value)
{
    return *value == '"' ? ScanQuoted(value, nullptr) : value;
}

// The text of an unquoted value up to its ';', or to the end of the text when the last entry has
// none.
KwString PlainValue(const char* v)
{
    const char* end = strchr(v, ';');
    return end ? KwString(v, static_cast<int>(end - v)) : KwString(v);
}

} // namespace

Parameter::Parameter(const char* text) : m_text(text)
{
}

Parameter::Parameter(const KwString& text) : m_text(text)
{
}

Parameter::Parameter(const CString& text) : m_text(text)
{
}

Parameter::~Parameter() = default;

CString DoEscapes(CString text)
{
    return Parameter::Escape(text);
}

KwString Parameter::Escape(const char* text)
{
    // Letters for the codes 0x07 to 0x0D in that order, so code 0x0A takes index 3, the 'n'.
    static const char kControls[] = "abtnvfr";
    KwString out;
    // Read as unsigned, since the range tests below would miss bytes from 0x80 up where char is
    // signed. Null is treated as an empty text.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        unsigned char c = *p;
        if (c >= 0x07 && c <= 0x0D) {
            out += '\\';
            out += kControls[c - 0x07];
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (c >= 0x80 && c <= 0xA0)) {
            char octal[8];
            // Three octal digits are written even for small codes, so 0x1B becomes \033.
            // ScanQuoted stops after three, so a digit that follows in the text is not drawn into
            // the number.
            snprintf(octal, sizeof octal, "\\%d%d%d", c >> 6, (c >> 3) & 7, c & 7);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

KwString Parameter::Quote(const char* text)
{
    return "\"" + Escape(text) + "\"";
}

// With build false the cursor still moves, but the returned text is empty.
KwString Parameter::Unquote(const char*& cursor, bool build)
{
    KwString out;
    cursor = ScanQuoted(cursor, build ? &out : nullptr);
    return out;
}

// Returns the offset of the value just behind the '=', or -1. Entries are visited in order, so the
// first of two with the same tag counts.
int Parameter::FindValue(const char* tag) const
{
    const char* text = m_text;
    size_t length = strlen(tag);
    const char* p = text;
    for (;;) {
        p = SkipToEntry(p);
        if (!*p)
            return -1;
        // The '=' must follow directly: looking for "a" does not stop at "ab=1;". Case matters.
        if (strncmp(p, tag, length) == 0 && p[length] == '=')
            return static_cast<int>(p + length + 1 - text);
        const char* equals = strchr(p, '=');
        if (!equals)
            return -1;
        // The search for ';' starts behind a closing quote. In a="x;b=9";b=2; a lookup of b
        // therefore finds the second entry and not the text inside the first.
        const char* semicolon = strchr(SkipValue(equals + 1), ';');
        if (!semicolon)
            return -1;
        p = semicolon + 1;
    }
}

// The value must already be in its stored form, quoted and escaped if it is text, because it is
// inserted unchanged.
void Parameter::SetValue(const char* tag, const char* value)
{
    int start = FindValue(tag);
    if (start < 0) {
        m_text += tag;
        m_text += "=";
        m_text += value;
        m_text += ";\r\n";
        return;
    }
    const char* text = m_text;
    const char* semicolon = strchr(SkipValue(text + start), ';');
    // The rest begins with the old ';', so the replaced entry keeps its terminator and the entries
    // behind it stay in place.
    KwString rest = semicolon ? KwString(semicolon) : KwString();
    m_text = m_text.Left(start) + value + rest;
}

bool Parameter::RemoveTag(const char* tag)
{
    int start = FindValue(tag);
    if (start < 0)
        return false;
    // Steps back over the '=' and the tag to the first character of the entry.
    int tagStart = start - static_cast<int>(strlen(tag)) - 1;
    const char* text = m_text;
    const char* valueEnd = SkipValue(text + start);
    // The cut is where the next entry's tag begins, found by going back from the next '=' to the
    // nearest ';' or line end. In a=1;\r\nb=2; removing a cuts at offset 6, so the line break goes
    // with it. With no further '=' the rest of the text is removed.
    const char* equals = strchr(valueEnd, '=');
    int cut = m_text.GetLength();
    if (equals) {
        for (const char* p = equals - 1; p >= valueEnd; --p) {
            if (*p == ';' || IsLineEnd(*p)) {
                cut = static_cast<int>(p + 1 - text);
                break;
            }
        }
    }
    m_text.Delete(tagStart, cut - tagStart);
    return true;
}

// Returns false and leaves value alone when the tag is missing, so a caller can preset its own
// default. The other Get overloads do the same.
bool Parameter::Get(const char* tag, int& value) const
{
    if (FindValue(tag) < 0)
        return false;
    value = GetInt(tag, 0);
    return true;
}

bool Parameter::Get(const char* tag, bool& value) const
{
    if (FindValue(tag) < 0)
        return false;
    value = GetBool(tag);
    return true;
}

bool Parameter::Get(const char* tag, KwString& value) const
{
    int start = FindValue(tag);
    // A value without an opening quote is no text and counts as missing here.
    if (start < 0 || m_text[start] != '"')
        return false;
    value = GetString(tag);
    return true;
}

bool Parameter::Get(const char* tag, double& value) const
{
    if (FindValue(tag) < 0)
        return false;
    value = GetDouble(tag);
    return true;
}

bool Parameter::Get(const char* tag, void*& value) const
{
    if (FindValue(tag) < 0)
        return false;
    value = GetPtr(tag);
    return true;
}

// The default stands in for a missing tag. A value that is present but not a number gives 0, as
// atoi does; the ';' ends the number.
int Parameter::GetInt(const char* tag, int defaultValue) const
{
    int start = FindValue(tag);
    return start < 0 ? defaultValue : atoi(static_cast<const char*>(m_text) + start);
}

bool Parameter::GetBool(const char* tag) const
{
    int start = FindValue(tag);
    // Only the first character is looked at, which is enough to tell the "true" and "false" that
    // Set writes apart.
    return start >= 0 && m_text[start] == 't';
}

KwString Parameter::GetString(const char* tag) const
{
    int start = FindValue(tag);
    if (start < 0 || m_text[start] != '"')
        return KwString();
    const char* cursor = static_cast<const char*>(m_text) + start;
    return Unquote(cursor, true);
}

double Parameter::GetDouble(const char* tag) const
{
    int start = FindValue(tag);
    return start < 0 ? 0.0 : atof(static_cast<const char*>(m_text) + start);
}

void* Parameter::GetPtr(const char* tag) const
{
    int start = FindValue(tag);
    if (start < 0)
        return nullptr;
    // The number comes from text that may have been written elsewhere, so it becomes a pointer
    // only if this process has noted it.
    long value = atol(static_cast<const char*>(m_text) + start);
    return IsRememberedPointer(value) ? reinterpret_cast<void*>(value) : nullptr;
}

void Parameter::Set(const char* tag, int value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    SetValue(tag, text);
}

void Parameter::Set(const char* tag, bool value)
{
    SetValue(tag, value ? "true" : "false");
}

void Parameter::Set(const char* tag, const char* value)
{
    SetValue(tag, Quote(value));
}

void Parameter::Set(const char* tag, double value)
{
    KwString text;
    text.Format("%lf", value);
    SetValue(tag, text);
}

void Parameter::Set(const char* tag, void* value)
{
    long number = reinterpret_cast<long>(value);
    // Noted before the text is changed, so GetPtr recognises the number once it can be read.
    RememberPointer(number);
    char text[24];
    snprintf(text, sizeof text, "%ld", number);
    SetValue(tag, text);
}

// Every entry of this list has its tag in other, with an equal value.
bool Parameter::Contains(const Parameter& other) const
{
    const char* text = m_text;
    const char* p = text;
    for (;;) {
        p = SkipToEntry(p);
        const char* equals = strchr(p, '=');
        // The end of the text, or a remainder without '=', ends the comparison: the entries before
        // it have matched.
        if (!*p || !equals)
            return true;
        KwString tag(p, static_cast<int>(equals - p));
        int theirs = other.FindValue(tag);
        if (theirs < 0)
            return false;
        const char* value = equals + 1;
        if (*value == '"') {
            // Quoted values are compared unescaped, so "\x41" equals "A". Unquoted ones are
            // compared as text, so 1 and 1.0 differ.
            if (GetString(tag) != other.GetString(tag))
                return false;
        } else if (PlainValue(value) != PlainValue(static_cast<const char*>(other.m_text) + theirs)) {
            return false;
        }
        const char* semicolon = strchr(SkipValue(value), ';');
        if (!semicolon)
            return true;
        p = semicolon + 1;
    }
}

bool Parameter::operator==(const Parameter& other) const
{
    // Contains looks in one direction, so both are needed to notice a tag that just one side has.
    // The order of the entries does not matter.
    return Contains(other) && other.Contains(*this);
}
