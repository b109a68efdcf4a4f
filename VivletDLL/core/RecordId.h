// Ids of the gallery's records (galleries, folder entries, design sets): ints from 0 to the
// largest an int holds, and -1 for none. Every id read back (a database row, a setting, a list
// of ids) comes through here, so that one beyond an int, or below 0, is none: cut to an int it
// would be another record's id, or a negative one under which the next set's files would land.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

constexpr int kNoRecordId = -1;

constexpr int RecordIdOf(int64_t value)
{
    return value >= 0 && value <= INT_MAX ? static_cast<int>(value) : kNoRecordId;
}

// A text of decimal digits, with blanks around them: its id; any other text is none.
inline int RecordIdOfText(const char* text)
{
    if (!text)
        return kNoRecordId;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text < '0' || *text > '9')
        return kNoRecordId;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    return errno == 0 && *end == 0 ? RecordIdOf(value) : kNoRecordId;
}

// An id at the start of a text by atoi's rules (blanks, a sign, the digits that follow; 0 when
// there are none), as lists of ids are read: one outside an int's ids is none.
inline int RecordIdAtStart(const char* text)
{
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    return errno == ERANGE ? kNoRecordId : RecordIdOf(value);
}
