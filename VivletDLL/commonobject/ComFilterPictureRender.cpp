// How a filtered picture notices changes, obtains its source, renders through its chain, resizes
// and draws, and the symbols drawn into the corner of unlinked pictures.
#include "commonobject/ComFilterJobs.h"
#include "commonobject/ComFilterPicture.h"
#include "commonobject/ComFilterPictureEvents.h"
#include "commonobject/ComFilterSourceView.h"
#include "commonobject/CommonObjectEventManager.h"
#include "imaging/PicQuickScale.h"

#include "com/HResult.h"
#include "mfc/CException.h"

#include "TraceLogStd.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

std::mutex& GenerationLock()
{
    static std::mutex lock;
    return lock;
}

// Link, copy and resize symbols, shared by every filtered picture.
struct Symbols {
    std::recursive_mutex lock;
    PDibPicture* pictures[3] = {};
};

Symbols& TheSymbols()
{
    static Symbols* symbols = new Symbols;
    return *symbols;
}

void SetSymbol(int index, Picture* picture)
{
    if (!picture)
        return;
    Symbols& s = TheSymbols();
    std::lock_guard lock(s.lock);
    PDibPicture*& symbol = s.pictures[index];
    if (symbol)
        symbol->Reinit(24, picture->GetXSize(), picture->GetYSize(), 1, 1, 0);
    else
        symbol = new PDibPicture(24, picture->GetXSize(), picture->GetYSize(), 1, 1);
    symbol->BitmapPicture::Clear(0, 0, 0, 255);
    picture->Blit(symbol, picture->GetHotX(), picture->GetHotY(), nullptr);
}

// Copies the rows of one 24-bit picture with mask into another of at least its size.
void CopyPixels(PDibPicture& from, PDibPicture& to)
{
    int width = std::min(from.GetXSize(), to.GetXSize());
    int height = std::min(from.GetYSize(), to.GetYSize());
    for (int y = 0; y < height; ++y) {
        if (uint8_t* row = to.GetDataRow(y); row && from.GetDataRow(y))
            std::memcpy(row, from.GetDataRow(y), static_cast<size_t>(width) * 3);
        if (uint8_t* row = to.GetMaskRow(y); row && from.GetMaskRow(y))
            std::memcpy(row, from.GetMaskRow(y), static_cast<size_t>(width));
    }
}

} // namespace

// Geometry.

PDibPicture& ComFilterPicture::GeometryTarget()
{
    if (m_rendering)
        return *m_render->back;
    return *this;
}

// A buffer whose rows a chain under way was handed is kept until the outermost render ends; one
// only geometry calls made goes at once.
PDibPicture& ComFilterPicture::ReplaceableTarget()
{
    if (!m_rendering)
        return *this;
    RenderState& render = *m_render;
    auto fresh = std::make_unique<BackBuffer>();
    fresh->Picture::SetHotspot(render.back->GetHotX(), render.back->GetHotY());
    fresh->Picture::SetOrigSize(render.back->GetOrigXSize(), render.back->GetOrigYSize());
    BackBuffer* replaced = std::exchange(render.back, fresh.release());
    if (std::find(render.handed.begin(), render.handed.end(), replaced) != render.handed.end())
        render.retired.push_back(replaced);
    else
        delete replaced;
    return *render.back;
}

void ComFilterPicture::SetSizeOnly(PDibPicture& target, int width, int height)
{
    if (&target == this) {
        m_width = width;
        m_height = height;
    } else {
        static_cast<BackBuffer&>(target).SetSizeOnly(width, height);
    }
}

void ComFilterPicture::TakeSourceGeometry()
{
    Geometry g = SourceGeometry();
    m_width = g.width;
    m_height = g.height;
    m_hotX = g.hotX;
    m_hotY = g.hotY;
    m_origWidth = g.origWidth;
    m_origHeight = g.origHeight;
}

void ComFilterPicture::Link()
{
    m_linked = true;
    Reinit(24, 1, 1, 1, 1, 0);
    TakeSourceGeometry();
}

