/*
 * Encode and Decode run one chain in opposite directions: the prefixed text and its terminating
 * zero are deflated, XORed with the mask in steps of three bytes, and written six bits to a
 * symbol. Because XOR undoes itself, both use the same mask loop. The byte buffers between the
 * steps are wiped on the way, on Decode's failing path too.
 */
#include "NetCodeCodec.h"

#include "MemoryBytes.h"
#include "SecretWipe.h"
#include "core/KwStreamException.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr unsigned char kMask[3] = {0x5a, 0xc3, 0x17};
constexpr char kAlphabet[] = "Kq7mZ2xTf9LbN4wRc0VjH8sPd3YgE6uAk1QnW5tBr_XhM-oJyFiCzUeSlGvDpIaO";
static_assert(sizeof kAlphabet == 65);
// No password inflates beyond this; a longer result is damaged data.
constexpr unsigned kMaxPlain = 4096;

// strchr also finds the closing zero of the alphabet, hence the test of c. A character outside the
// alphabet counts as 0, like 'K', and raises nothing here.
int SymbolValue(char c)
{
    const char* at = std::strchr(kAlphabet, c);
    return at && c ? static_cast<int>(at - kAlphabet) : 0;
}


} // namespace

SecretText::~SecretText()
{
    Clear();
}

SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_))
{
    other.Clear();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    Clear();
    text_ = std::move(other.text_);
    other.Clear();
    return *this;
}

void SecretText::Clear()
{
    Wipe(text_);
}

std::string NetCodeCodec::Encode(std::string_view plain)
{
    std::random_device device;
    std::mt19937 generator(device());
    char prefix[8];
    // Padding keeps the prefix at three characters, 7 becoming two blanks and a 7, since Decode
    // cuts off exactly three.
    std::snprintf(prefix, sizeof prefix, "%3d", static_cast<int>(generator() % 1000));
    std::string input = prefix;
    input.append(plain);
    MemoryByteSource source(input.c_str(), input.size() + 1);
    MemoryByteSink sink;
    ZlibCodec().Deflate(&sink, &source, 0);
    Wipe(input);

    size_t m = sink.Length();
    std::vector<unsigned char> bytes(sink.Data(), sink.Data() + m);
    bytes.resize((m + 2) / 3 * 3, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= kMask[i % 3];
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text += kAlphabet[(group >> shift) & 63];
    }
    // Symbols that carry only padding are dropped: 4 bytes padded to 6 give 8 symbols, of which
    // (16 + 2) / 3 = 6 stay, and Decode gets 6 * 3 / 4 = 4 bytes back.
    text.resize((4 * m + 2) / 3);
    Wipe(bytes);
    return text;
}

SecretText NetCodeCodec::Decode(std::string_view encoded)
{
    size_t count = encoded.size() * 3 / 4;
    std::vector<unsigned char> bytes((encoded.size() + 3) / 4 * 3, 0);
    for (size_t i = 0; i < encoded.size(); i += 4) {
        unsigned group = 0;
        for (size_t k = 0; k < 4; ++k)
            group = group << 6 | (i + k < encoded.size() ? SymbolValue(encoded[i + k]) : 0);
        bytes[i / 4 * 3] = static_cast<unsigned char>(group >> 16);
        bytes[i / 4 * 3 + 1] = static_cast<unsigned char>(group >> 8);
        bytes[i / 4 * 3 + 2] = static_cast<unsigned char>(group);
    }
    bytes.resize(count);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= kMask[i % 3];
    MemoryByteSource source(bytes.data(), bytes.size());
    MemoryByteSink sink;
    try {
        ZlibCodec().Inflate(&sink, &source, kMaxPlain);
    } catch (...) {
        Wipe(bytes);
        throw;
    }
    Wipe(bytes);
    const char* plain = reinterpret_cast<const char*>(sink.Data());
    // The packed zero ends the text. Three characters are a bare prefix and give an empty result;
    // fewer cannot come from Encode.
    size_t length = plain ? strnlen(plain, sink.Length()) : 0;
    if (length < 3)
        throw KwStreamException(-3, "NetCode");
    return SecretText(std::string_view(plain + 3, length - 3));
}
