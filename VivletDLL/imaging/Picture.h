// The drawable interface of everything visible: geometry, flags, name, change counter, and the
// clipping of a placed picture against its destination before the per-class pixel routines run.
#pragma once

#include "imaging/CPoint32.h"
#include "imaging/CRectWithZOrder.h"
#include "mfc/CObject.h"
#include "mfc/CString.h"

#include <cstdint>

class BitmapPicture;
class CObString;
class CRect2;
class PDibPicture;

// Coordinates: columns from the left, rows from the bottom (row 0 is the first row in memory);
// edges are inclusive. A picture placed at (x, y) puts its pixel (px, py) at destination column
// x - hotX + px and row y - hotY + py. Masks hold one byte per pixel: 0 opaque, 255 transparent.
class Picture : public CObject {
public:
    enum Flags : uint32_t {
        kMaskOnly = 0x1,
        kNoAlpha = 0x2,
        k24Bit = 0x4,
        kHotspotCalculated = 0x8,
        kOrigSizeCalculated = 0x40,
        kCallerMaskRows = 0x100,
        kCallerDataRows = 0x200,
        kOwnsDibs = 0x800,
        kIgnoreHotspot = 0x1000,
        kFiltered = 0x2000,
    };

    // 2: changed only in the sub-areas the picture reports through its own SetRects.
    enum eChanged { Unchanged = 0, ChangedWhole = 1, ChangedInParts = 2 };

    Picture() = default;
    ~Picture() override;

    virtual int IsNoAlpha() { return (m_flags & kNoAlpha) != 0; }
    virtual int IsMaskOnly() { return (m_flags & kMaskOnly) != 0; }
    virtual PDibPicture* GetPDibPicture() { return nullptr; }
    virtual bool ParametricResize(int width, int height);
    // Never null: "" when unnamed.
    virtual const char* GetName();
    virtual CString GetNameAsString();
    // The picture owns the name object it makes from a copy of the text; null removes the name.
    // Classes whose names live elsewhere (in an archive's string pool) keep them themselves.
    virtual void SetName(const char* name);
    virtual eChanged Changed(int& lastVersion, unsigned int& msToNextChange);
    // Whether Changed looks for changes of its own (a source, the time) beyond the counter that
    // SetChanged raises; a class that overrides Changed so answers true.
    virtual bool IsPolled() const { return false; }
    virtual void SetChanged();
    // Places the picture with its hot spot at `position`, cut to `clip`, and adds the area to the
    // update list: at z when the picture is opaque, at kBackground when it has transparency,
    // nothing when it is mask only. `placed` receives the area (the empty value when none).
    virtual void SetRects(UpdateRectList* list, UpdateRectList* ownRects, CRect2* placed, CPoint32 position,
        short z, CRect2* clip, eChanged change);
    virtual void Clear() = 0;
    virtual void SetOrigSize(int width, int height);
    virtual int IsLoaded() { return 1; }
    virtual bool IsAllocated() { return false; }
    virtual void Blit(BitmapPicture* dst, int x, int y, void* param);
    virtual void Blit(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area);
    // Draws into every entry of the list whose depth is not above z, cut to `clip` when given.
    virtual void Blit(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip);
    // The same, mirrored left to right around the placed area.
    virtual void BlitInv(BitmapPicture* dst, int x, int y, void* param);
    virtual void BlitInv(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area);
    virtual void BlitInv(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip);
    virtual int IsPointWithinPixels(int x, int y, long mirror, CRect2* clip);

    int GetXSize() const { return m_width; }
    int GetYSize() const { return m_height; }
    int GetOrigXSize() const { return m_origWidth; }
    int GetOrigYSize() const { return m_origHeight; }
    int GetHotX() const { return m_hotX; }
    int GetHotY() const { return m_hotY; }
    int GetOrigHotX() const { return m_origHotX; }
    int GetOrigHotY() const { return m_origHotY; }
    uint32_t GetFlags() const { return m_flags; }
    int GetCurrentVersion() const;
    void SetHotspot(int x, int y);
    void SetOrigHotspot(int x, int y);
    int IsHotspotCalculated() const { return (m_flags & kHotspotCalculated) != 0; }
    int IsOrigSizeCalculated() const { return (m_flags & kOrigSizeCalculated) != 0; }
    // (x, y) relative to the placing point. The clip's left and bottom are lower limits (when
    // positive), its right and top exclusive upper limits.
    int IsPointWithinRect(int x, int y, CRect2* clip) const;

protected:
    // The picture's own pixel routines for one clipped piece: destination columns from dstX
    // (Blit_ to the right; BlitInv_ to the left from the piece's rightmost column), source
    // columns from srcX to the right, `rows` rows from dstY and srcY.
    virtual void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) = 0;
    virtual void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) = 0;

    // Puts the change counter back, for work that does not count as a change.
    void RestoreVersion(int version);
    // The pixel routine of another picture, for pictures that show one in place of their own.
    static void BlitPieceOf(Picture* shown, BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width,
        int rows, void* param, bool mirrored);

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_hotX = 0;
    int32_t m_hotY = 0;
    int32_t m_origWidth = 0;
    int32_t m_origHeight = 0;
    int32_t m_origHotX = 0;
    int32_t m_origHotY = 0;
    uint32_t m_flags = 0;
    CObString* m_name = nullptr;
    int32_t m_version = 0;

private:
    struct Span;
    bool WholeSpan(BitmapPicture* dst, int x, int y, Span& span);
    void BlitPiece(BitmapPicture* dst, const Span& span, bool mirrored, void* param);
    void BlitToArea(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area, bool mirrored);
    void BlitToList(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip,
        bool mirrored);
};