void ComFilterPicture::Unlink()
{
    Geometry g = { m_width, m_height, m_hotX, m_hotY, m_origWidth, m_origHeight };
    m_linked = false;
    Reinit(24, g.width, g.height, 1, 1, 0);
    BitmapPicture::Clear(0, 0, 0, 255);
    Picture::SetHotspot(g.hotX, g.hotY);
    Picture::SetOrigSize(g.origWidth, g.origHeight);
    // Placed by its hot spot, so the source's own pixel (0, 0) lands on ours.
    auto lock = LockSource(m_source);
    if (m_source)
        m_source->Blit(this, m_source->GetHotX(), m_source->GetHotY(), nullptr);
}

void ComFilterPicture::Resize(PDibPicture& target, int width, int height)
{
    std::unique_ptr<PDibPicture> scaled;
    if (m_quickScaleOnResize && width > 0 && height > 0 && m_width > 0 && m_height > 0) {
        PDibPicture* result = nullptr;
        PicQuickScale().Scale(this, &result, width, height);
        scaled.reset(result);
    }
    target.Reinit(24, width, height, 1, 1, 0);
    target.BitmapPicture::Clear(0, 0, 0, 255);
    if (scaled)
        CopyPixels(*scaled, target);
}

bool ComFilterPicture::PushGeometry(IAnimFilterPicture* target, const Geometry& g)
{
    LifeWatch watch(m_lifeline);
    target->SetSize(g.width, g.height);
    if (!watch.Alive())
        return false;
    target->SetOrigSize(g.origWidth, g.origHeight);
    if (!watch.Alive())
        return false;
    target->SetHotspot(g.hotX, g.hotY);
    return watch.Alive();
}

HRESULT ComFilterPicture::SetSize(int width, int height)
{
    {
        std::lock_guard lock(m_blitLock);
        PDibPicture& current = GeometryTarget();
        if (current.GetXSize() == width && current.GetYSize() == height)
            return 0;
        if (m_linked && !m_rendering) {
            Reinit(24, 1, 1, 1, 1, 0);
            m_width = width;
            m_height = height;
        } else {
            Resize(ReplaceableTarget(), width, height);
        }
        m_sizeChangedPending = true;
    }
    if (SendSizeChangedIfPending())
        SetChanged();
    return 0;
}

HRESULT ComFilterPicture::SetHotspot(int x, int y)
{
    std::lock_guard lock(m_blitLock);
    if (m_previewFilterMode)
        x = y = 0;
    GeometryTarget().Picture::SetHotspot(x, y);
    return 0;
}

HRESULT ComFilterPicture::SetOrigSizeFromChain(int width, int height)
{
    {
        std::lock_guard lock(m_blitLock);
        PDibPicture& target = GeometryTarget();
        if (m_previewFilterMode) {
            width = target.GetXSize();
            height = target.GetYSize();
        } else if (m_ignoresOrigSize) {
            width = target.GetOrigXSize();
            height = target.GetOrigYSize();
        }
        if (target.GetOrigXSize() != width || target.GetOrigYSize() != height) {
            target.Picture::SetOrigSize(width, height);
            m_sizeChangedPending = true;
        }
    }
    SendSizeChangedIfPending();
    return 0;
}

// The own stage.

HRESULT ComFilterPicture::SetTarget(IUnknown* target)
{
    IAnimFilterPicture* previous;
    IAnimFilterPicture* next = nullptr;
    if (target)
        target->QueryInterface(IID_IAnimFilterPicture, reinterpret_cast<void**>(&next));
    Geometry g;
    {
        std::lock_guard lock(m_blitLock);
        previous = m_target.exchange(next);
        m_targetChanged = true;
        g = SourceGeometry();
    }
    if (previous)
        previous->Release();
    if (next)
        PushGeometry(next, g);
    return 0;
}

