// One entry a line: the key and the password, each as hexadecimal digits, joined by '='.
#include "CredentialFile.h"

#include "SecretWipe.h"
#include "TraceLogStd.h"
#include "win32/AtomicFile.h"
#include "win32/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace credentials {
namespace {

// A file longer than this comes back from the read as truncated, and Contents then refuses it
// whole.
constexpr size_t kMaxFile = 1 << 20;

std::string FilePath()
{
    return VivletHome() + "/credentials";
}

std::string Hex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type keeps bytes from 0x80 up from giving a negative index: 0xE9 gives 14 and
    // 9, so "e9".
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int Nibble(char c)
{
    // Capital digits give -1 too, as Hex writes small ones only.
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool Unhex(const std::string& hex, std::string& out)
{
    if (hex.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = Nibble(hex[i]), low = Nibble(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "4a" gives 4 and 10, so 4 << 4 | 10 = 74, the letter "J".
        out += static_cast<char>(high << 4 | low);
    }
    return true;
}

// The file's contents when it is this user's own and closed to others; empty otherwise.
bool Contents(std::string& contents)
{
    struct stat info;
    // A file that cannot be found counts as empty, not as a failure, so that Write can create the
    // first entry.
    if (stat(FilePath().c_str(), &info) != 0)
        return true;
    // Any group or other permission bit refuses the file: 0640 & 077 leaves 040.
    if (info.st_uid != getuid() || (info.st_mode & 077)) {
        TraceLog(1).Format(0, "Credentials: \"%s\" is not this user's private file; it is not used",
            FilePath().c_str());
        return false;
    }
    bool truncated = false;
    uid_t owner = 0;
    // The owner is compared again with what the read reports, since the file may have been
    // replaced after the stat.
    if (ReadWholeFile(FilePath(), contents, kMaxFile, truncated, &owner) != 0 || truncated || owner != getuid()) {
        Wipe(contents);
        return false;
    }
    return true;
}

} // namespace

bool Read(const std::string& key, SecretText& password)
{
    std::string contents;
    if (!Contents(contents))
        return false;
    std::string wanted = Hex(key) + "=";
    bool found = false;
    for (size_t at = 0; at < contents.size() && !found;) {
        size_t end = contents.find('\n', at);
        if (end == std::string::npos)
            end = contents.size();
        // Hex digits never include '=' or a line feed, so a match is the whole key within this
        // line, and the length below cannot go under zero.
        if (contents.compare(at, wanted.size(), wanted) == 0) {
            std::string plain;
            // An entry that does not decode leaves found false, and the search goes on to later
            // lines.
            found = Unhex(contents.substr(at + wanted.size(), end - at - wanted.size()), plain);
            if (found)
                password = SecretText(plain);
            Wipe(plain);
        }
        at = end + 1;
    }
    Wipe(contents);
    return found;
}

bool Write(const std::string& key, const std::string& password)
{
    AtomicFile file(FilePath());
    // The lock comes before the read, so that the entries carried over are still current when the
    // file is replaced.
    if (file.LockResult() != 0)
        return false;
    std::string contents, kept;
    // A refused file is left as it is, not replaced by one holding only the new entry.
    if (!Contents(contents))
        return false;
    std::string wanted = Hex(key) + "=";
    for (size_t at = 0; at < contents.size();) {
        size_t end = contents.find('\n', at);
        if (end == std::string::npos)
            end = contents.size();
        // Drops every line of this key, duplicates included, and empty lines; the new entry then
        // goes last.
        if (contents.compare(at, wanted.size(), wanted) != 0 && end > at)
            kept.append(contents, at, end - at).append("\n");
        at = end + 1;
    }
    if (!password.empty())
        kept += wanted + Hex(password) + "\n";
    bool written = file.Replace(kept, 0600) == 0;
    Wipe(contents);
    Wipe(kept);
    return written;
}

} // namespace credentials
