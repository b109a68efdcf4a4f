/*
 * Maps RTF control words to a class and a minor number through a static table with a chained hash
 * index beside it. The first lookup or table request numbers the open entries and links each entry
 * into its bucket; after that the data is only read. Lookups hash the name, walk that bucket's
 * chain by entry index and return a pointer into the table, so the result lives as long as the
 * process. New entries must stand before the nameless end entry, where the filling loops stop.
 */
#include "text/RTFKeywords.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Marks a minor number that is filled in at first use. That number depends on the entry's place,
// so inserting an entry can shift the open numbers after it; code that needs one of them must look
// the word up. Entries may share a number: "cell" and "nestcell" both hold 66, so a reader that
// goes by the number treats them alike.
constexpr int A = RTFKeyword::AutoMinor;

// Classes in table order; minor numbers that the readers act on are given, the others are
// numbered once, from the numbers nothing else holds.
RTFKeyword g_table[] = {
    // 8 special characters
    { 8, A, "chpict" }, { 8, A, "chdate" }, { 8, A, "chtime" }, { 8, A, "chpgn" }, { 8, A, "chftn" },
    { 8, A, "chatn" }, { 8, A, "chftnsep" }, { 8, A, "chftnsepc" }, { 8, 57, "|" }, { 8, 58, "~" },
    { 8, 59, "-" }, { 8, 60, "_" }, { 8, 66, "cell" }, { 8, 67, "row" }, { 8, 66, "nestcell" }, { 8, 67, "nestrow" }, { 8, 63, "par" }, { 8, 63, "\n" },
    { 8, 63, "\r" }, { 8, 64, "sect" }, { 8, 61, "page" }, { 8, 74, "column" }, { 8, 62, "line" },
    { 8, 65, "tab" }, { 8, 75, "*" }, { 8, A, "vern" }, { 8, A, "creatim" }, { 8, A, "revtim" },
    { 8, A, "printim" }, { 8, A, "buptim" }, { 8, A, "edmins" }, { 8, A, "yr" }, { 8, A, "mo" }, { 8, A, "dy" },
    { 8, A, "hr" }, { 8, A, "min" }, { 8, A, "nofpages" }, { 8, A, "nofwords" }, { 8, A, "nofchars" },
    { 8, A, "id" }, { 8, 91, "endash" }, { 8, A, "chdpl" }, { 8, A, "chdpa" }, { 8, A, "sectnum" },
    { 8, A, "softpage" }, { 8, A, "softcol" }, { 8, A, "softline" }, { 8, A, "softlheight" },
    { 8, 99, "emdash" }, { 8, 100, "emspace" }, { 8, 101, "enspace" }, { 8, 102, "bullet" },
    { 8, 103, "lquote" }, { 8, 104, "rquote" }, { 8, 105, "ldblquote" }, { 8, 106, "rdblquote" },
    { 8, 107, ":" }, { 8, 108, "'" }, { 8, A, "ltrmark" }, { 8, A, "rtlmark" }, { 8, A, "zwj" },
    { 8, A, "zwnj" },
    // 14 character properties
    { 14, 241, "plain" }, { 14, 242, "b" }, { 14, 243, "i" }, { 14, 244, "strike" }, { 14, A, "outl" },
    { 14, A, "shad" }, { 14, A, "scaps" }, { 14, A, "caps" }, { 14, A, "v" }, { 14, 250, "f" },
    { 14, 251, "fcharset" }, { 14, 252, "fs" }, { 14, A, "expnd" }, { 14, 254, "ul" }, { 14, A, "ulw" },
    { 14, A, "uld" }, { 14, A, "uldb" }, { 14, 258, "ulnone" }, { 14, A, "up" }, { 14, A, "dn" },
    { 14, A, "revised" }, { 14, 262, "cf" }, { 14, A, "cb" }, { 14, A, "gray" }, { 14, -1, "cgrid" },
    { 14, -1, "outlinelevel" },
    // 13 paragraph properties
    { 13, 200, "pard" }, { 13, 201, "s" }, { 13, 202, "ql" }, { 13, 203, "qr" }, { 13, 204, "qj" },
    { 13, 205, "qc" }, { 13, 206, "fi" }, { 13, 207, "li" }, { 13, 208, "ri" }, { 13, A, "sb" }, { 13, A, "sa" },
    { 13, A, "sl" }, { 13, A, "intbl" }, { 13, A, "keep" }, { 13, A, "keepn" }, { 13, A, "sbys" },
    { 13, A, "pagebb" }, { 13, A, "noline" }, { 13, 218, "tx" }, { 13, 219, "tqr" }, { 13, 220, "tqc" },
    { 13, 221, "tqdec" }, { 13, A, "tb" }, { 13, A, "brdrt" }, { 13, A, "brdrb" }, { 13, A, "brdrl" },
    { 13, A, "brdrr" }, { 13, A, "bar" }, { 13, A, "box" }, { 13, A, "brdrbtw" }, { 13, A, "brdrs" },
    { 13, A, "brdrth" }, { 13, A, "brdrsh" }, { 13, A, "brdrdb" }, { 13, A, "brdrdot" }, { 13, A, "brdrhair" },
    { 13, A, "tldot" }, { 13, A, "tlhyph" }, { 13, A, "tlul" }, { 13, A, "tlth" }, { 13, A, "brsp" },
    // 11 section properties
    { 11, A, "sectd" }, { 11, A, "sbknone" }, { 11, A, "sbkcol" }, { 11, A, "sbkpage" }, { 11, A, "sbkeven" },
    { 11, A, "sbkodd" }, { 11, A, "pgncont" }, { 11, A, "pgnstarts" }, { 11, A, "pgnrestart" },
    { 11, A, "pgndec" }, { 11, A, "pgnucrm" }, { 11, A, "pgnlcrm" }, { 11, A, "pgnucltr" },
    { 11, A, "pgnlcltr" }, { 11, A, "pgnx" }, { 11, A, "pgny" }, { 11, A, "headery" }, { 11, A, "footery" },
    { 11, A, "linemod" }, { 11, A, "linex" }, { 11, A, "linestarts" }, { 11, A, "linerestart" },
    { 11, A, "lineppage" }, { 11, A, "linecont" }, { 11, A, "vertalt" }, { 11, A, "vertal" },
    { 11, A, "vertalc" }, { 11, A, "vertalj" }, { 11, A, "cols" }, { 11, A, "colsx" }, { 11, A, "linebetcol" },
    { 11, A, "endnhere" }, { 11, A, "titlepg" },
    // 10 document properties
    { 10, A, "paperw" }, { 10, A, "paperh" }, { 10, A, "margl" }, { 10, A, "margr" }, { 10, A, "margt" },
    { 10, A, "margb" }, { 10, A, "facingp" }, { 10, A, "gutter" }, { 10, A, "deftab" }, { 10, A, "widowctrl" },
    { 10, A, "hyphhotz" }, { 10, A, "endnotes" }, { 10, A, "enddoc" }, { 10, A, "ftnbj" }, { 10, A, "ftntj" },
    { 10, A, "ftnstart" }, { 10, A, "ftnrestart" }, { 10, A, "pgnstart" }, { 10, A, "linestart" },
    { 10, A, "landscape" }, { 10, A, "fracwidth" }, { 10, A, "nextfile" }, { 10, A, "template" },
    { 10, A, "makeback" }, { 10, A, "defformat" }, { 10, A, "revisions" }, { 10, A, "margmirror" },
    { 10, A, "revprop" }, { 10, A, "revbar" }, { 10, 152, "deflang" },
    // 9 style properties
    { 9, A, "sbasedon" }, { 9, A, "snext" }, { 9, A, "nowidctlpar" }, { 9, A, "widctlpar" },
    { 9, A, "adjustright" }, { 9, A, "adjustleft" }, { 9, 119, "lang" }, { 9, 120, "cgrid" }, { 9, A, "cs" },
    { 9, A, "additive" },
    // 15 picture properties
    { 15, A, "macpict" }, { 15, A, "wmetafile" }, { 15, A, "wbitmap" }, { 15, A, "picw" }, { 15, A, "pich" },
    { 15, 270, "picwgoal" }, { 15, 270, "picwGoal" }, { 15, 271, "pichgoal" }, { 15, 271, "pichGoal" },
    { 15, A, "picscalex" }, { 15, A, "picscaley" }, { 15, A, "picscaled" }, { 15, A, "piccropt" },
    { 15, A, "piccropb" }, { 15, A, "piccropl" }, { 15, A, "piccropr" }, { 15, A, "wbmbitspixel" },
    { 15, A, "wbmplanes" }, { 15, A, "wbmwidthbytes" }, { 15, A, "bin" },
    // 16 graphic properties
    { 16, A, "width" }, { 16, A, "height" },
    // 5 destinations
    { 5, A, "pict" }, { 5, A, "NeXTGraphic" }, { 5, A, "footnote" }, { 5, A, "header" }, { 5, A, "headerl" },
    { 5, A, "headerr" }, { 5, A, "headerf" }, { 5, A, "footer" }, { 5, A, "footerl" }, { 5, A, "footerr" },
    { 5, A, "footerf" }, { 5, A, "ftnsep" }, { 5, A, "ftnsepc" }, { 5, A, "ftncn" }, { 5, A, "info" },
    { 5, A, "stylesheet" }, { 5, A, "fonttbl" }, { 5, A, "colortbl" }, { 5, A, "annotation" }, { 5, A, "atnid" },
    { 5, A, "field" }, { 5, 23, "fldinst" }, { 5, 24, "fldrslt" }, { 5, A, "xe" }, { 5, A, "bxe" },
    { 5, A, "ixe" }, { 5, A, "txe" }, { 5, A, "rxe" }, { 5, A, "tc" }, { 5, A, "bkmkstart" }, { 5, A, "bkmkend" },
    { 5, A, "title" }, { 5, A, "subject" }, { 5, A, "author" }, { 5, A, "operator" }, { 5, A, "keywords" },
    { 5, A, "comment" }, { 5, A, "version" }, { 5, A, "doccomm" }, { 5, 41, "falt" },
    // 18 table-of-contents properties
    { 18, A, "tcf" }, { 18, A, "tcl" },
    // 6 font families
    { 6, A, "fnil" }, { 6, A, "froman" }, { 6, A, "fswiss" }, { 6, A, "fmodern" }, { 6, A, "fscript" },
    { 6, A, "fdecor" }, { 6, A, "ftech" },
    // 7 colour components
    { 7, 49, "red" }, { 7, 50, "green" }, { 7, 51, "blue" },
    // 4 character sets
    { 4, 1, "mac" }, { 4, 0, "ansi" }, { 4, 2, "pc" }, { 4, 3, "pca" },
    // 12 table properties
    { 12, A, "clbrdrb" }, { 12, A, "clbrdrt" }, { 12, A, "clbrdrl" }, { 12, A, "clbrdrr" }, { 12, A, "trowd" },
    { 12, A, "trql" }, { 12, A, "trqr" }, { 12, A, "trqc" }, { 12, A, "trgaph" }, { 12, A, "trrh" },
    { 12, A, "trleft" }, { 12, A, "cellx" }, { 12, A, "clmgf" }, { 12, A, "clmrg" },
    // 17 field properties
    { 17, A, "flddirty" }, { 17, A, "fldedit" }, { 17, A, "fldlock" }, { 17, A, "fldpriv" },
    // 19 position properties
    { 19, A, "posx" }, { 19, A, "posxc" }, { 19, A, "posxi" }, { 19, A, "posxl" }, { 19, A, "posxo" },
    { 19, A, "posxr" }, { 19, A, "posy" }, { 19, A, "posyil" }, { 19, A, "posyt" }, { 19, A, "posyc" },
    { 19, A, "posyb" }, { 19, A, "absw" }, { 19, A, "dxfrtext" }, { 19, A, "pvmrg" }, { 19, A, "pvpg" },
    { 19, A, "phmrg" }, { 19, A, "phpg" }, { 19, A, "phcol" },
    // 2, 3
    { 2, -1, "rtf" }, { 3, -1, "deff" },
    // 21 numbering properties
    { 21, 309, "pntxtb" }, { 21, 310, "pntxta" }, { 21, 311, "pntext" }, { 21, 312, "pn" }, { 21, 313, "pnlvlblt" },
    { 21, A, "pnlvl" }, { 21, A, "pnlvlbody" }, { 21, A, "pnlvlcont" }, { 21, A, "pnnumonce" },
    { 21, A, "pnacross" }, { 21, A, "pnhang" }, { 21, A, "pnrestart" }, { 21, A, "pncard" }, { 21, A, "pndec" },
    { 21, A, "pnucltr" }, { 21, A, "pnucrm" }, { 21, A, "pnlcltr" }, { 21, A, "pnlcrm" }, { 21, A, "pnord" },
    { 21, A, "pnordt" }, { 21, A, "pnb" }, { 21, A, "pni" }, { 21, A, "pncaps" }, { 21, A, "pnscaps" },
    { 21, A, "pnul" }, { 21, A, "pnuld" }, { 21, A, "pnuldb" }, { 21, A, "pnulnone" }, { 21, A, "pnulw" },
    { 21, A, "pnstrike" }, { 21, A, "pncf" }, { 21, A, "pnf" }, { 21, A, "pnfs" }, { 21, A, "pnindent" },
    { 21, A, "pnsp" }, { 21, A, "pnprev" }, { 21, A, "pnqc" }, { 21, A, "pnql" }, { 21, A, "pnqr" },
    { 21, A, "pnstart" },
    // end entry
    { 0, -1, nullptr },
};