HRESULT ComFilterPicture::DetectChanges(bool* changed, int* generation, bool consume)
{
    LifeWatch watch(m_lifeline);
    bool c = m_targetChanged;
    std::optional<SourceUse> source;
    int stamp = -1;
    {
        std::lock_guard lock(m_blitLock);
        if (m_source) {
            source.emplace(*this);
            if (consume)
                stamp = m_sourceStamp;
        } else if (!m_saveMemory && !m_reloadRefused) {
            // A source refused by the host is asked for again only after a trigger.
            c = true;
        }
    }
    // A filtered source sends its own events from here, whose handlers may delete this picture.
    if (source) {
        unsigned int wait = 0;
        if (source->Get()->Changed(stamp, wait) != Unchanged)
            c = true;
        if (!watch.Alive())
            return 0;
    }
    Geometry g;
    {
        std::lock_guard lock(m_blitLock);
        if (consume && source && m_source == source->Get())
            m_sourceStamp = stamp;
        g = SourceGeometry();
    }
    IAnimFilterPicture* target = m_target.load();
    if (c && target && !PushGeometry(target, g))
        return 0;
    if (generation) {
        std::lock_guard lock(GenerationLock());
        if (c && *generation == m_ownGeneration)
            ++m_ownGeneration;
        if (*generation != m_ownGeneration) {
            c = true;
            *generation = m_ownGeneration;
        }
    }
    if (changed)
        *changed = *changed || c;
    return 0;
}

bool ComFilterPicture::ObtainSource()
{
    LifeWatch watch(m_lifeline);
    m_inReload = true;
    Geometry remembered;
    int version;
    double factor;
    bool ask;
    Picture* had;
    std::unique_ptr<Picture> replaced;
    {
        std::lock_guard lock(m_blitLock);
        ask = !m_source || (m_reloadOnNextBlit && m_reloadEvent != 0);
        if (ask && m_reloadRefused)
            return false;
        if (ask)
            m_delivered = nullptr;
        remembered = m_remembered;
        version = m_versionNr;
        factor = m_chainFactor;
        had = m_source;
    }
    if (ask) {
        // The host answers through the record's pointers, during the send and on this thread.
        Picture* answer = nullptr;
        bool inReload = true;
        std::string name = m_name.GetString();
        ComFilterReloadRequest request
            = { &answer, name.c_str(), m_userParm, remembered.width, remembered.height, &version, &inReload, &factor };
        // Deleted by the host while it answered: nothing of it may be touched any more. A source
        // handed over meanwhile belonged to it, and goes with it.
        if (!Send(m_dispatcherName, m_reloadEvent, &request)) {
            if (answer != had)
                delete answer;
            return false;
        }
        std::lock_guard lock(m_blitLock);
        m_versionNr = version;
        m_chainFactor = factor;
        m_delivered = answer;
        if (!answer) {
            m_reloadRefused = true;
            return false;
        }
        m_inReload = inReload;
        if (answer != m_source && !m_keepSource)
            replaced = DropSource(m_source);
        m_keepSource = false;
        m_source = answer;
        m_reloadOnNextBlit = false;
    }
    if (!DeleteSource(std::move(replaced)))
        return false;
    // The chain may send an event for the factor, whose handler may delete the picture.
    if (IAnimFilterPicture* target = m_target.load())
        target->SetChainFactor(factor);
    if (!watch.Alive())
        return false;
    m_inReload = false;
    return true;
}

// The copy holds the source's own lock, not the blit lock: the picture's draws, which need only
// the blit lock, go on while the worker copies a large source. The source stays pinned for the
// copy, and the copy goes row by row, stopping at the next row once the calculation is asked to
// stop.
HRESULT ComFilterPicture::RenderRegion(int dstX, int dstY, int srcX, int srcY, int width, int height,
    void* dataRows, void* maskRows)
{
    if (!ObtainSource())
        return 1;
    std::optional<SourceUse> use;
    {
        std::lock_guard lock(m_blitLock);
        if (!m_source || (!dataRows && !maskRows) || width <= 0 || height <= 0 || dstX < 0 || dstY < 0)
            return 0;
        use.emplace(*this);
    }
    Picture* source = use->Get();
    auto sourceLock = LockSource(source);
    int sourceWidth = source->GetXSize(), sourceHeight = source->GetYSize();
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return 0;
    // Only what lies inside the source is copied.
    int copyX = dstX, copyY = dstY, copyWidth = width, copyHeight = height;
    if (srcX < 0) {
        copyX -= srcX;
        copyWidth += srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        copyY -= srcY;
        copyHeight += srcY;
        srcY = 0;
    }
    copyWidth = std::min(copyWidth, sourceWidth - srcX);
    copyHeight = std::min(copyHeight, sourceHeight - srcY);
    auto** data = static_cast<uint8_t**>(dataRows);
    auto** mask = static_cast<uint8_t**>(maskRows);
    SourceView row;
    for (int y = 0; y < dstY + height; ++y) {
        if (m_inputStopped)
            return 1;
        row.Point(dstX + width, 1, data ? data + y : nullptr, mask ? mask + y : nullptr);
        row.Clear();
        if (copyWidth > 0 && y >= copyY && y < copyY + copyHeight)
            BlitPieceOf(source, &row, copyX, 0, srcX, srcY + (y - copyY), copyWidth, 1, nullptr, false);
    }
    m_targetChanged = false;
    return 0;
}

