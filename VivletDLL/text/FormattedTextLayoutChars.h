// Character classes of the layout and drawing, as the C locale has them, for 8-bit codes.
#pragma once

// Tab, line feed, vertical tab, form feed, carriage return and space.
inline bool IsSpaceChar(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

inline bool IsControlChar(unsigned char c)
{
    return c < 32 || c == 127;
}
