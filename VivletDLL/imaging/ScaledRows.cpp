/*
 * Computes the index maps for nearest-neighbour scaling and supplies the row blenders that read
 * through them. Forward and Mirrored pick a blender by the value of Index, and the two differ only
 * in the step over the destination.
 */
#include "imaging/ScaledRows.h"

#include "imaging/RowKernels.h"

using namespace RowKernels;

void ScaledRows::BuildMap(int sourceLength, int length, int* map)
{
    if (length < 1)
        return;
    // Whole steps go into q and the remainder is collected in err, which starts below length, so
    // one correction per turn is enough. For 3 over 5, q = 0, r = 3 and err = 1, which gives 0, 0,
    // 1, 2, 2.
    int q = sourceLength / length, r = sourceLength % length;
    int pos = q / 2;
    int err = (sourceLength - 2 * length * pos) / 2;
    for (int i = 0; i < length; ++i) {
        map[i] = pos;
        err += r;
        if (err >= length) {
            err -= length;
            ++pos;
        }
        pos += q;
    }
}

namespace {

template <int Step>
VIVLET_ROW_CLONES void MaskOverMask(uint8_t* d, uint8_t* dm, const uint8_t* s, const uint8_t* sm,
                                    const int* cols, int w)
{
    if (d && dm && s && sm)
        Blend24Mask<Step>(d, dm, w, SampledSource{s, sm, cols});
}

template <int Step>
void OpaqueOverMask(uint8_t* d, uint8_t* dm, const uint8_t* s, const uint8_t*, const int* cols, int w)
{
    if (!d || !dm || !s)
        return;
    Copy24<Step>(d, w, SampledSource{s, nullptr, cols});
    // The source has no mask, so the covered pixels become opaque, which is 0 in a mask.
    FillMask<Step>(dm, w, 0);
}

template <int Step>
VIVLET_ROW_CLONES void MaskOverOpaque(uint8_t* d, uint8_t*, const uint8_t* s, const uint8_t* sm,
                                      const int* cols, int w)
{
    if (d && s && sm)
        Blend24<Step>(d, w, SampledSource{s, sm, cols});
}

template <int Step>
void OpaqueOverOpaque(uint8_t* d, uint8_t*, const uint8_t* s, const uint8_t*, const int* cols, int w)
{
    if (d && s)
        Copy24<Step>(d, w, SampledSource{s, nullptr, cols});
}

// The order must match ScaledRows::Index: 0 both with alpha, 1 opaque source, 2 opaque
// destination, 3 both opaque.
template <int Step>
constexpr ScaledRowOp kTable[4] = {
    MaskOverMask<Step>, OpaqueOverMask<Step>, MaskOverOpaque<Step>, OpaqueOverOpaque<Step>,
};

} // namespace

ScaledRowOp ScaledRows::Forward(int index)
{
    return index >= 0 && index < 4 ? kTable<1>[index] : nullptr;
}

ScaledRowOp ScaledRows::Mirrored(int index)
{
    return index >= 0 && index < 4 ? kTable<-1>[index] : nullptr;
}