// Calculation.

void ComFilterPicture::DetectChanges()
{
    IAnimFilterSource* stage = m_sourceStage.load();
    if (!stage)
        return;
    LifeWatch watch(m_lifeline);
    int state = ComFilterJobs::State(this);
    if (state == 0 || state == 1) {
        bool changed = false, check;
        {
            std::lock_guard lock(m_blitLock);
            check = m_checkSource;
        }
        // The generation goes through a local: the picture may be gone when the stage returns.
        int seen = m_seenGeneration;
        if (check) {
            stage->DetectChanges(&changed, &seen, true);
            if (!watch.Alive())
                return;
            m_seenGeneration = seen;
        }
        if (changed) {
            int count = -1;
            if (IAnimFilterChain* chain = m_chain.load())
                chain->GetFilterCount(&count);
            if (!watch.Alive())
                return;
            bool linked = false;
            {
                std::lock_guard lock(m_blitLock);
                m_reloadRefused = false;
                if (m_ignoreScaleFilter && count == 1)
                    count = 0;
                if (count == 0 && m_source) {
                    Geometry g = SourceGeometry();
                    if (!m_linked || m_width != g.width || m_height != g.height)
                        Link();
                    linked = true;
                } else if (m_linked) {
                    Unlink();
                }
            }
            if (linked) {
                SyncBlit();
                if (!watch.Alive())
                    return;
                SetChanged();
            }
            ComFilterJobs::Changed(this);
        }
    }
    SendSizeChangedIfPending();
}

