// The common protocol of the picture filters: a filter answers what result it needs, the base
// creates or re-uses that result, lets the filter compute the result rows from the source rows,
// and gives the result its original size and hot spot.
#pragma once

#include "win32/Gdi.h"

#include <cstdint>
#include <functional>

class PDibPicture;

// Sources and results are a PDibPicture or a colour and a mask DIB (either may be null), so every
// public filter operation comes in four forms. Row tables hold row 0 (the bottom row) first; masks
// are 0 opaque, 255 transparent. A refused source or result returns -1 and touches nothing.
class PictureCalc {
public:
    virtual ~PictureCalc() = default;

    // Asked between the result's rows (or lines) by the filters that take long; once it answers
    // true the filter stops where it is and its call answers 1, the result's pixels unfinished.
    void SetAbortCheck(std::function<bool()> check) { m_abortCheck = std::move(check); }
    // Whether the last call refused for want of the memory for its result.
    bool RanOutOfMemory() const { return m_noMemory; }

protected:
    int Do(PDibPicture* source, PDibPicture** result);
    int Do(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result);
    int Do(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask);
    int Do(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
        BITMAPINFOHEADER** resultMask);

    // Bytes of one row of a DIB of this depth (-8 counts as 8), whole 32-bit words.
    static int Stride(const BITMAPINFOHEADER* dib);
    static int Width(const BITMAPINFOHEADER* dib) { return dib ? static_cast<int>(dib->biWidth) : 0; }
    static int Height(const BITMAPINFOHEADER* dib);
    static int Bits(const BITMAPINFOHEADER* dib);

    // Answers the result's depth, size and planes; non-zero refuses the source.
    virtual int NeedDestSize(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask,
        uint8_t** maskRows, int hotX, int hotY, int origWidth, int origHeight, int& bits, int& width, int& height,
        int& withData, int& withMask);
    virtual int Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER* resultMask,
        uint8_t** resultMaskRows);
    virtual int SetNewOrigSize(int width, int height, int& newWidth, int& newHeight);
    virtual int SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY);
    // Filters that read every source row before writing the result row of the same index may
    // take their source as their result.
    virtual bool WorksInPlace() const { return false; }
    bool Aborted() const { return m_abortCheck && m_abortCheck(); }
    // A filter whose own work buffers could not be made refuses for want of memory.
    void NoteNoMemory() { m_noMemory = true; }

private:
    std::function<bool()> m_abortCheck;
    bool m_noMemory = false;
    struct Source;
    struct Answer;
    int Ask(const Source& source, int hotX, int hotY, int origWidth, int origHeight, Answer& answer);
    bool PreparePicture(PDibPicture** result, const Source& source, const Answer& answer);
    bool PrepareDibs(BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask, const Source& source,
        const Answer& answer);
    int Run(const Source& source, PDibPicture* result);
    int Run(const Source& source, BITMAPINFOHEADER* resultColour, BITMAPINFOHEADER* resultMask);
};
