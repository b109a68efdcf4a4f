/*
 * Turns a tree of registry keys into line-based text and back, and finds, creates and removes keys
 * by path. Serialize writes the header line, then walks the tree from the root, each key line
 * followed by its values and then its subkeys. Parse checks the header and hands each later line
 * to ReadLine, which remembers the key the last key line chose; value lines therefore depend on
 * their place in the text. SplitKeyPath makes the components that Find, Create and Remove walk
 * down.
 */
#include "win32/RegistryHive.h"

#include <charconv>

namespace {

constexpr std::string_view kHeader = "vivlet-registry 1";

bool MustEscape(unsigned char c, bool inName)
{
    // Control bytes are escaped so that a line break inside data cannot end its line. A space
    // counts too and becomes %20.
    if (c <= 0x20 || c >= 0x7F || c == '%')
        return true;
    // An escaped '=' lets the reader take the first one as the end of the name, and an escaped '['
    // keeps a value line from looking like a key line. A ':' may stay, since the reader looks for
    // it only after the '='.
    return inName && (c == '=' || c == '[' || c == ']' || c == '\\');
}

void AppendEscaped(std::string& out, std::string_view text, bool inName)
{
    static const char hex[] = "0123456789ABCDEF";
    // The bytes must be unsigned: a negative char would index outside hex. 0x5C gives hex[5] and
    // hex[12], so "%5C".
    for (unsigned char c : text) {
        if (MustEscape(c, inName)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%4" has size 2 and fails at i = 0, while "%41" has size 3
        // and gives 'A'. After a failure, out holds only what came before.
        if (i + 2 >= text.size())
            return false;
        int hi = HexDigit(text[i + 1]);
        int lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// One path buffer, already escaped, serves the whole recursion: each subkey is appended and cut
// off again after its call. The root has an empty path and is written as "[]", which ReadLine
// resolves to the root again.
void SerializeKey(const RegistryKey& key, std::string& path, std::string& out)
{
    out += '[';
    out += path;
    out += "]\n";
    // Values go out before the subkeys, because a value line belongs to the nearest key line above
    // it.
    for (const auto& v : key.values) {
        AppendEscaped(out, v.name, true);
        out += '=';
        out += std::to_string(v.type);
        out += ':';
        AppendEscaped(out, v.data, false);
        out += '\n';
    }
    for (const auto& [name, sub] : key.subkeys) {
        size_t keep = path.size();
        if (!path.empty())
            path += '\\';
        AppendEscaped(path, name, true);
        SerializeKey(*sub, path, out);
        path.resize(keep);
    }
}

} // namespace

// Takes one line into the hive; returns what is wrong with it, or null.
const char* RegistryHive::ReadLine(std::string_view line, RegistryHive& hive, RegistryKey*& current)
{
    std::string name, data;
    if (line.empty())
        return nullptr;
    if (line.front() == '[') {
        std::vector<std::string> parts;
        // A lone "[" already fails the test for ']', so size() - 2 cannot wrap around.
        if (line.back() != ']' || !Unescape(line.substr(1, line.size() - 2), name) || !SplitKeyPath(name, parts))
            return "malformed key";
        bool created;
        // A key line met twice chooses the same key again, and its values are merged.
        current = hive.Create(parts, created);
        return nullptr;
    }
    size_t eq = line.find('=');
    // In "Name=4:%01", eq is 4 and colon is 6, which leaves "4" as the type.
    size_t colon = eq == std::string_view::npos ? eq : line.find(':', eq);
    if (!current || colon == std::string_view::npos)
        return current ? "malformed value" : "value outside a key";
    DWORD type = 0;
    std::string_view typeText = line.substr(eq + 1, colon - eq - 1);
    auto [p, ec] = std::from_chars(typeText.data(), typeText.data() + typeText.size(), type);
    // The whole text between '=' and ':' must be a number that fits a DWORD; "4x" stops early at
    // p, and too large a number sets ec.
    if (typeText.empty() || ec != std::errc() || p != typeText.data() + typeText.size())
        return "malformed value type";
    if (!Unescape(line.substr(0, eq), name) || name.size() > kMaxValueName || !Unescape(line.substr(colon + 1), data))
        return "malformed value";
    current->SetValue(name, type, std::move(data));
    return nullptr;
}

RegistryValue* RegistryKey::FindValue(std::string_view name)
{
    for (auto& v : values)
        if (EqualNoCase(v.name, name))
            return &v;
    return nullptr;
}

// An existing value keeps its place and the spelling of its name, even when the new name differs
// in case; only type and data are replaced.
void RegistryKey::SetValue(std::string_view name, DWORD type, std::string data)
{
    RegistryValue* v = FindValue(name);
    if (!v) {
        values.push_back({std::string(name), type, {}});
        v = &values.back();
    }
    v->type = type;
    v->data = std::move(data);
}

// An empty path succeeds with no parts and so means the starting key itself. One trailing
// backslash is dropped: "A\B\" gives A and B, but "\" alone leaves an empty component and fails.
// After a failure, parts may hold the components before the bad one.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts)
{
    parts.clear();
    if (path.empty())
        return true;
    if (path.back() == '\\')
        path.remove_suffix(1);
    size_t start = 0;
    while (true) {
        size_t end = path.find('\\', start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part.size() > RegistryHive::kMaxKeyName || parts.size() >= RegistryHive::kMaxDepth)
            return false;
        parts.emplace_back(part);
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// With no parts this is the root. The hive still owns the key returned, so the pointer is good
// only until that key or one above it is removed.
RegistryKey* RegistryHive::Find(const std::vector<std::string>& parts)
{
    RegistryKey* key = &root;
    for (const auto& p : parts) {
        auto it = key->subkeys.find(p);
        if (it == key->subkeys.end())
            return nullptr;
        key = it->second.get();
    }
    return key;
}

RegistryKey* RegistryHive::Create(const std::vector<std::string>& parts, bool& created)
{
    created = false;
    RegistryKey* key = &root;
    for (const auto& p : parts) {
        // operator[] adds an empty slot for a missing name, which is filled at once. A new parent
        // has no subkeys, so created also tells whether the last key is new.
        auto& slot = key->subkeys[p];
        if (!slot) {
            slot = std::make_unique<RegistryKey>();
            created = true;
        }
        key = slot.get();
    }
    return key;
}

bool RegistryHive::Remove(const std::vector<std::string>& parts)
{
    // The root cannot be removed, and end() - 1 below needs at least one part.
    if (parts.empty())
        return false;
    std::vector<std::string> parentPath(parts.begin(), parts.end() - 1);
    RegistryKey* parent = Find(parentPath);
    if (!parent)
        return false;
    auto it = parent->subkeys.find(parts.back());
    if (it == parent->subkeys.end() || !it->second->subkeys.empty())
        return false;
    // Frees the key with its values, so pointers to it from Find or Create are dead afterwards.
    parent->subkeys.erase(it);
    return true;
}

std::string RegistryHive::Serialize() const
{
    std::string out(kHeader);
    out += '\n';
    std::string path;
    SerializeKey(root, path, out);
    return out;
}

// Empty text never enters the loop and gives an empty hive without a fault. After a fault, the
// hive keeps what the lines before it set.
RegistryHive RegistryHive::Parse(std::string_view text, std::string& fault)
{
    RegistryHive hive;
    fault.clear();
    RegistryKey* current = nullptr;
    for (size_t lineNo = 1; !text.empty(); ++lineNo) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last piece without a line break is taken off by its size, since npos + 1 would be 0
        // and the loop would never end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Accepts files with CR LF line ends. No data is lost, as the writer escapes a carriage
        // return as %0D.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const char* why = nullptr;
        // Every line the writer makes is ended; an unended one is what is left of a cut file.
        if (end == std::string_view::npos)
            why = "cut off";
        else if (lineNo == 1)
            why = line == kHeader ? nullptr : "not a registry hive";
        else
            why = ReadLine(line, hive, current);
        if (why) {
            fault = "line " + std::to_string(lineNo) + ": " + why;
            break;
        }
    }
    return hive;
}