long ComFilterPicture::SyncBlit()
{
    // A handler that the render runs (the reload request, an event a filter sends) may delete the
    // picture: the render keeps its lock and buffers, which the chain may still write to, and
    // touches nothing else.
    LifeWatch watch(m_lifeline);
    std::shared_ptr<RenderState> render;
    {
        std::lock_guard lock(m_blitLock);
        render = m_render;
    }
    // Another thread's render holds the lock and may wait for this thread: for a handler that
    // deletes the picture, for an answer to a message it sent here, or (from a handler) for the
    // worker this is. The wait answers the messages sent here meanwhile, and ends, failing the
    // render, when the picture goes, when the worker's calculation is asked to give way, or when
    // the worker waits for this thread.
    std::unique_lock renderLock(render->lock, std::try_to_lock);
    while (!renderLock.owns_lock()) {
        ComFilterJobs::AnswerSentMessages();
        if (!watch.Alive() || ComFilterJobs::GivesWayToRender(this))
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        renderLock.try_lock();
    }
    int width, height;
    uint8_t** dataRows;
    uint8_t** maskRows;
    IAnimFilterSource* stage;
    IAnimFilterSource* held;
    // The back buffer of the render this one is nested in (a handler of that render forcing a
    // calculation on the same thread): its chain still writes to it, so this render has its own.
    BackBuffer* outer = nullptr;
    BackBuffer* mine;
    // The back buffer is made at the picture's size without the blit lock, so the picture's draws
    // do not wait while a large one is allocated and cleared; only this render uses it until it
    // is handed over below.
    std::unique_ptr<BackBuffer> made;
    {
        std::lock_guard lock(m_blitLock);
        if (m_linked) {
            m_targetChanged = false;
            return 0;
        }
        width = m_width;
        height = m_height;
        if (render->depth == 0)
            made.reset(std::exchange(render->back, nullptr));
    }
    auto prepare = [&] {
        if (!made)
            made = std::make_unique<BackBuffer>();
        made->Reinit(24, width, height, 1, 1, 0);
        made->BitmapPicture::Clear(0, 0, 0, 255);
    };
    prepare();
    {
        std::lock_guard lock(m_blitLock);
        if (m_linked) {
            m_targetChanged = false;
            if (render->depth == 0 && !render->back)
                render->back = made.release();
            return 0;
        }
        // Resized meanwhile, by another thread's geometry call.
        if (m_width != width || m_height != height) {
            width = m_width;
            height = m_height;
            prepare();
        }
        if (render->depth > 0)
            outer = std::exchange(render->back, nullptr);
        else
            delete std::exchange(render->back, nullptr);
        render->back = made.release();
        ++render->depth;
        mine = render->back;
        render->handed.push_back(mine);
        BackBuffer& back = *render->back;
        back.Picture::SetHotspot(m_hotX, m_hotY);
        back.Picture::SetOrigSize(m_origWidth, m_origHeight);
        dataRows = back.GetDataRowTable();
        maskRows = back.GetMaskRowTable();
        m_rendering = true;
        // A chain's stage stays alive for the render even when the picture lets it go meanwhile;
        // the picture's own face lives as long as the picture.
        stage = m_sourceStage.load();
        held = stage != static_cast<IAnimFilterSource*>(this) ? stage : nullptr;
        if (held)
            held->AddRef();
    }
    long result = 1;
    // Lets go of this render's buffers, whether the picture is still there or not (the render
    // lock keeps the state then): a nested render's own back buffer goes at once, the outer one
    // is back in place; the buffers a chain was handed go with the outermost render.
    auto leave = [&] {
        render->handed.erase(std::find(render->handed.begin(), render->handed.end(), mine));
        if (--render->depth > 0) {
            delete std::exchange(render->back, outer);
            return;
        }
        for (BackBuffer* retired : render->retired)
            delete retired;
        render->retired.clear();
    };
    // A chain that throws leaves the picture empty: its pixels cleared at the size of the render.
    auto end = [&](bool threw) {
        std::lock_guard lock(m_blitLock);
        if (threw)
            render->back->BitmapPicture::Clear(0, 0, 0, 255);
        if (result == 0 || threw)
            SwapContents(*render->back);
        leave();
        m_rendering = render->depth > 0;
        DrawSymbols(true);
    };
    try {
        if (stage)
            result = stage->RenderRegion(0, 0, 0, 0, width, height, dataRows, maskRows);
    } catch (...) {
        if (held)
            held->Release();
        if (watch.Alive())
            end(true);
        else
            leave();
        throw;
    }
    if (held)
        held->Release();
    if (!watch.Alive()) {
        leave();
        return 1;
    }
    end(false);
    renderLock.unlock();
    SendSizeChangedIfPending();
    return result;
}

// A render that fails or throws answers 0, as a cancelled one does; the throw ends the sequence,
// is logged and goes no further.
int ComFilterPicture::ForceCalc()
{
    LifeWatch watch(m_lifeline);
    // A calculation of its own, which CancelBlit may stop; a chain's stage hears of its end (the
    // picture's own face keeps a reload that found no source, as after any render).
    ComFilterJobs::BeginCalculation(this);
    struct Ends {
        ComFilterPicture* picture;
        const LifeWatch& watch;
        ~Ends()
        {
            if (!watch.Alive())
                return;
            ComFilterJobs::StageAbort ended;
            {
                std::lock_guard lock(picture->m_blitLock);
                ended = ComFilterJobs::EndCalculation(picture, false);
            }
            ended.Run();
        }
    } ends { this, watch };
    m_blitCancelled = false;
    {
        std::lock_guard lock(m_blitLock);
        m_reloadRefused = false;
    }
    bool failed = false;
    if (IAnimFilterSource* stage = m_sourceStage.load()) {
        std::string thrown;
        long result = 0;
        try {
            bool changed = false;
            int seen = m_seenGeneration;
            stage->DetectChanges(&changed, &seen, true);
            if (!watch.Alive())
                return 0;
            m_seenGeneration = seen;
            result = SyncBlit();
            failed = result != 0;
            if (!watch.Alive())
                return 0;
            SetChanged();
        } catch (...) {
            result = ComFilterJobs::ThrownNoMemory() ? E_OUTOFMEMORY : E_FAIL;
            thrown = ComFilterJobs::ThrownMessage();
        }
        if (!watch.Alive())
            return 0;
        if (!thrown.empty()) {
            failed = true;
            TraceLog(1).Format(1, "ComFilterPicture %s: forced calculation failed by an exception (%s)", GetName(),
                thrown.c_str());
        }
        // A calculation told to stop says nothing of the picture.
        if (!m_blitCancelled)
            m_failure = !failed             ? Failure::None
                : result == E_OUTOFMEMORY ? Failure::NoMemory
                                          : Failure::Failed;
    }
    return m_blitCancelled || failed ? 0 : 1;
}

