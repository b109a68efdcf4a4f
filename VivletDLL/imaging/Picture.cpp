/*
 * Keeps a picture's name, hotspot, sizes and change counter, and turns drawing requests into
 * clipped copies. The Blit and BlitInv overloads go to BlitToArea or BlitToList; both get the
 * visible part from WholeSpan, cut it to rectangles and hand the result to BlitPiece, which calls
 * Blit_ or BlitInv_ with matching source and destination starts. SetRects enters the picture's
 * area in an update list, the kind of list BlitToList draws by.
 */
#include "imaging/Picture.h"

#include "imaging/BitmapPicture.h"
#include "imaging/CRect2.h"
#include "imaging/SpriteChanges.h"

#include "core/CObString.h"

#include <algorithm>
#include <mutex>

namespace {

// One lock for the change counters of all pictures: the filter worker raises counters that the
// UI thread polls.
std::mutex& PictureLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// A destination area, exclusive ends, and the placed picture's origin.
struct Picture::Span {
    // These are 64-bit so that position minus hotspot plus size cannot overflow. The origin is
    // never cut and may be negative: x0 - ox is the first source column to draw.
    long long ox, oy;
    long long x0, y0, x1, y1;

    bool IsEmpty() const { return x1 <= x0 || y1 <= y0; }
    long long Area() const { return IsEmpty() ? 0 : (x1 - x0) * (y1 - y0); }
    void CutTo(long long left, long long bottom, long long right, long long top)
    {
        x0 = std::max(x0, left);
        y0 = std::max(y0, bottom);
        // Rectangles carry inclusive ends and a span exclusive ones: a right of 19 gives an x1 of
        // 20.
        x1 = std::min(x1, right + 1);
        y1 = std::min(y1, top + 1);
    }
};

Picture::~Picture()
{
    delete m_name;
}

bool Picture::ParametricResize(int, int)
{
    return false;
}

const char* Picture::GetName()
{
    return m_name ? static_cast<const char*>(*m_name) : "";
}

CString Picture::GetNameAsString()
{
    return m_name ? m_name->GetText() : CString();
}

void Picture::SetName(const char* name)
{
    delete m_name;
    m_name = name ? new CObString(name) : nullptr;
}

// The viewer keeps lastVersion between calls, and several changes since then are reported as one.
// Holding 4 against a version of 7, it gets ChangedWhole and 7, then Unchanged.
Picture::eChanged Picture::Changed(int& lastVersion, unsigned int&)
{
    std::lock_guard<std::mutex> lock(PictureLock());
    if (lastVersion == m_version)
        return Unchanged;
    lastVersion = m_version;
    return ChangedWhole;
}

void Picture::SetChanged()
{
    std::lock_guard<std::mutex> lock(PictureLock());
    // Viewers only compare for equality: past the largest value the counter wraps around.
    m_version = static_cast<int32_t>(static_cast<uint32_t>(m_version) + 1u);
    // The lock is still held here, so Note must not call back into this picture's or another's
    // version methods: std::mutex is not recursive and the thread would block itself.
    SpriteChanges::Note();
}

int Picture::GetCurrentVersion() const
{
    std::lock_guard<std::mutex> lock(PictureLock());
    return m_version;
}

// A viewer that last saw the restored version is told Unchanged even if the picture changed in
// between; one holding another version is told ChangedWhole.
void Picture::RestoreVersion(int version)
{
    std::lock_guard<std::mutex> lock(PictureLock());
    m_version = version;
    SpriteChanges::Note();
}

void Picture::SetRects(UpdateRectList* list, UpdateRectList*, CRect2* placed, CPoint32 position, short z,
    CRect2* clip, eChanged)
{
    long long ox = static_cast<long long>(position.x) - m_hotX;
    long long oy = static_cast<long long>(position.y) - m_hotY;
    long long left = ox, bottom = oy, right = ox + m_width - 1, top = oy + m_height - 1;
    if (clip) {
        left = std::max<long long>(left, clip->left);
        bottom = std::max<long long>(bottom, clip->bottom);
        right = std::min<long long>(right, clip->right);
        top = std::min<long long>(top, clip->top);
    }
    CRect2 area(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
        static_cast<int32_t>(bottom));
    if (right < left || top < bottom) {
        area.SetEmpty();
    } else if (!IsMaskOnly() && list) {
        // BlitToList skips entries whose z is above that of the picture being drawn. A picture
        // without alpha enters its own z, so pictures below it are not drawn where it covers them;
        // one with alpha enters kBackground, because what lies beneath shows through.
        short depth = IsNoAlpha() ? z : CRectWithZOrder::kBackground;
        CRectWithZOrder::AddRectWithZOrder(list, new CRectWithZOrder(area.left, area.bottom, area.right, area.top, depth));
    }
    if (placed) {
        placed->left = area.left;
        placed->top = area.top;
        placed->right = area.right;
        placed->bottom = area.bottom;
    }
}

void Picture::SetOrigSize(int width, int height)
{
    m_origWidth = width;
    m_origHeight = height;
    m_flags &= ~kOrigSizeCalculated;
}

void Picture::SetHotspot(int x, int y)
{
    m_hotX = x;
    m_hotY = y;
    m_flags &= ~kHotspotCalculated;
}

void Picture::SetOrigHotspot(int x, int y)
{
    m_origHotX = x;
    m_origHotY = y;
}

// The point is relative to the hotspot: with hotX 10 and width 20, x may run from -10 to 9. The
// clip is in picture pixels, and its right and top are exclusive here.
int Picture::IsPointWithinRect(int x, int y, CRect2* clip) const
{
    long long px = static_cast<long long>(x) + m_hotX, py = static_cast<long long>(y) + m_hotY;
    if (px < 0 || px >= m_width || py < 0 || py >= m_height)
        return 0;
    if (clip && (px < std::max(clip->left, 0) || px >= clip->right || py < std::max(clip->bottom, 0)
            || py >= clip->top))
        return 0;
    return 1;
}

int Picture::IsPointWithinPixels(int x, int y, long, CRect2* clip)
{
    return IsPointWithinRect(x, y, clip);
}

// Without a dst the span is still cut at 0 but has no upper limit. With x 5, hotspot 10, width 50
// and a dst 30 wide, ox is -5 and the span is 0 .. 30, so drawing starts at source column 5.
bool Picture::WholeSpan(BitmapPicture* dst, int x, int y, Span& span)
{
    if (!IsLoaded() || (dst && !dst->IsAllocated()))
        return false;
    span.ox = static_cast<long long>(x) - m_hotX;
    span.oy = static_cast<long long>(y) - m_hotY;
    span.x0 = std::max(span.ox, 0LL);
    span.y0 = std::max(span.oy, 0LL);
    span.x1 = span.ox + m_width;
    span.y1 = span.oy + m_height;
    if (dst) {
        span.x1 = std::min<long long>(span.x1, dst->GetXSize());
        span.y1 = std::min<long long>(span.y1, dst->GetYSize());
    }
    return !span.IsEmpty();
}

void Picture::BlitPiece(BitmapPicture* dst, const Span& s, bool mirrored, void* param)
{
    // CutTo can leave a span empty, and BlitToList also passes on the pieces of entries that miss
    // the picture.
    if (s.IsEmpty())
        return;
    int width = static_cast<int>(s.x1 - s.x0), rows = static_cast<int>(s.y1 - s.y0);
    int dstY = static_cast<int>(s.y0), srcY = static_cast<int>(s.y0 - s.oy);
    if (!mirrored) {
        Blit_(dst, static_cast<int>(s.x0), dstY, static_cast<int>(s.x0 - s.ox), srcY, width, rows, param);
        return;
    }
    // Destination column c shows source column (width - 1) - (c - ox); the piece starts at its
    // rightmost column and walks left.
    long long last = s.x1 - 1;
    // For width 10, ox 0 and a piece of columns 2 to 5, this starts at column 5 with source column
    // 4 and ends at column 2 with source column 7.
    BlitInv_(dst, static_cast<int>(last), dstY, static_cast<int>(m_width - 1 - (last - s.ox)), srcY, width, rows,
        param);
}

// Nothing is clipped here: the caller gives a piece already cut to both pictures, with dstX as its
// rightmost column when mirrored.
void Picture::BlitPieceOf(Picture* shown, BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width,
    int rows, void* param, bool mirrored)
{
    if (mirrored)
        shown->BlitInv_(dst, dstX, dstY, srcX, srcY, width, rows, param);
    else
        shown->Blit_(dst, dstX, dstY, srcX, srcY, width, rows, param);
}

void Picture::BlitToArea(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area, bool mirrored)
{
    Span span;
    if (!WholeSpan(dst, x, y, span))
        return;
    if (area)
        span.CutTo(area->left, area->bottom, area->right, area->top);
    BlitPiece(dst, span, mirrored, param);
}

void Picture::Blit(BitmapPicture* dst, int x, int y, void* param)
{
    BlitToArea(dst, x, y, param, nullptr, false);
}

void Picture::Blit(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area)
{
    BlitToArea(dst, x, y, param, area, false);
}

void Picture::Blit(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip)
{
    BlitToList(dst, x, y, param, z, list, clip, false);
}

void Picture::BlitInv(BitmapPicture* dst, int x, int y, void* param)
{
    BlitToArea(dst, x, y, param, nullptr, true);
}

void Picture::BlitInv(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area)
{
    BlitToArea(dst, x, y, param, area, true);
}

void Picture::BlitInv(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip)
{
    BlitToList(dst, x, y, param, z, list, clip, true);
}

void Picture::BlitToList(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip,
    bool mirrored)
{
    Span span;
    // A null list draws nothing, whereas BlitToArea takes a null area as no limit.
    if (!list || !WholeSpan(dst, x, y, span))
        return;
    if (clip)
        span.CutTo(clip->left, clip->bottom, clip->right, clip->top);
    if (span.IsEmpty())
        return;
    // The entries of an update list never overlap (AddRectWithZOrder keeps them apart). When the
    // pieces of the span add up to its whole area they tile it, and the span is drawn in one go:
    // the same pixels, with rows as long as the picture's instead of cut at every entry's edge.
    // For the same reason no entry after those that tile it can reach it.
    // Hands `use` the span cut to each entry the picture may draw into, while `use` asks for more.
    auto eachPiece = [&](auto use) {
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            const CRectWithZOrder* e = list->GetNext(pos);
            if (e->z > z)
                continue;
            Span piece = span;
            piece.CutTo(e->left, e->bottom, e->right, e->top);
            if (!use(piece))
                return;
        }
    };
    const long long area = span.Area();
    long long covered = 0;
    // This pass only measures. For a 10 x 10 span, pieces of 60 and 40 pixels reach 100 and end
    // it, and one call draws the whole; with 60 alone, a second pass draws piece by piece.
    eachPiece([&](const Span& piece) {
        covered += piece.Area();
        return covered < area;
    });
    if (covered == 0)
        return;
    if (covered == area)
        BlitPiece(dst, span, mirrored, param);
    else
        eachPiece([&](const Span& piece) {
            BlitPiece(dst, piece, mirrored, param);
            return true;
        });
}
