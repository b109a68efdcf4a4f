// The faces through which a filtered picture and the filters of its chain meet. A filter shapes
// the picture after it through IAnimFilterPicture (geometry flows down the chain that way) and
// pulls pixels from the stage before it through IAnimFilterSource; the host hands a picture its
// chain as an IAnimFilterChain. Hosts and filter libraries include this header.
#pragma once

#include "com/Unknown.h"
#include "imaging/RGBA.h"

struct COEvent;

inline constexpr IID IID_IAnimFilterPicture
    = { 0x6C905974, 0x550E, 0x42B7, { 0xAB, 0xA7, 0x7C, 0x69, 0x45, 0x06, 0xFD, 0x97 } };
inline constexpr IID IID_IAnimFilterSource
    = { 0xDC348B86, 0xA07B, 0x41AF, { 0x94, 0x24, 0x16, 0x1D, 0x51, 0xEA, 0x77, 0x10 } };
inline constexpr IID IID_IAnimFilterChain
    = { 0x3A0F6E21, 0x8C4D, 0x4B7E, { 0x9D, 0x52, 0x61, 0x0B, 0xE4, 0x2C, 0x7F, 0x18 } };

// Every operation answers 0 unless it says otherwise.
struct IAnimFilterPicture : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetSize(int width, int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHotspot(int x, int y) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOrigSize(int width, int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChainParamA(int a, int b) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetForceSize(int* width, int* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChainFactor(double factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChainParamB(int32_t a, int32_t b) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChainParamC(int* a, int* b) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockChain() = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockChain() = 0;
    // The stage whose output becomes this picture's pixels.
    virtual HRESULT STDMETHODCALLTYPE SetSource(IUnknown* stage) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyGallery(int a, int b) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDPI(double* dpi) = 0;
    virtual HRESULT STDMETHODCALLTYPE SendEvent(const char* dispatcherName, unsigned code, void* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestDispatcher(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnrequestDispatcher(const char* name) = 0;

protected:
    ~IAnimFilterPicture() = default;
};

struct IAnimFilterSource : IUnknown {
    // Fills width x height pixels from (dstX, dstY) of the caller's row tables (24-bit colour
    // rows and 8-bit mask rows, row 0 first; either may be null) with the stage's output from
    // (srcX, srcY). Non-zero when nothing could be rendered (no source, aborted).
    virtual HRESULT STDMETHODCALLTYPE RenderRegion(int dstX, int dstY, int srcX, int srcY, int width, int height,
        void* dataRows, void* maskRows) = 0;
    // true: end a render under way early; false: the render is over.
    virtual HRESULT STDMETHODCALLTYPE Abort(bool abort) = 0;
    // ORs into *changed whether the output changed since *generation, which it updates; with
    // consume the change counts as seen.
    virtual HRESULT STDMETHODCALLTYPE DetectChanges(bool* changed, int* generation, bool consume) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSourceInfo(int* width, int* height, int* hotX, int* hotY, int* origWidth,
        int* origHeight) = 0;
    // The picture face that receives this stage's geometry.
    virtual HRESULT STDMETHODCALLTYPE SetTarget(IUnknown* target) = 0;
    virtual HRESULT STDMETHODCALLTYPE TransformColor(ColorRGBA* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE HandleEvent(COEvent* e) = 0;

protected:
    ~IAnimFilterSource() = default;
};

// The engine calls only GetFilterCount; the two slots before it belong to the chain's makers.
struct IAnimFilterChain : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ChainSlot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE ChainSlot5() = 0;
    // 0: the chain applies no filter.
    virtual HRESULT STDMETHODCALLTYPE GetFilterCount(int* count) = 0;

protected:
    ~IAnimFilterChain() = default;
};