bool ComFilterPicture::ForceIsChanged()
{
    bool changed = false;
    if (IAnimFilterSource* stage = m_sourceStage.load()) {
        int generation = -1;
        stage->DetectChanges(&changed, &generation, false);
    }
    return changed;
}

// Drawing.

Picture::eChanged ComFilterPicture::Changed(int& lastVersion, unsigned int& msToNextChange)
{
    LifeWatch watch(m_lifeline);
    DetectChanges();
    if (!watch.Alive())
        return Unchanged;
    return Picture::Changed(lastVersion, msToNextChange);
}

void ComFilterPicture::Blit(BitmapPicture* dst, int x, int y, void* param)
{
    std::lock_guard lock(m_blitLock);
    Picture::Blit(dst, x, y, param);
}

void ComFilterPicture::Blit(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area)
{
    std::lock_guard lock(m_blitLock);
    Picture::Blit(dst, x, y, param, area);
}

void ComFilterPicture::Blit(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list,
    CRect2* clip)
{
    std::lock_guard lock(m_blitLock);
    Picture::Blit(dst, x, y, param, z, list, clip);
}

void ComFilterPicture::BlitInv(BitmapPicture* dst, int x, int y, void* param)
{
    std::lock_guard lock(m_blitLock);
    Picture::BlitInv(dst, x, y, param);
}

void ComFilterPicture::BlitInv(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area)
{
    std::lock_guard lock(m_blitLock);
    Picture::BlitInv(dst, x, y, param, area);
}

void ComFilterPicture::BlitInv(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list,
    CRect2* clip)
{
    std::lock_guard lock(m_blitLock);
    Picture::BlitInv(dst, x, y, param, z, list, clip);
}

void ComFilterPicture::Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void* param)
{
    if (m_inReload)
        return;
    std::lock_guard lock(m_blitLock);
    if (!m_linked && !m_drawingSymbols)
        DrawSymbols(false);
    BlitLocked(dst, dstX, dstY, srcX, srcY, width, rows, param, false);
}

void ComFilterPicture::BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void* param)
{
    std::lock_guard lock(m_blitLock);
    BlitLocked(dst, dstX, dstY, srcX, srcY, width, rows, param, true);
}

void ComFilterPicture::BlitLocked(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
    void* param, bool mirrored)
{
    // The piece was cut to the size of the moment; what is drawn now is cut to the pixels there are.
    Picture* shown = m_linked ? m_source : this;
    if (!shown || srcX < 0 || srcY < 0)
        return;
    auto sourceLock = LockSource(m_linked ? m_source : nullptr);
    int haveWidth = shown->GetXSize(), haveHeight = shown->GetYSize();
    if (!m_linked) {
        BITMAPINFOHEADER* dib = GetPic() ? GetPic() : GetMask();
        haveWidth = dib ? std::min<int>(haveWidth, dib->biWidth) : 0;
        haveHeight = dib ? std::min<int>(haveHeight, std::abs(dib->biHeight)) : 0;
    }
    width = std::min(width, haveWidth - srcX);
    rows = std::min(rows, haveHeight - srcY);
    if (width <= 0 || rows <= 0)
        return;
    if (m_linked)
        BlitPieceOf(m_source, dst, dstX, dstY, srcX, srcY, width, rows, param, mirrored);
    else if (mirrored)
        BitmapPicture::BlitInv_(dst, dstX, dstY, srcX, srcY, width, rows, param);
    else
        BitmapPicture::Blit_(dst, dstX, dstY, srcX, srcY, width, rows, param);
}

void ComFilterPicture::Clear()
{
    Clear(0, 0, 0, 255);
}

void ComFilterPicture::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency)
{
    std::lock_guard lock(m_blitLock);
    if (!m_linked && m_source)
        BitmapPicture::Clear(r, g, b, transparency);
}