// Sums the characters as signed values, so "tab" gives 116 + 97 + 98 = 311, and the same letters
// in another order give the same sum. The lookup below does not use it; it only fills the entry's
// hash field.
int HashOf(const char* name)
{
    int hash = 0;
    for (const char* p = name; *p; ++p)
        hash += static_cast<signed char>(*p);
    return hash;
}

// One less than the array, because the end entry has no name and gets no place in the index
// arrays.
constexpr int kCount = static_cast<int>(sizeof g_table / sizeof g_table[0]) - 1;
constexpr unsigned kBuckets = 1024; // more than twice the entries: most buckets hold one

// The 32-bit FNV-1a hash, reduced to a bucket. Filling and lookup must both go through it, or a
// name would be sought in a chain it was never linked into. Unsigned arithmetic wraps by
// definition, and the cast to unsigned char keeps bytes above 127 from being sign-extended before
// the xor.
unsigned BucketOf(const char* name, size_t length)
{
    unsigned h = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return h % kBuckets;
}

// The entries of each bucket in table order: the first, and after each the next; -1 ends.
int g_firstOfBucket[kBuckets];
int g_nextOfBucket[kCount];
// One byte each, so a keyword's name must stay below 256 characters to be found.
unsigned char g_length[kCount];

} // namespace

