// Breaks a text into lines of a given pixel width, between words, as the multi-line texts of a
// page show it: a word keeps the delimiter that follows it, a line feed ends a line, a word wider
// than a line is split, and the last line ends with "..." when text is left over.
#pragma once

#include "mfc/CString.h"

#include <functional>

class MultiLineBreaker {
public:
    using Measure = std::function<int(const CString&)>;

    explicit MultiLineBreaker(const char* text);

    // The next line; fits is cleared when a word did not fit on it. On the last line, text left
    // over is cut off with "...".
    CString NextLine(int maxWidth, bool last, const Measure& width, int& fits);
    bool HasPending() const { return m_pos < m_text.GetLength(); }

private:
    // The word at the read position and the delimiter after it (0 at the end of the text).
    void PeekWord(CString& word, char& delimiter) const;

    CString m_text;
    int m_pos = 0;
};