void ComFilterPicture::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, CRectWithZOrder* rect)
{
    std::lock_guard lock(m_blitLock);
    if (!m_linked && m_source)
        BitmapPicture::Clear(r, g, b, transparency, rect);
}

void ComFilterPicture::Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, UpdateRectList* list)
{
    std::lock_guard lock(m_blitLock);
    if (!m_linked && m_source)
        BitmapPicture::Clear(r, g, b, transparency, list);
}

bool ComFilterPicture::IsAllocated()
{
    std::lock_guard lock(m_blitLock);
    return !m_linked;
}

PDibPicture* ComFilterPicture::GetPDibPicture()
{
    std::lock_guard lock(m_blitLock);
    if (!m_linked)
        return this;
    return m_source ? m_source->GetPDibPicture() : nullptr;
}

int ComFilterPicture::IsPointWithinPixels(int x, int y, long mirror, CRect2* clip)
{
    std::lock_guard lock(m_blitLock);
    if (m_linked && m_source)
        return m_source->IsPointWithinPixels(x, y, mirror, clip);
    return BitmapPicture::IsPointWithinPixels(x, y, mirror, clip);
}

// A filtered source calculates itself again and sends its events meanwhile: it is called with the
// lock released, and this picture may be gone when it returns.
bool ComFilterPicture::ParametricResize(int width, int height)
{
    LifeWatch watch(m_lifeline);
    {
        std::optional<SourceUse> source;
        {
            std::lock_guard lock(m_blitLock);
            if (!m_linked || !m_source)
                return false;
            source.emplace(*this);
        }
        if (!source->Get()->ParametricResize(width, height) || !watch.Alive())
            return false;
        std::lock_guard lock(m_blitLock);
        // Unlinked or given another source meanwhile: that one was not resized.
        if (!m_linked || m_source != source->Get())
            return false;
        Reinit(24, 1, 1, 1, 1, 0);
        TakeSourceGeometry();
    }
    // The last use of a source let go meanwhile deleted it, and may have deleted this picture.
    if (!watch.Alive())
        return false;
    SyncBlit();
    if (watch.Alive())
        SetChanged();
    return true;
}

// Symbols.

void ComFilterPicture::SetLinkPic(Picture* picture)
{
    SetSymbol(0, picture);
}

void ComFilterPicture::SetCopyPic(Picture* picture)
{
    SetSymbol(1, picture);
}

void ComFilterPicture::SetResizePic(Picture* picture)
{
    SetSymbol(2, picture);
}

void ComFilterPicture::DeleteLinkPic()
{
    Symbols& s = TheSymbols();
    std::lock_guard lock(s.lock);
    for (PDibPicture*& symbol : s.pictures) {
        delete symbol;
        symbol = nullptr;
    }
}

void ComFilterPicture::SetSymbols(bool link, bool copy, bool resize)
{
    std::lock_guard lock(m_blitLock);
    m_symbols[0] = link;
    m_symbols[1] = copy;
    m_symbols[2] = resize;
}

// Under the blit lock. Symbols go into the picture's own pixels only, never into a linked
// source, and the picture grows for them only after a render.
void ComFilterPicture::DrawSymbols(bool mayEnlarge)
{
    int count = m_symbols[0] + m_symbols[1] + m_symbols[2];
    if (!count || m_linked)
        return;
    Symbols& s = TheSymbols();
    std::lock_guard lock(s.lock);
    PDibPicture* link = s.pictures[0];
    if (!link)
        return;
    m_drawingSymbols = true;
    int needWidth = link->GetXSize() * 2 * count, needHeight = link->GetYSize() * 2 * count;
    int width = m_width, height = m_height;
    if (mayEnlarge && (width < needWidth || height < needHeight)) {
        PDibPicture copy(24, width, height, 1, 1);
        CopyPixels(*this, copy);
        Reinit(24, std::max(width, needWidth), std::max(height, needHeight), 1, 1, 0);
        BitmapPicture::Clear(0, 0, 0, 255);
        copy.Blit(this, std::max(0, needWidth - width), std::max(0, needHeight - height), nullptr);
    }
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        if (m_symbols[i] && s.pictures[i]) {
            s.pictures[i]->Blit(this, x, 0, nullptr);
            x += s.pictures[i]->GetXSize();
        }
    }
    m_drawingSymbols = false;
}
