/*
 * Carries a filter from source planes to result planes: the sources are checked, the filter is
 * asked what result it needs, that result is created or reused, and only then are its rows
 * computed. The four entry points differ in whether source and result are pictures or bare DIBs,
 * and share the asking, preparing and running steps. Picture results afterwards receive an
 * original size and hot spot through two more hooks. Left as they are here, the hooks amount to a
 * plain copy.
 */
#include "imaging/PictureCalc.h"

#include "imaging/PDibLayout.h"
#include "imaging/PDibPicture.h"

#include "mfc/CException.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Runs make, which allocates a result; false when the memory was not there.
template <typename F>
bool NoMemoryThrown(F make)
{
    // Only the two out-of-memory exceptions turn into false; anything else thrown by make goes on
    // to the caller.
    try {
        make();
        return true;
    } catch (CMemoryException* e) {
        CExceptionGuard guard(e);
    } catch (const std::bad_alloc&) {
    }
    return false;
}

// Row addresses of a DIB, bottom row first.
std::vector<uint8_t*> RowsOf(BITMAPINFOHEADER* dib)
{
    // A null DIB gives an empty table. A DIB without rows still gets one entry, so that data()
    // points at real storage.
    std::vector<uint8_t*> rows(dib ? std::max<size_t>(PDibLayout::Rows(dib), 1) : 0);
    if (dib) {
        uint8_t** table = rows.data();
        PDibPicture::CreateRowPointer(static_cast<short>(dib->biBitCount), dib, &table);
    }
    return rows;
}

// The planes fit together: colour of 8 or 24 bits, mask of 8, the same size, no negative side.
bool PlanesFit(const BITMAPINFOHEADER* colour, const BITMAPINFOHEADER* mask)
{
    auto sane = [](const BITMAPINFOHEADER* dib) { return dib->biWidth >= 0 && dib->biHeight >= 0; };
    if (colour && (!sane(colour) || (colour->biBitCount != 8 && colour->biBitCount != 24)))
        return false;
    if (mask && (!sane(mask) || PDibLayout::Bits(mask->biBitCount) != 8 || mask->biBitCount == 0))
        return false;
    // Two null planes pass this test; with the default NeedDestSize they are refused in Ask,
    // because their depth comes out as 0.
    return !colour || !mask || (colour->biWidth == mask->biWidth && colour->biHeight == mask->biHeight);
}

} // namespace

struct PictureCalc::Source {
    BITMAPINFOHEADER* colour;
    uint8_t** colourRows;
    BITMAPINFOHEADER* mask;
    uint8_t** maskRows;
};

// Starts at zero, so a filter that accepts without setting a depth is refused by Ask.
struct PictureCalc::Answer {
    int bits = 0, width = 0, height = 0, withData = 0, withMask = 0;
};

int PictureCalc::Stride(const BITMAPINFOHEADER* dib)
{
    return dib ? static_cast<int>(PDibLayout::Stride(dib->biBitCount, dib->biWidth)) : 0;
}

int PictureCalc::Height(const BITMAPINFOHEADER* dib)
{
    return dib ? static_cast<int>(PDibLayout::Rows(dib)) : 0;
}

int PictureCalc::Bits(const BITMAPINFOHEADER* dib)
{
    return dib ? static_cast<int>(PDibLayout::Bits(dib->biBitCount)) : 0;
}

// Asks for a result of the source's own shape. Colour decides when present, otherwise the mask: a
// lone 40 by 30 mask gives 8 bits, 40 by 30, withData 0 and withMask 1.
int PictureCalc::NeedDestSize(BITMAPINFOHEADER* colour, uint8_t**, BITMAPINFOHEADER* mask, uint8_t**, int, int, int,
    int, int& bits, int& width, int& height, int& withData, int& withMask)
{
    BITMAPINFOHEADER* size = colour ? colour : mask;
    bits = Bits(size);
    width = Width(size);
    height = Height(size);
    withData = colour != nullptr;
    withMask = mask != nullptr;
    return 0;
}

// Row by row, as many rows and bytes as both sides hold.
int PictureCalc::Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
    BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER* resultMask, uint8_t** resultMaskRows)
{
    auto copy = [](BITMAPINFOHEADER* from, uint8_t** fromRows, BITMAPINFOHEADER* to, uint8_t** toRows) {
        if (!from || !fromRows || !to || !toRows)
            return;
        int rows = std::min(Height(to), Height(from));
        // Pixel bytes without the row padding, and no conversion between depths: 10 columns of 24
        // bits onto 10 of 8 bits give min(30, 10) = 10 bytes.
        size_t bytes = std::min<size_t>(size_t(Bits(to)) * std::max(Width(to), 0) / 8,
            size_t(Bits(from)) * std::max(Width(from), 0) / 8);
        // A result that is its own source shares row addresses, and memcpy must not be given
        // overlapping ranges, so those rows are skipped.
        for (int row = 0; row < rows; ++row)
            if (toRows[row] != fromRows[row])
                std::memcpy(toRows[row], fromRows[row], bytes);
    };
    copy(colour, colourRows, resultColour, resultColourRows);
    copy(mask, maskRows, resultMask, resultMaskRows);
    return 0;
}

