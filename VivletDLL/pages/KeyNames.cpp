/*
 * Builds one table of key names per language and serves single entries from it. Indices below 256
 * are Windows virtual key codes, and the last six are prefixes to be joined with another key's
 * name. Each language starts from the common entries and adds its own. The strings are fragments
 * with marker bytes, so a caller joins them first and passes the result through Normalise.
 */
#include "pages/KeyNames.h"

#include "core/LocString.h"

#include <array>

namespace {

// Macros, not constants, so that the markers merge with the neighbouring literals at compile time.
#define K "\001"
#define W "\002"

using Table = std::array<const char*, KeyNames::kEntries>;

// What the three languages share: arrows, the blank, number pad and function keys.
void FillCommon(Table& t)
{
    t[9] = "Tab";
    t[19] = "pause";
    t[27] = "esc";
    t[32] = "       ";
    t[37] = "\xAC";
    t[38] = "\xAD";
    t[39] = "\xAE";
    t[40] = "\xAF";
    t[93] = "Apps";
    static const char* const pad[] = {W "num " K "0", W "num " K "1", W "num " K "2", W "num " K "3",
                                      W "num " K "4", W "num " K "5", W "num " K "6", W "num " K "7",
                                      W "num " K "8", W "num " K "9"};
    // The number pad digits have consecutive codes from 96 on, so digit 7 goes to entry 103.
    for (int i = 0; i < 10; ++i)
        t[96 + i] = pad[i];
    t[106] = W "Num " K "*";
    t[107] = W "Num " K "+";
    t[109] = W "Num " K "-";
    t[110] = W "Num " K ".";
    t[111] = W "Num " K "/";
    static const char* const f[] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
                                    "f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24"};
    for (int i = 0; i < 24; ++i)
        t[112 + i] = f[i];
    t[144] = "Num";
}

Table MakeEnglish()
{
    // The braces set all entries to null, which is how a key without a name is told apart later.
    Table t{};
    FillCommon(t);
    t[8] = "back";
    t[13] = "Enter";
    t[16] = "shift";
    t[17] = "ctrl";
    t[18] = "alt";
    t[20] = "shift lock";
    t[33] = "page up";
    t[34] = "page down";
    t[35] = "end";
    t[36] = "home";
    t[42] = "print";
    t[45] = "insert";
    t[46] = "delete";
    t[91] = W "left " K "Windows";
    t[92] = W "right " K "Windows";
    t[145] = "scroll";
    // Entries 160 to 165 follow the order of the modifier bits, as the prefixes from 256 do, so a
    // caller can add the bit number to either base.
    t[160] = W "Left " K "shift";
    t[161] = W "Right " K "shift";
    t[162] = W "Left " K "ctrl";
    t[163] = W "Right " K "ctrl";
    t[164] = W "left " K "alt";
    t[165] = W "right " K "alt";
    // The prefix ends by opening a key part, so the name appended to it needs no marker of its
    // own.
    t[256] = W "left " K "shift" W " + " K;
    t[257] = W "right " K "shift" W " + " K;
    t[258] = W "left " K "ctrl" W " + " K;
    t[259] = W "right " K "ctrl" W " + " K;
    t[260] = W "left " K "alt" W " + " K;
    t[261] = W "right " K "alt" W " + " K;
    return t;
}

Table MakeGerman()
{
    Table t{};
    FillCommon(t);
    // The literal is split because a hex escape takes in all hex digits that follow, and the c
    // would become part of the number.
    t[8] = "r\xFC" "ck";
    t[13] = "Enter";
    t[16] = "gross";
    t[17] = "strg";
    t[18] = "alt";
    t[20] = "Feststell";
    t[33] = "Bild \xAD";
    t[34] = "Bild \xAF";
    t[35] = "ende";
    t[36] = "pos 1";
    t[42] = "druck";
    t[45] = "einfg";
    t[46] = "entf";
    t[91] = W "Linke " K "Windows";
    t[92] = W "Rechte " K "Windows";
    t[145] = "Rollen";
    t[160] = W "Linke " K "gross";
    t[161] = W "Rechte " K "gross";
    t[162] = W "Linke " K "Strg";
    t[163] = W "Rechte " K "Strg";
    t[164] = "Alt";
    t[165] = "Alt gr";
    t[256] = W "linke " K "gross" W " + " K;
    t[257] = W "rechte " K "gross" W " + " K;
    t[258] = W "linke " K "strg" W " + " K;
    t[259] = W "rechte " K "strg" W " + " K;
    t[260] = "alt" W " + " K;
    t[261] = "alt gr" W " + " K;
    return t;
}

Table MakeFrench()
{
    Table t{};
    FillCommon(t);
    t[8] = "retour";
    t[13] = "Entr\xE9" "e";
    t[16] = "maj";
    t[17] = "ctrl";
    t[18] = "alt";
    t[20] = "verr maj";
    t[33] = "page haut";
    t[34] = "page bas";
    t[35] = "fin";
    t[36] = "origine";
    t[42] = "Imp ec";
    t[45] = "inser";
    t[46] = "suppr";
    // The side follows the key here. Alone, the name becomes 0x01 "Windows" 0x02 " gauche" in
    // Normalise, which adds the first marker and drops the blank and marker at the end.
    t[91] = "Windows" W " gauche " K;
    t[92] = "Windows" W " droite " K;
    t[145] = "d\xE9" "fil";
    t[160] = "maj" W " gauche " K;
    t[161] = "maj" W " droite " K;
    t[162] = "ctrl" W " gauche " K;
    t[163] = "ctrl" W " droite " K;
    t[164] = "alt";
    t[165] = "alt gr";
    t[256] = "maj" W " gauche + " K;
    t[257] = "maj" W " droite + " K;
    t[258] = "ctrl" W " gauche + " K;
    t[259] = "ctrl" W " droite + " K;
    t[260] = "alt" W " + " K;
    t[261] = "alt gr" W " + " K;
    return t;
}

#undef K
#undef W

} // namespace

namespace KeyNames {

const char* Entry(int language, int index)
{
    // The tables are built on the first call and kept; their entries point to literals, so a
    // returned pointer stays valid.
    static const Table english = MakeEnglish();
    static const Table german = MakeGerman();
    static const Table french = MakeFrench();
    if (index < 0 || index >= kEntries)
        return nullptr;
    switch (language) {
    case LocString::German: return german[index];
    case LocString::French: return french[index];
    default: return english[index];
    }
}

// Expects a joined name. "Tab" becomes 0x01 "Tab" 0x02, while an empty name stays empty and gets
// no markers.
void Normalise(std::string& name)
{
    if (name.empty())
        return;
    if (name[0] != '\002')
        name.insert(name.begin(), '\001');
    // A prefix or name that ended by opening a key part with nothing after it loses that marker
    // together with the blank before it.
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, " \001") == 0)
        name.resize(name.size() - 2);
    if (!name.empty() && name.back() == '\001')
        name.pop_back();
    // Only the last marker counts: if it opened a key part, a closing 0x02 is added so that text
    // appended later shows as plain words.
    size_t last = name.find_last_of("\001\002");
    if (last != std::string::npos && name[last] == '\001')
        name.push_back('\002');
}

} // namespace KeyNames
