/*
 * Builds one set of 256-entry lookup tables for single-byte characters and answers class and case
 * queries from it. The constructor fills the tables from inclusive code ranges, and the query
 * functions index them through Get(), apart from IsSpace, which compares codes directly. A code
 * may belong to no class: 160 is neither space, punctuation nor word character.
 */
#include "text/CharTables.h"

#include <array>
#include <tuple>
#include <utility>

namespace {

struct Tables {
    std::array<unsigned char, 256> wordClass{};
    std::array<bool, 256> punctuation{};
    std::array<bool, 256> upper{};
    std::array<bool, 256> lower{};
    std::array<unsigned char, 256> toLower{};
    std::array<unsigned char, 256> toUpper{};

    Tables()
    {
        auto range = [](auto& table, int first, int last, auto value) {
            // The int counter lets a range end at 255; an unsigned char would wrap to 0 and never
            // leave the loop.
            for (int c = first; c <= last; ++c)
                table[c] = value;
        };
        for (auto [first, last] : {std::pair{48, 57}, {65, 90}, {97, 122}, {138, 138}, {140, 140}, {142, 142},
                                   {154, 154}, {156, 156}, {158, 159}, {192, 214}, {216, 246}, {248, 255}})
            range(wordClass, first, last, 1);
        for (auto [first, last] : {std::pair{33, 47}, {58, 64}, {91, 96}, {123, 126}, {128, 128}, {130, 137},
                                   {139, 139}, {145, 153}, {155, 155}, {161, 191}, {215, 215}, {247, 247}})
            range(punctuation, first, last, true);
        for (int c = 0; c < 256; ++c)
            toLower[c] = toUpper[c] = static_cast<unsigned char>(c);
        // Upper-case ranges and the lower-case ranges they map to.
        for (auto [first, last, lowerFirst] : {std::tuple{65, 90, 97}, {138, 138, 154}, {140, 140, 156},
                                               {142, 142, 158}, {159, 159, 255}, {192, 214, 224},
                                               {216, 222, 248}})
            for (int c = first; c <= last; ++c) {
                // Each range keeps a fixed distance to its partner, so 192 gives 224 and 222 gives
                // 254. 223 is in no range, so it keeps itself as both case forms.
                int l = lowerFirst + (c - first);
                upper[c] = lower[l] = true;
                toLower[c] = static_cast<unsigned char>(l);
                toUpper[l] = static_cast<unsigned char>(c);
            }
    }
};

const Tables& Get()
{
    // Built on the first query, so callers need no setup call.
    static const Tables tables;
    return tables;
}

} // namespace

namespace CharTables {

bool IsSpace(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }
int WordClass(unsigned char c) { return Get().wordClass[c]; }
bool IsAlphaNumeric(unsigned char c) { return Get().wordClass[c] == 1; }
bool IsPunctuation(unsigned char c) { return Get().punctuation[c]; }
bool IsUpper(unsigned char c) { return Get().upper[c]; }
bool IsLower(unsigned char c) { return Get().lower[c]; }
bool IsLetter(unsigned char c) { return IsUpper(c) || IsLower(c) || c == 223; }
unsigned char ToLower(unsigned char c) { return Get().toLower[c]; }
unsigned char ToUpper(unsigned char c) { return Get().toUpper[c]; }

} // namespace CharTables