const RTFKeyword* RTFKeywordTable()
{
    // Once per process, on the UI thread (the first reader's constructor).
    static bool filled = false;
    // No lock guards the filling, and the flag is set before the work is done, so the first call
    // must return before another thread asks.
    if (!filled) {
        filled = true;
        // The given numbers are marked in a pass of their own before one is handed out; otherwise
        // an early open entry could take a number that a later entry holds. With 0 to 3 held by
        // the character sets further down, the first open entry, "chpict", gets 4 and "chdate"
        // gets 5. A given number must not exceed MaxMinor, the last slot of this array.
        bool taken[RTFKeyword::MaxMinor + 1] = {};
        for (RTFKeyword* k = g_table; k->name; ++k)
            if (k->minor >= 0)
                taken[k->minor] = true;
        int next = 0;
        // -1 means no entry, since 0 is the position of the first keyword.
        std::fill(std::begin(g_firstOfBucket), std::end(g_firstOfBucket), -1);
        std::fill(std::begin(g_nextOfBucket), std::end(g_nextOfBucket), -1);
        // The tail of each chain, needed only while filling. Linking at the tail keeps a chain in
        // table order, which settles names that occur twice: "cgrid" stands first with class 14
        // and minor -1, then with class 9 and minor 120, and a lookup returns the former.
        int lastOfBucket[kBuckets];
        std::fill(std::begin(lastOfBucket), std::end(lastOfBucket), -1);
        for (RTFKeyword* k = g_table; k->name; ++k) {
            k->hash = HashOf(k->name);
            const int i = static_cast<int>(k - g_table);
            const size_t length = std::strlen(k->name);
            g_length[i] = static_cast<unsigned char>(length);
            const unsigned bucket = BucketOf(k->name, length);
            if (lastOfBucket[bucket] == -1)
                g_firstOfBucket[bucket] = i;
            else
                g_nextOfBucket[lastOfBucket[bucket]] = i;
            lastOfBucket[bucket] = i;
            if (k->minor != RTFKeyword::AutoMinor)
                continue;
            // The search does not move back, so open numbers rise through the table and step over
            // the given ones: when it arrives at 23 it goes on to 25, because "fldinst" and
            // "fldrslt" hold 23 and 24.
            while (next <= RTFKeyword::MaxMinor && taken[next])
                ++next;
            k->minor = next;
            // Once the numbers run out, an entry is left with MaxMinor + 1, for which taken has no
            // slot.
            if (next <= RTFKeyword::MaxMinor)
                taken[next] = true;
        }
    }
    return g_table;
}

const RTFKeyword* FindRTFKeyword(const char* name)
{
    return FindRTFKeyword(name, std::strlen(name));
}

// Takes a length, so the name needs no terminator and may be part of a longer text. An empty or
// unknown name gives null.
const RTFKeyword* FindRTFKeyword(const char* name, size_t length)
{
    // Must come before the index arrays are read: until the table is filled they hold zeros, and a
    // chain of zeros would lead from entry 0 back to itself without end.
    const RTFKeyword* table = RTFKeywordTable();
    // In table order; names are compared only within the name's bucket.
    for (int i = g_firstOfBucket[BucketOf(name, length)]; i != -1; i = g_nextOfBucket[i])
        if (g_length[i] == length && std::memcmp(table[i].name, name, length) == 0)
            return &table[i];
    return nullptr;
}

// Counts entries, not distinct names: "cgrid" counts twice.
int RTFKeywordCount()
{
    return kCount;
}
