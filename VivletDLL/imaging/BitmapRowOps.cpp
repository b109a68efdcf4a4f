/*
 * Supplies the function that draws one row of a blit for each supported pair of picture formats.
 * Every operation is a template on the direction, 1 to the right and -1 to the left, and wraps the
 * row kernels with the null checks its formats need. The two directions fill two tables of the
 * same layout, from which Forward and Mirrored pick by index, so the format is decided once per
 * blit and not per pixel.
 */
#include "imaging/BitmapRowOps.h"

#include "imaging/RowKernels.h"

#include <cstring>

using namespace RowKernels;

namespace {

// Whether the machine shuffles bytes in one instruction. The blend's register path needs it; the
// baseline build, which runs only on machines without it, takes the stretch path instead.
const bool kByteShuffles = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));

template <int Step>
void Blend8WithMask(uint8_t* d, uint8_t* dm, const uint8_t* s, const uint8_t* sm, int w,
                    const AlphaTables* t)
{
    if (d && dm && s && sm)
        Blend8Mask<Step>(d, dm, w, RowSource{s, sm}, t);
}

// A source without alpha covers everything beneath it, so the destination mask becomes 0, opaque,
// along the whole width.
template <int Step>
void Copy8Opaque(uint8_t* d, uint8_t* dm, const uint8_t* s, const uint8_t*, int w,
                 const AlphaTables*)
{
    if (!d || !dm || !s)
        return;
    Copy8<Step>(d, w, RowSource{s, nullptr});
    FillMask<Step>(dm, w, 0);
}

template <int Step>
VIVLET_ROW_CLONES void Blend24WithMask(uint8_t* d, uint8_t* dm, const uint8_t* s, const uint8_t* sm, int w,
                     const AlphaTables*)
{
    if (!d || !dm || !s || !sm)
        return;
    // The forward direction has a kernel of its own that takes the plain row pointers; the
    // mirrored one goes through the stepping template.
    if constexpr (Step > 0)
        Blend24MaskForward(d, dm, w, s, sm);
    else
        Blend24Mask<Step>(d, dm, w, RowSource{s, sm});
}

template <int Step>
void Copy24Opaque(uint8_t* d, uint8_t* dm, const uint8_t* s, const uint8_t*, int w,
                  const AlphaTables*)
{
    if (!d || !dm || !s)
        return;
    // Forward, the pixels keep their order and the row can be copied as one block of 3 * w bytes,
    // provided source and destination don't overlap. Mirrored, the order of the pixels is reversed
    // but not that of the bytes within each, which takes the stepping copy.
    if constexpr (Step > 0)
        std::memcpy(d, s, 3 * static_cast<size_t>(w));
    else
        Copy24<Step>(d, w, RowSource{s, nullptr});
    FillMask<Step>(dm, w, 0);
}

// Colour is ignored on both sides, so this serves 8-bit, 24-bit and mask-only sources alike.
template <int Step>
void MaskFromSource(uint8_t*, uint8_t* dm, const uint8_t*, const uint8_t* sm, int w,
                    const AlphaTables*)
{
    if (dm && sm)
        CopyMask<Step>(dm, w, RowSource{nullptr, sm});
}

template <int Step>
void MaskOpaque(uint8_t*, uint8_t* dm, const uint8_t*, const uint8_t*, int w, const AlphaTables*)
{
    if (dm)
        FillMask<Step>(dm, w, 0);
}

// The source mask still decides the blend, but there is no destination mask to update.
template <int Step>
void Blend8NoMask(uint8_t* d, uint8_t*, const uint8_t* s, const uint8_t* sm, int w,
                  const AlphaTables* t)
{
    if (d && s && sm)
        Blend8<Step>(d, w, RowSource{s, sm}, t);
}

template <int Step>
void Copy8NoMask(uint8_t* d, uint8_t*, const uint8_t* s, const uint8_t*, int w, const AlphaTables*)
{
    if (!d || !s)
        return;
    if constexpr (Step > 0)
        std::memcpy(d, s, static_cast<size_t>(w));
    else
        Copy8<Step>(d, w, RowSource{s, nullptr});
}

template <int Step>
VIVLET_ROW_CLONES void Blend24NoMask(uint8_t* d, uint8_t*, const uint8_t* s, const uint8_t* sm, int w,
                   const AlphaTables*)
{
    if (!d || !s || !sm)
        return;
    // The result of the processor check goes along so that the kernel can choose its path at run
    // time.
    if constexpr (Step > 0)
        Blend24Forward(d, w, s, sm, kByteShuffles);
    else
        Blend24<Step>(d, w, RowSource{s, sm});
}

template <int Step>
void Copy24NoMask(uint8_t* d, uint8_t*, const uint8_t* s, const uint8_t*, int w,
                  const AlphaTables*)
{
    if (!d || !s)
        return;
    if constexpr (Step > 0)
        std::memcpy(d, s, 3 * static_cast<size_t>(w));
    else
        Copy24<Step>(d, w, RowSource{s, nullptr});
}

// The order has to match BitmapRowOps::Index: groups of eight by destination, and within a group 1
// for mask only, 2 for no alpha and 4 for 24-bit. A destination without alpha (2) and a 24-bit
// source without alpha (6) give 2 * 8 + 6 = 22, Copy24NoMask. Odd places are null where the
// destination has colour, because a mask-only source has none to give.
template <int Step>
constexpr BitmapRowOp kTable[32] = {
    // destination with colour and mask
    Blend8WithMask<Step>, nullptr, Copy8Opaque<Step>, nullptr,
    Blend24WithMask<Step>, nullptr, Copy24Opaque<Step>, nullptr,
    // destination mask only
    MaskFromSource<Step>, MaskFromSource<Step>, MaskOpaque<Step>, MaskOpaque<Step>,
    MaskFromSource<Step>, MaskFromSource<Step>, MaskOpaque<Step>, MaskOpaque<Step>,
    // destination with colour, without mask
    Blend8NoMask<Step>, nullptr, Copy8NoMask<Step>, nullptr,
    Blend24NoMask<Step>, nullptr, Copy24NoMask<Step>, nullptr,
    // destination neither colour nor mask
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

} // namespace

BitmapRowOp BitmapRowOps::Forward(int index)
{
    // An index out of range gives null just like an unsupported pair, and the caller draws nothing
    // in either case.
    return index >= 0 && index < 32 ? kTable<1>[index] : nullptr;
}

BitmapRowOp BitmapRowOps::Mirrored(int index)
{
    return index >= 0 && index < 32 ? kTable<-1>[index] : nullptr;
}
