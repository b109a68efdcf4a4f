// The RTF reader's keyword table: every control word it knows with its control-word class and
// minor number, in table order, ended by an entry without a name; each entry keeps the sum of its
// name's characters. Lookups take the first entry that matches, comparing names only among the
// entries of the name's bucket (a hash of its letters and length).
#pragma once

struct RTFKeyword {
    static constexpr int AutoMinor = -2; // numbered when the table is first used
    static constexpr int MaxMinor = 348;

    int keywordClass;
    int minor;
    const char* name;
    int hash = 0;
};

#include <cstddef>

// The table, its hashes filled; the first call fills them.
const RTFKeyword* RTFKeywordTable();
// The first entry named so (case matters), or null.
const RTFKeyword* FindRTFKeyword(const char* name);
const RTFKeyword* FindRTFKeyword(const char* name, size_t length);
int RTFKeywordCount();