int PictureCalc::SetNewOrigSize(int width, int height, int& newWidth, int& newHeight)
{
    newWidth = width;
    newHeight = height;
    return 0;
}

int PictureCalc::SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY)
{
    newHotX = hotX;
    newHotY = hotY;
    return 0;
}

// Zero means the answer may be used. A non-zero code of the filter goes back to the caller as it
// is; planes that do not fit, an illegal size or a depth other than 8 or 24 give -1.
int PictureCalc::Ask(const Source& source, int hotX, int hotY, int origWidth, int origHeight, Answer& answer)
{
    if (!PlanesFit(source.colour, source.mask))
        return -1;
    int code = NeedDestSize(source.colour, source.colourRows, source.mask, source.maskRows, hotX, hotY, origWidth,
        origHeight, answer.bits, answer.width, answer.height, answer.withData, answer.withMask);
    if (code != 0)
        return code;
    if (!PDibPicture::IsLegalSize(answer.width, answer.height) || (answer.bits != 8 && answer.bits != 24))
        return -1;
    return 0;
}

// When this returns false, m_noMemory tells the reason: set, an allocation failed; clear, the
// result was refused.
bool PictureCalc::PreparePicture(PDibPicture** result, const Source& source, const Answer& a)
{
    if (!result)
        return false;
    PDibPicture* picture = *result;
    if (!picture) {
        // Without the memory for it the out-pointer stays null.
        m_noMemory = !NoMemoryThrown([&] {
            *result = new PDibPicture(a.bits, std::max(a.width, 1), std::max(a.height, 1), a.withData, a.withMask);
        });
        return !m_noMemory;
    }
    BITMAPINFOHEADER* colour = picture->GetPic();
    bool sameSize = picture->GetXSize() == a.width && picture->GetYSize() == a.height;
    bool colourFits = a.withData ? colour && Bits(colour) == a.bits && sameSize : !colour && sameSize;
    // Reuse needs the exact set of planes: a fitting 24-bit picture without a mask is rebuilt when
    // the answer wants one, and so is one with a surplus mask.
    bool reuse = colourFits && (picture->GetMask() != nullptr) == (a.withMask != 0);
    // Null is excluded from both comparisons, since a mask-only source and a mask-only result
    // would otherwise count as sharing a colour plane.
    bool aliased = (colour && colour == source.colour) || (picture->GetMask() && picture->GetMask() == source.mask);
    // Rebuilding a shared plane could destroy rows still to be read, and even a fitting one suits
    // only a filter that reads each row before writing it.
    if (aliased && (!reuse || !WorksInPlace()))
        return false;
    // Without the memory the existing picture is left empty.
    m_noMemory = !reuse && !NoMemoryThrown([&] { picture->Reinit(a.bits, a.width, a.height, a.withData, a.withMask, 0); });
    return !m_noMemory;
}

// Works in three passes: judge both planes, free what cannot be kept, make what is lacking. A
// refusal in the first pass thus leaves both of the caller's DIBs as they were.
bool PictureCalc::PrepareDibs(BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask, const Source& source,
    const Answer& a)
{
    BITMAPINFOHEADER** outs[2] = {resultColour, resultMask};
    const bool wanted[2] = {a.withData != 0, a.withMask != 0};
    const int depth[2] = {a.bits, 8};
    bool keep[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        if (!outs[k]) {
            if (wanted[k])
                return false;
            continue;
        }
        BITMAPINFOHEADER* old = *outs[k];
        keep[k] = wanted[k] && old && Bits(old) == depth[k] && Width(old) == a.width && Height(old) == a.height
            && old->biHeight >= 0;
        // Each old plane is compared with both source planes, since a caller may hand in the
        // source's mask as the colour result.
        bool aliased = old && (old == source.colour || old == source.mask);
        if (aliased && (!keep[k] || !WorksInPlace()))
            return false;
    }
    for (int k = 0; k < 2; ++k) {
        if (!outs[k] || keep[k])
            continue;
        PDibPicture::DeleteDib(*outs[k]);
        *outs[k] = nullptr;
    }
    // A plane made here goes again when the other cannot be made.
    for (int k = 0; k < 2; ++k) {
        if (!outs[k] || keep[k] || !wanted[k])
            continue;
        if (!NoMemoryThrown([&] { *outs[k] = PDibPicture::CreateDib(depth[k], a.width, a.height); })) {
            m_noMemory = true;
            for (int made = 0; made < k; ++made)
                if (outs[made] && !keep[made]) {
                    PDibPicture::DeleteDib(*outs[made]);
                    *outs[made] = nullptr;
                }
            return false;
        }
    }
    return true;
}

