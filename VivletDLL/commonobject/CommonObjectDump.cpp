// The text form of an object's additional data, which generated scripts carry:
// "<key>=value|" per entry, then one more "|".
#include "commonobject/CommonObject.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A longer key ends the whole read, not just its own entry.
constexpr size_t kMaxKey = 255;

// Takes lower-case letters only, which is what DumpAdditionalData writes; -1 marks any other
// character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes one value by the key's type letter; false when the value is not of that form.
bool Decode(char type, const char* text, size_t length, std::vector<char>& value)
{
    switch (type) {
    case 'b':
        // An odd last digit is dropped: 4a7 gives the single byte 0x4a.
        value.resize(length / 2);
        for (size_t i = 0; i < value.size(); ++i) {
            int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
            if (high < 0 || low < 0)
                return false;
            value[i] = static_cast<char>(high << 4 | low);
        }
        return true;
    case 'n': {
        std::string digits(text, length);
        // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a
        // good number. The explicit limits matter where long is wider than 32 bits.
        errno = 0;
        long parsed = std::strtol(digits.c_str(), nullptr, 10);
        if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
            return false;
        int32_t number = static_cast<int32_t>(parsed);
        value.assign(reinterpret_cast<const char*>(&number), reinterpret_cast<const char*>(&number) + 4);
        return true;
    }
    case 's':
        value.assign(text, text + length);
        // The text form leaves out the terminator, so it is put back before storing.
        value.push_back('\0');
        return true;
    default:
        return false;
    }
}

} // namespace

char* CommonObject::DumpAdditionalData()
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    ForEachAdditionalData([&text](const char* key, const void* bytes, long length) {
        text += '<';
        text += key;
        text += ">=";
        const auto* data = static_cast<const unsigned char*>(bytes);
        // The first letter of the key picks the form, as in Decode. Under b the bytes 0x4a 0x07
        // become 4a07; an unknown letter leaves the value empty, and Decode refuses that entry
        // when it is read back.
        switch (key[0]) {
        case 'b':
            for (long i = 0; i < length; ++i) {
                text += kHex[data[i] >> 4];
                text += kHex[data[i] & 0xF];
            }
            break;
        case 'n': {
            int32_t number = 0;
            // A value shorter than four bytes fills the start of a zeroed number; of a longer one
            // only the first four bytes count.
            std::memcpy(&number, data, length < 4 ? static_cast<size_t>(length) : 4);
            text += std::to_string(number);
            break;
        }
        case 's':
            // Up to the NUL, never past the stored bytes.
            text.append(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), length));
            break;
        default:
            break;
        }
        text += '|';
    });
    // Not being an opening bracket, this last bar is what stops the reader's loop. An object
    // without data gives just the bar.
    text += '|';
    // The caller owns the array and must release it with delete[].
    char* result = new char[text.size() + 1];
    std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
}

// A broken entry frame ends the read, but the entries before it stay set. A value that does not
// decode is skipped and reading goes on.
void CommonObject::ReadDumpedAdditionalData(const char* text)
{
    if (!text)
        return;
    const char* at = text;
    while (*at == '<') {
        const char* keyEnd = std::strchr(at + 1, '>');
        if (!keyEnd || static_cast<size_t>(keyEnd - at - 1) > kMaxKey)
            return;
        const char* equals = std::strchr(keyEnd, '=');
        if (!equals)
            return;
        const char* valueEnd = std::strchr(equals + 1, '|');
        if (!valueEnd)
            return;
        std::string key(at + 1, keyEnd);
        std::vector<char> value;
        if (!key.empty() && Decode(key[0], equals + 1, static_cast<size_t>(valueEnd - equals - 1), value))
            SetAdditionalData(key.c_str(), value.data(), static_cast<long>(value.size()));
        at = valueEnd + 1;
    }
}
