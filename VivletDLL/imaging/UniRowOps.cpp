/*
 * Supplies the row operations for one-colour fills and blends. Each small template checks the row
 * pointers it needs and passes the work to a kernel; its Step of 1 or -1 sets the walking
 * direction. The table sorts them by the planes the destination has and by the picture's depth and
 * opacity, and the two lookups choose the direction.
 */
#include "imaging/UniRowOps.h"

using namespace RowKernels;

namespace {

// The kernel touches both planes, so a row lacking either one is left unchanged.
template <int Step>
void Blend8WithMask(uint8_t* d, uint8_t* dm, int w, const UniformSource& c, const AlphaTables* t)
{
    if (d && dm)
        Blend8Mask<Step>(d, dm, w, c, t);
}

// An opaque colour replaces what was there, so the mask becomes 0, which means no transparency.
template <int Step>
void Fill8Opaque(uint8_t* d, uint8_t* dm, int w, const UniformSource& c, const AlphaTables*)
{
    if (!d || !dm)
        return;
    FillMask<Step>(d, w, c.index);
    FillMask<Step>(dm, w, 0);
}

template <int Step>
VIVLET_ROW_CLONES void Blend24WithMask(uint8_t* d, uint8_t* dm, int w, const UniformSource& c,
                                       const AlphaTables*)
{
    if (d && dm)
        Blend24Mask<Step>(d, dm, w, c);
}

template <int Step>
void Fill24Opaque(uint8_t* d, uint8_t* dm, int w, const UniformSource& c, const AlphaTables*)
{
    if (!d || !dm)
        return;
    Copy24<Step>(d, w, c);
    FillMask<Step>(dm, w, 0);
}

// The old mask value is overwritten, not combined. Colour plays no part, so the table uses this
// for both depths.
template <int Step>
void MaskTransparency(uint8_t*, uint8_t* dm, int w, const UniformSource& c, const AlphaTables*)
{
    if (dm)
        FillMask<Step>(dm, w, static_cast<uint8_t>(c.alpha));
}

template <int Step>
void MaskOpaque(uint8_t*, uint8_t* dm, int w, const UniformSource&, const AlphaTables*)
{
    if (dm)
        FillMask<Step>(dm, w, 0);
}

template <int Step>
void Blend8NoMask(uint8_t* d, uint8_t*, int w, const UniformSource& c, const AlphaTables* t)
{
    if (d)
        Blend8<Step>(d, w, c, t);
}

template <int Step>
void Fill8NoMask(uint8_t* d, uint8_t*, int w, const UniformSource& c, const AlphaTables*)
{
    if (d)
        FillMask<Step>(d, w, c.index);
}

template <int Step>
VIVLET_ROW_CLONES void Blend24NoMask(uint8_t* d, uint8_t*, int w, const UniformSource& c,
                                     const AlphaTables*)
{
    if (d)
        Blend24<Step>(d, w, c);
}

template <int Step>
void Fill24NoMask(uint8_t* d, uint8_t*, int w, const UniformSource& c, const AlphaTables*)
{
    if (d)
        Copy24<Step>(d, w, c);
}

// Each group of four is ordered 8-bit blended, 8-bit opaque, 24-bit blended, 24-bit opaque. An
// opaque 24-bit picture on a destination without alpha gives 2 * 4 + 3 = 11, Fill24NoMask. The
// last group would be mask only and without alpha at once, which leaves no plane to write.
template <int Step>
constexpr UniRowOp kTable[16] = {
    Blend8WithMask<Step>, Fill8Opaque<Step>, Blend24WithMask<Step>, Fill24Opaque<Step>,
    MaskTransparency<Step>, MaskOpaque<Step>, MaskTransparency<Step>, MaskOpaque<Step>,
    Blend8NoMask<Step>, Fill8NoMask<Step>, Blend24NoMask<Step>, Fill24NoMask<Step>,
    nullptr, nullptr, nullptr, nullptr,
};

} // namespace

UniRowOp UniRowOps::Forward(int index)
{
    return index >= 0 && index < 16 ? kTable<1>[index] : nullptr;
}

UniRowOp UniRowOps::Mirrored(int index)
{
    return index >= 0 && index < 16 ? kTable<-1>[index] : nullptr;
}
