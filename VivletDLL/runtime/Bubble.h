// The template of a speech bubble: the sequences run when it appears and when it goes, the delay
// of its text, and one line per text line with the line's font and placement.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"
#include "mfc/CList.h"

#include <cstdint>

class Font;

class BubbleLine : public CObject, public DObject {
    DECLARE_ARCHIVED(BubbleLine)
public:
    BubbleLine() = default;

    // The line's glyph font; not owned.
    Font* GetFont() const { return m_font; }
    short GetXOffset() const { return m_xOffset; }
    short GetYOffset() const { return m_yOffset; }
    int GetAlign() const { return m_align; }
    short GetMaxwidth() const { return m_maxWidth; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    Font* m_font = nullptr;
    int16_t m_xOffset = 0;
    int16_t m_yOffset = 0;
    int m_align = 1;
    int16_t m_maxWidth = 0;
};

class Bubble : public CObject, public DObject {
    DECLARE_ARCHIVED(Bubble)
public:
    Bubble() = default;
    // Destroys the lines.
    ~Bubble() override;

    // Case-sensitive; false for a bubble without a name.
    bool IsNamed(const char* name) const;
    const char* GetName() const { return m_name; }
    const char* GetSequenceName() const { return m_appearSequence; }
    const char* GetToDieSequenceName() const { return m_dieSequence; }
    int GetTextDelay() const { return m_textDelay; }
    CObList* GetLineList() { return &m_lines; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    const char* m_name = nullptr; // pooled strings
    const char* m_appearSequence = nullptr;
    const char* m_dieSequence = nullptr;
    int32_t m_textDelay = 0;
    CObList m_lines;
};
