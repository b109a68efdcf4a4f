// The RTF reader's keyword table: every control word it knows with its control-word class and
// minor number, in table order, ended by an entry without a name. Lookups compare the sum of the
// name's characters first and take the first entry that matches.
#pragma once

struct RTFKeyword {
    static constexpr int AutoMinor = -2; // numbered when the table is first used
    static constexpr int MaxMinor = 348;

    int keywordClass;
    int minor;
    const char* name;
    int hash = 0;
};

// The table, its hashes filled; the first call fills them.
const RTFKeyword* RTFKeywordTable();
// The first entry named so (case matters), or null.
const RTFKeyword* FindRTFKeyword(const char* name);
int RTFKeywordCount();