// The result's rows are fetched only now, because PreparePicture may have rebuilt them. The change
// counter is raised whatever the code, since a filter stopped half way may already have altered
// pixels.
int PictureCalc::Run(const Source& source, PDibPicture* result)
{
    int code = Calculate(source.colour, source.colourRows, source.mask, source.maskRows, result->GetPic(),
        result->GetDataRowTable(), result->GetMask(), result->GetMaskRowTable());
    result->SetChanged();
    return code;
}

int PictureCalc::Run(const Source& source, BITMAPINFOHEADER* resultColour, BITMAPINFOHEADER* resultMask)
{
    std::vector<uint8_t*> colourRows = RowsOf(resultColour), maskRows = RowsOf(resultMask);
    return Calculate(source.colour, source.colourRows, source.mask, source.maskRows, resultColour,
        resultColour ? colourRows.data() : nullptr, resultMask, resultMask ? maskRows.data() : nullptr);
}

// Returns 0 when done, -1 when refused, otherwise the filter's own code. A non-zero code from
// Calculate still lets the original size and hot spot be set.
int PictureCalc::Do(PDibPicture* source, PDibPicture** result)
{
    m_noMemory = false;
    if (!source || !result)
        return -1;
    Source s{source->GetPic(), source->GetDataRowTable(), source->GetMask(), source->GetMaskRowTable()};
    Answer a;
    if (int code = Ask(s, source->GetHotX(), source->GetHotY(), source->GetOrigXSize(), source->GetOrigYSize(), a))
        return code;
    if (!PreparePicture(result, s, a))
        return -1;
    PDibPicture* picture = *result;
    int code = Run(s, picture);
    int width = picture->GetXSize(), height = picture->GetYSize();
    // With the default hook, a 100 by 80 source with an original size of 400 by 320 hands that on
    // if the flag is set; otherwise the result's own size becomes its original size.
    if (source->IsOrigSizeCalculated())
        SetNewOrigSize(source->GetOrigXSize(), source->GetOrigYSize(), width, height);
    else
        SetNewOrigSize(picture->GetXSize(), picture->GetYSize(), width, height);
    picture->SetOrigSize(width, height);
    int hotX = 0, hotY = 0;
    SetNewHotspot(source->GetHotX(), source->GetHotY(), hotX, hotY);
    picture->SetHotspot(hotX, hotY);
    return code;
}

int PictureCalc::Do(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result)
{
    m_noMemory = false;
    if (!result || !PlanesFit(colour, mask))
        return -1;
    std::vector<uint8_t*> colourRows = RowsOf(colour), maskRows = RowsOf(mask);
    Source s{colour, colour ? colourRows.data() : nullptr, mask, mask ? maskRows.data() : nullptr};
    BITMAPINFOHEADER* size = colour ? colour : mask;
    Answer a;
    // Bare DIBs carry no hot spot or original size, so 0, 0 and the planes' own size stand in.
    if (int code = Ask(s, 0, 0, Width(size), Height(size), a))
        return code;
    if (!PreparePicture(result, s, a))
        return -1;
    PDibPicture* picture = *result;
    int code = Run(s, picture);
    int width = 0, height = 0, hotX = 0, hotY = 0;
    SetNewOrigSize(picture->GetXSize(), picture->GetYSize(), width, height);
    picture->SetOrigSize(width, height);
    SetNewHotspot(0, 0, hotX, hotY);
    picture->SetHotspot(hotX, hotY);
    return code;
}

int PictureCalc::Do(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask)
{
    m_noMemory = false;
    if (!source)
        return -1;
    Source s{source->GetPic(), source->GetDataRowTable(), source->GetMask(), source->GetMaskRowTable()};
    Answer a;
    if (int code = Ask(s, source->GetHotX(), source->GetHotY(), source->GetOrigXSize(), source->GetOrigYSize(), a))
        return code;
    if (!PrepareDibs(resultColour, resultMask, s, a))
        return -1;
    // The out-pointers are read only after PrepareDibs, which may have put new DIBs there. One
    // that is itself null gets this far only for a plane the answer does not want.
    return Run(s, resultColour ? *resultColour : nullptr, resultMask ? *resultMask : nullptr);
}

int PictureCalc::Do(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
    BITMAPINFOHEADER** resultMask)
{
    m_noMemory = false;
    if (!PlanesFit(colour, mask))
        return -1;
    // These vectors must stay in scope until Run returns, as Source only points into them.
    std::vector<uint8_t*> colourRows = RowsOf(colour), maskRows = RowsOf(mask);
    Source s{colour, colour ? colourRows.data() : nullptr, mask, mask ? maskRows.data() : nullptr};
    BITMAPINFOHEADER* size = colour ? colour : mask;
    Answer a;
    if (int code = Ask(s, 0, 0, Width(size), Height(size), a))
        return code;
    if (!PrepareDibs(resultColour, resultMask, s, a))
        return -1;
    return Run(s, resultColour ? *resultColour : nullptr, resultMask ? *resultMask : nullptr);
}
