/*
 * Round-trips texts through the codec, checks the coded length against zlib's own output, and
 * expects damaged input to raise KwStreamException.
 */
#include "NetCodeCodec.h"
#include "core/KwStreamException.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>
#include <zlib.h>

TEST(NetCodeCodec, DecodesWhatItEncodedWhateverThePrefix)
{
    for (std::string plain : std::vector<std::string>{"abc", "", "p\xE4ss w\xF6rd;=\\", std::string(300, 'x')}) {
        std::string coded = NetCodeCodec::Encode(plain);
        EXPECT_EQ(NetCodeCodec::Decode(coded).Text(), plain);
        // Searching for an empty string succeeds at position 0, so the empty case looks for a byte
        // 1 instead.
        EXPECT_EQ(coded.find(plain.empty() ? "\x01" : plain), std::string::npos);
    }
    std::set<std::string> codes;
    for (int i = 0; i < 20; ++i)
        codes.insert(NetCodeCodec::Encode("abc"));
    EXPECT_GT(codes.size(), 1u) << "the random prefix varies the text";
}

TEST(NetCodeCodec, TheTextHasFourSymbolsForEveryThreeDeflatedBytes)
{
    // "abc" with its three-character prefix and terminator is 7 bytes before deflating.
    unsigned char out[64];
    uLongf m = sizeof out;
    ASSERT_EQ(compress(out, &m, reinterpret_cast<const Bytef*>("123abc"), 7), Z_OK);
    std::string coded = NetCodeCodec::Encode("abc");
    // Adding 2 before dividing rounds up: m = 16 gives 66 / 3 = 22 symbols, where plain division
    // of 64 gives 21.
    EXPECT_EQ(coded.size(), (4 * m + 2) / 3);
}

TEST(NetCodeCodec, DamagedTextsRaise)
{
    for (const char* damaged : {"", "abc", "!!!!!!!!!!!!", "KKKKKKKKKKKKKKKKKKKKKK"})
        EXPECT_THROW(NetCodeCodec::Decode(damaged), KwStreamException) << damaged;
}
