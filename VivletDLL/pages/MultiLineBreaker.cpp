/*
 * Fills each line greedily: a word is peeked at the read position and measured with the line so
 * far, and the position moves on only once the word is accepted, so a refused word starts the next
 * line. The read position carries over between calls, so lines must be asked for in order.
 */
#include "pages/MultiLineBreaker.h"

#include <cstring>

namespace {

// The hyphen appears twice in the original set; once is enough.
constexpr char kDelimiters[] = " /\\,.?-><+)\n";

} // namespace

MultiLineBreaker::MultiLineBreaker(const char* text) : m_text(text ? text : "") {}

void MultiLineBreaker::PeekWord(CString& word, char& delimiter) const
{
    const char* start = static_cast<const char*>(m_text) + m_pos;
    size_t n = std::strcspn(start, kDelimiters);
    word = CString(start, static_cast<int>(n));
    delimiter = start[n];
}

CString MultiLineBreaker::NextLine(int maxWidth, bool last, const Measure& width, int& fits)
{
    CString line;
    fits = 1;
    bool blocked = false;
    while (HasPending()) {
        CString word;
        char delimiter = 0;
        PeekWord(word, delimiter);
        const bool breaking = delimiter == ' ' || delimiter == '\n';
        CString candidate = word;
        if (delimiter && !breaking)
            candidate += delimiter;
        // Reaching maxWidth already counts as too wide. At one pixel a character and maxWidth 10,
        // "hello " takes 6 and adding "world" makes 11, so the line ends there.
        if (width(line + candidate) >= maxWidth) {
            fits = 0;
            blocked = true;
            break;
        }
        line += word;
        if (delimiter && delimiter != '\n')
            line += delimiter;
        m_pos += word.GetLength() + (delimiter ? 1 : 0);
        if (delimiter == '\n')
            break;
    }
    if (blocked && line.IsEmpty()) {
        CString word;
        char delimiter = 0;
        PeekWord(word, delimiter);
        int n = word.GetLength();
        while (n > 0 && width(word.Left(n)) > maxWidth)
            --n;
        line = word.Left(n);
        m_pos += n;
    }
    if (last && HasPending()) {
        line += "...";
        // Each pass removes the character just ahead of the dots, down to one character and the
        // dots.
        while (width(line) > maxWidth && line.GetLength() >= 5)
            line.Delete(line.GetLength() - 4);
    }
    return line;
}
