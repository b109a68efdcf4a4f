// The filtered picture's object model: construction, identity, its two COM faces, the source
// setters and the events it sends. Rendering and drawing are in ComFilterPictureRender.cpp, the
// job stack in ComFilterJobs.cpp.
#include "commonobject/ComFilterPicture.h"

#include "commonobject/ComFilterJobs.h"
#include "commonobject/ComFilterPictureEvents.h"
#include "commonobject/ComFilterSourceView.h"
#include "commonobject/CommonObjectEventManager.h"

#include <algorithm>
#include <cstring>
#include <string>

// The destroying delete of the event object frees the whole picture through its own base.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"

ComFilterPicture::ComFilterPicture(int imageId, Picture* source, const char* name, const char* dispatcherName,
    unsigned short reloadEvent, unsigned short calculatedEvent, void* userParm, int galleryId)
    : PDibPicture(24, 1, 1, 1, 1)
{
    Init(imageId, name, dispatcherName, reloadEvent, calculatedEvent, userParm, galleryId);
    m_source = source;
}

ComFilterPicture::ComFilterPicture(int imageId, int width, int height, const char* name, const char* dispatcherName,
    unsigned short reloadEvent, unsigned short calculatedEvent, int origWidth, int origHeight, int hotX, int hotY,
    void* userParm)
    : PDibPicture(24, 1, 1, 1, 1)
{
    Init(imageId, name, dispatcherName, reloadEvent, calculatedEvent, userParm, -1);
    // An original size of 0 falls back to the plain size, each axis on its own: 200 x 100 with
    // original 0 x 50 is remembered as original 200 x 50. SourceGeometry answers with these values
    // as long as there is no source.
    m_remembered = { width, height, hotX, hotY, origWidth ? origWidth : width, origHeight ? origHeight : height };
}

void ComFilterPicture::Init(int imageId, const char* name, const char* dispatcherName, unsigned short reloadEvent,
    unsigned short calculatedEvent, void* userParm, int galleryId)
{
    m_flags |= kFiltered;
    m_imageId = imageId;
    m_name = name ? name : "";
    SetName(name);
    m_dispatcherName = dispatcherName ? dispatcherName : "";
    m_reloadEvent = reloadEvent;
    m_calculatedEvent = calculatedEvent;
    m_userParm = userParm;
    m_galleryId = galleryId;
    // Both are shared so that a render or a call into a source can keep its state alive after the
    // picture is gone.
    m_render = std::make_shared<RenderState>();
    m_sourceHold = std::make_shared<SourceHold>();
    // The picture starts as both ends of its own chain. Storing itself needs no reference, because
    // its AddRef and Release count nothing; a foreign stage put in later by SetSource brings a
    // real one.
    m_target = this;
    m_sourceStage = this;
}

ComFilterPicture::RenderState::~RenderState()
{
    // Runs when the last holder lets go, which may be a render that outlived the picture, so
    // nothing here may refer back to the picture.
    delete back;
    for (BackBuffer* buffer : retired)
        delete buffer;
}

ComFilterPicture::SourceHold::~SourceHold()
{
    for (Picture* source : doomed)
        delete source;
}

std::unique_ptr<Picture> ComFilterPicture::DropSource(Picture* source)
{
    // Ownership is decided under the hold's own lock. With a call still using the source it is
    // parked in the doomed list and the caller gets null, so it must not expect the source to be
    // gone; otherwise the caller receives it and deletes it once its locks are released.
    std::lock_guard lock(m_sourceHold->lock);
    if (m_sourceHold->uses > 0 && source) {
        m_sourceHold->doomed.push_back(source);
        return nullptr;
    }
    return std::unique_ptr<Picture>(source);
}

bool ComFilterPicture::DeleteSource(std::unique_ptr<Picture> source)
{
    // The watch must be made before the deletion, since afterwards the lifeline may have gone with
    // the picture. An empty pointer deletes nothing and gives true.
    LifeWatch watch(m_lifeline);
    source.reset();
    return watch.Alive();
}

// A source that is itself a filtered picture goes only after the locks are released: its own
// destructor takes the job lock.
ComFilterPicture::~ComFilterPicture()
{
    // Comes before any member is taken apart, because until it returns the worker may still use
    // them. For a derived picture this is the second call; its own destructor made the first.
    Detach();
    std::set<std::string> requested;
    std::unique_ptr<Picture> source;
    {
        std::lock_guard lock(m_blitLock);
        if (!m_keepSource)
            source = DropSource(m_source);
        m_source = nullptr;
        // The names are moved out under the lock and given back after it, so no Unrequest runs
        // while the blit lock is held.
        requested.swap(m_requestedDispatchers);
    }
    for (const std::string& name : requested)
        Unrequest(name.c_str());
    source.reset();
    // The exchange leaves null behind, so the reference is given back once. If the stage is still
    // the picture itself, Release does nothing.
    if (IAnimFilterSource* stage = m_sourceStage.exchange(nullptr))
        stage->Release();
    if (IAnimFilterPicture* target = m_target.exchange(nullptr))
        target->Release();
}

// A render still under way after the job stack let go is one on this thread, which the deletion
// comes from (a handler of a forced calculation) or one of the worker this thread answers: its
// chain is told to stop before the picture goes.
void ComFilterPicture::Detach()
{
    // Marked dead before the wait for the worker, so that whoever returns from an outside call
    // meanwhile already finds the picture gone.
    m_lifeline.MarkDead();
    ComFilterJobs::Detach(this);
    ComFilterJobs::StageAbort abort;
    {
        std::lock_guard lock(m_blitLock);
        IAnimFilterSource* stage = m_sourceStage.load();
        // The own face is left out: a reference taken on it counts nothing and could not keep it
        // alive until the abort is run.
        if (m_rendering && stage != static_cast<IAnimFilterSource*>(this))
            abort.Take(stage, true);
    }
    abort.Run();
}

int ComFilterPicture::GetVersionNr()
{
    std::lock_guard lock(m_blitLock);
    return m_versionNr;
}

void ComFilterPicture::SetVersionNr(int version)
{
    std::lock_guard lock(m_blitLock);
    m_versionNr = version;
}

unsigned short ComFilterPicture::SetSizeChangedCallback(unsigned short event, void* param)
{
    std::lock_guard lock(m_blitLock);
    m_sizeChangedEvent = event;
    m_sizeChangedParam = param;
    // A size change noted before this call is dropped, so the new event hears only of later ones.
    m_sizeChangedPending = false;
    return event;
}

// Source.

void ComFilterPicture::SetSrcPic(Picture* source, bool checkChanges)
{
    if (!source)
        return;
    // Declared before the lock on purpose: locals go in reverse order, so the blit lock is
    // released first and the old source deleted after it. Swapping the two lines would run a
    // source's destructor under the lock.
    std::unique_ptr<Picture> replaced;
    std::lock_guard lock(m_blitLock);
    // Setting the same source again must not drop it, or the pointer stored below would refer to a
    // deleted picture.
    if (source != m_source && !m_keepSource)
        replaced = DropSource(m_source);
    m_source = source;
    m_sourceStamp = -1;
    m_reloadOnNextBlit = false;
    m_reloadRefused = false;
    m_saveMemory = false;
    m_checkSource = checkChanges;
    // A linked picture shows its source whole, so it takes the source's geometry at once.
    if (!checkChanges)
        Link();
}

Picture* ComFilterPicture::GetSrcPicPtr()
{
    std::lock_guard lock(m_blitLock);
    return m_source;
}

Picture* ComFilterPicture::GetLastSrcPicPtr()
{
    std::lock_guard lock(m_blitLock);
    return m_delivered;
}

void ComFilterPicture::KeepSrc(bool keep)
{
    // Decides who owns the source: while this is set, the destructor, SetSrcPic, ReleasePicture
    // and SaveMemory let go of the pointer without deleting it.
    std::lock_guard lock(m_blitLock);
    m_keepSource = keep;
}

bool ComFilterPicture::GetKeepSrc()
{
    std::lock_guard lock(m_blitLock);
    return m_keepSource;
}

void ComFilterPicture::ReloadPicOnNextBlit()
{
    std::lock_guard lock(m_blitLock);
    m_reloadOnNextBlit = true;
    m_reloadRefused = false;
}

void ComFilterPicture::SetIgnoresOrigSizeOfSource(bool ignore)
{
    std::lock_guard lock(m_blitLock);
    m_ignoresOrigSize = ignore;
}

void ComFilterPicture::SetImageBankSrcChanged(bool)
{
    SetVersionNr(0);
}

void ComFilterPicture::RememberSource()
{
    // Must run before m_source is cleared, so that the geometry can still be answered without a
    // source. With no source it copies the remembered values onto themselves.
    m_remembered = SourceGeometry();
}

void ComFilterPicture::ReleasePicture()
{
    // Lives outside the lambda so that the source is deleted only after the job lock and the blit
    // lock are both released.
    std::unique_ptr<Picture> released;
    ComFilterJobs::WithState(this, [&](int state) {
        std::lock_guard lock(m_blitLock);
        m_reloadRefused = false;
        // Queued or calculating, with or without a chain lock: the source may be needed, so the
        // release is only noted. Idle (0) and merely locked (3) release at once.
        if (state == 1 || state == 2 || state == 4 || state == 5) {
            m_releaseDeferred = true;
        } else if (m_source) {
            RememberSource();
            if (!m_keepSource)
                released = DropSource(m_source);
            m_source = nullptr;
            m_reloadOnNextBlit = true;
            m_sourceStamp = -1;
        }
    });
    // The deletion may end this picture too, so the change is forced only if it survived.
    if (DeleteSource(std::move(released)))
        ForceIsChanged();
}

void ComFilterPicture::ReleasePicture(int width, int height, int origWidth, int origHeight, int hotX, int hotY)
{
    ComFilterJobs::WithState(this, [&](int state) {
        std::lock_guard lock(m_blitLock);
        m_reloadRefused = false;
        if (state == 0 || state == 3) {
            // The struct has the hot spot before the original size, the reverse of the parameter
            // order. While a job is queued or running these six values are not kept;
            // ApplyDeferredRelease reads the geometry from the source instead.
            m_remembered = { width, height, hotX, hotY, origWidth, origHeight };
            m_reloadOnNextBlit = true;
            m_sourceStamp = -1;
        } else {
            m_releaseDeferred = true;
        }
    });
}

void ComFilterPicture::ApplyDeferredRelease()
{
    std::lock_guard lock(m_blitLock);
    // Does the noted release without dropping the source pointer: the geometry is remembered and a
    // reload asked for at the next blit. Without a source the flag stays set.
    if (m_source && m_releaseDeferred) {
        RememberSource();
        m_reloadOnNextBlit = true;
        m_sourceStamp = -1;
        m_releaseDeferred = false;
    }
}

void ComFilterPicture::SaveMemory(bool on)
{
    // Before the lock for the same reason as in SetSrcPic: the source is deleted after the lock is
    // released.
    std::unique_ptr<Picture> released;
    std::lock_guard lock(m_blitLock);
    // A linked picture keeps its source and only records the setting. Switching off fetches
    // nothing back by itself; the reload asked for earlier stays pending.
    if (on && !m_linked) {
        if (m_source)
            RememberSource();
        if (!m_keepSource)
            released = DropSource(m_source);
        m_source = nullptr;
        m_reloadOnNextBlit = true;
        m_reloadRefused = false;
    }
    m_saveMemory = on;
}

void ComFilterPicture::QuickScaleOnResize(bool on)
{
    std::lock_guard lock(m_blitLock);
    m_quickScaleOnResize = on;
}

void ComFilterPicture::SetForceSize(int width, int height)
{
    std::lock_guard lock(m_blitLock);
    m_forceSize[0] = width;
    m_forceSize[1] = height;
}

// Chain.

void ComFilterPicture::SetFilterChain(IAnimFilterChain* chain)
{
    // Waiting for the chain lock answers messages, and a handler may delete the picture. In that
    // case there is nothing left to unlock either.
    LifeWatch watch(m_lifeline);
    LockChain();
    if (!watch.Alive())
        return;
    m_chain = chain;
    UnlockChain(1);
}

IAnimFilterChain* ComFilterPicture::QueryFilterChain()
{
    // No reference is added for the caller.
    return m_chain;
}

void ComFilterPicture::IgnoreScaleFilter(bool ignore)
{
    std::lock_guard lock(m_blitLock);
    m_ignoreScaleFilter = ignore;
}

void ComFilterPicture::SetImageBasePreviewFilterMode()
{
    std::lock_guard lock(m_blitLock);
    m_previewFilterMode = true;
}

// Calculation steering.

// The flag is set before the stage hears of it: a handler of the abort may delete the picture,
// and with it the picture's reference to the stage, which keeps one of its own meanwhile. On an
// idle picture the stage hears the end at once, so that the abort stops no later calculation.
void ComFilterPicture::CancelBlit()
{
    m_blitCancelled = true;
    ComFilterJobs::StageAbort abort;
    {
        std::lock_guard lock(m_blitLock);
        abort.Take(m_sourceStage.load(), true, this);
    }
    abort.Run();
}

HRESULT ComFilterPicture::LockChain()
{
    // The result is 0 even if the picture was deleted during the wait, so a caller that goes on
    // using it needs a Watch of its own.
    ComFilterJobs::Lock(this);
    return 0;
}

HRESULT ComFilterPicture::UnlockChain()
{
    UnlockChain(1);
    return 0;
}

void ComFilterPicture::UnlockChain(int check)
{
    ComFilterJobs::Unlock(this, check);
}

void ComFilterPicture::SetCalculatePriority(int priority)
{
    ComFilterJobs::SetPriority(this, priority);
}

int ComFilterPicture::GetCalculatePriority()
{
    return ComFilterJobs::Priority(this);
}

int ComFilterPicture::GetJobState()
{
    return ComFilterJobs::State(this);
}

void ComFilterPicture::LockThread()
{
    ComFilterJobs::LockThread();
}

void ComFilterPicture::UnlockThread()
{
    ComFilterJobs::UnlockThread();
}

void ComFilterPicture::PauseCalculating(unsigned long ms)
{
    ComFilterJobs::Pause(ms);
}

void ComFilterPicture::SetLEDEvents(CString dispatcherName, unsigned short startEvent, unsigned short stopEvent)
{
    ComFilterJobs::SetBusyEvents(dispatcherName, startEvent, stopEvent);
}

void ComFilterPicture::JobStack::LockPicture(ComFilterPicture* picture)
{
    ComFilterJobs::Lock(picture);
}

void ComFilterPicture::JobStack::UnlockPicture(ComFilterPicture* picture, int check)
{
    ComFilterJobs::Unlock(picture, check);
}

void ComFilterPicture::JobThread::Stop(void (*callback)(void*), void* arg)
{
    ComFilterJobs::Stop(callback, arg);
}

ComFilterPicture::BlitLocker::BlitLocker(ComFilterPicture* picture)
    : m_held(picture ? &picture->m_blitLock : &m_own)
{
    // With a null picture the locker's own mutex is taken, which lets the destructor unlock
    // without a special case. The mutex belongs to the picture otherwise, so the picture must
    // outlive the locker.
    m_held->lock();
}

ComFilterPicture::BlitLocker::~BlitLocker()
{
    m_held->unlock();
}

// Own operations.

int ComFilterPicture::ForwardChainParamA(int a, int b)
{
    {
        std::lock_guard lock(m_blitLock);
        m_chainA[0] = a;
        m_chainA[1] = b;
    }
    // Called after the lock is released, as the target may be outside code. While the target is
    // the picture itself, this just stores the same pair again.
    if (IAnimFilterPicture* target = m_target.load())
        target->SetChainParamA(a, b);
    return 0;
}

int ComFilterPicture::ForwardChainFactor(double factor)
{
    {
        std::lock_guard lock(m_blitLock);
        m_chainFactor = factor;
    }
    if (IAnimFilterPicture* target = m_target.load())
        target->SetChainFactor(factor);
    return 0;
}

int ComFilterPicture::ForwardChainParamB(int32_t a, int32_t b)
{
    if (IAnimFilterPicture* target = m_target.load())
        target->SetChainParamB(a, b);
    return 0;
}

int ComFilterPicture::ForwardGetChainParamC(int* a, int* b)
{
    // Without a target the outputs stay as the caller left them; with the picture as its own
    // target both become 0.
    if (IAnimFilterPicture* target = m_target.load())
        target->GetChainParamC(a, b);
    return 0;
}

bool ComFilterPicture::IsInReload()
{
    return m_inReload;
}

void ComFilterPicture::TransformColorThroughChain(ColorRGBA& color)
{
    // While the picture is its own stage the colour comes back unchanged.
    if (IAnimFilterSource* stage = m_sourceStage.load())
        stage->TransformColor(&color);
}

bool ComFilterPicture::HandleBusEvent(COEvent* e)
{
    // The stage's answer is dropped and the event is reported as not handled. The picture as its
    // own stage does not loop here: its stage face leads to HandleStageEvent, not back to the bus
    // handler.
    if (IAnimFilterSource* stage = m_sourceStage.load())
        stage->HandleEvent(e);
    return false;
}

// The faces.

HRESULT ComFilterPicture::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Both faces derive from IUnknown, so one of them has to be chosen, and the same one each
    // time: COM compares objects by this pointer. AddRef is not called because it would count
    // nothing.
    if (iid == IID_IUnknown || iid == IID_IAnimFilterPicture) {
        *object = static_cast<IAnimFilterPicture*>(this);
    } else if (iid == IID_IAnimFilterSource) {
        *object = static_cast<IAnimFilterSource*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT ComFilterPicture::SetChainParamA(int a, int b)
{
    std::lock_guard lock(m_blitLock);
    m_chainA[0] = a;
    m_chainA[1] = b;
    return 0;
}

HRESULT ComFilterPicture::GetForceSize(int* width, int* height)
{
    std::lock_guard lock(m_blitLock);
    if (width)
        *width = m_forceSize[0];
    if (height)
        *height = m_forceSize[1];
    return 0;
}

HRESULT ComFilterPicture::GetChainParamC(int* a, int* b)
{
    if (a)
        *a = 0;
    if (b)
        *b = 0;
    return 0;
}

// The stage changes under the job lock too, where a calculation's abort takes it.
HRESULT ComFilterPicture::SetSource(IUnknown* stage)
{
    IAnimFilterSource* next = nullptr;
    // A successful query adds the reference that m_sourceStage then owns. If the stage is null or
    // lacks the interface, next stays null and the picture is left without a stage.
    if (stage)
        stage->QueryInterface(IID_IAnimFilterSource, reinterpret_cast<void**>(&next));
    IAnimFilterSource* previous;
    ComFilterJobs::WithState(this, [&](int) {
        std::lock_guard lock(m_blitLock);
        previous = m_sourceStage.exchange(next);
    });
    // The last release may destroy the stage, which is outside code, so it waits until both locks
    // are released.
    if (previous)
        previous->Release();
    return 0;
}

HRESULT ComFilterPicture::NotifyGallery(int a, int b)
{
    // A gallery id of 0 counts as given; only a negative one falls back to the image id, so
    // gallery -1 with image 12 sends 12. The record is on the stack, so receivers may use it only
    // during the event.
    ComFilterGalleryNotice notice = { m_galleryId >= 0 ? m_galleryId : m_imageId, GetName(), a, b };
    Send("GalleryPage", ComFilterGalleryNotice::kCode, &notice);
    return 0;
}

HRESULT ComFilterPicture::GetDPI(double* dpi)
{
    if (dpi)
        *dpi = m_dpi;
    return 0;
}

HRESULT ComFilterPicture::SendEvent(const char* dispatcherName, unsigned code, void* data)
{
    Send(dispatcherName, code, data);
    return 0;
}

HRESULT ComFilterPicture::RequestDispatcher(const char* name)
{
    if (!name)
        return E_POINTER;
    std::lock_guard lock(m_blitLock);
    // Only the first request of a name is passed on; repeats find it in the set. One
    // UnrequestDispatcher therefore undoes any number of requests.
    if (m_requestedDispatchers.insert(name).second)
        Request(name);
    return 0;
}

HRESULT ComFilterPicture::UnrequestDispatcher(const char* name)
{
    if (!name)
        return E_POINTER;
    std::lock_guard lock(m_blitLock);
    Unrequest(name);
    m_requestedDispatchers.erase(name);
    return 0;
}

HRESULT ComFilterPicture::Abort(bool abort)
{
    // Both an abort and its end finish the reload; only the stop flag follows the argument. Both
    // fields are atomic, so the caller need not wait for a blit lock that a drawing thread holds.
    m_inReload = false;
    m_inputStopped = abort;
    return 0;
}

HRESULT ComFilterPicture::GetSourceInfo(int* width, int* height, int* hotX, int* hotY, int* origWidth,
    int* origHeight)
{
    Geometry g;
    {
        // All six values are copied under one lock so that they belong together, and written out
        // after it. Null outputs are skipped. A picture that never had a source or a size gives -2
        // for width and height.
        std::lock_guard lock(m_blitLock);
        g = SourceGeometry();
    }
    for (auto [out, value] : { std::pair { width, g.width }, { height, g.height }, { hotX, g.hotX },
             { hotY, g.hotY }, { origWidth, g.origWidth }, { origHeight, g.origHeight } })
        if (out)
            *out = value;
    return 0;
}

ComFilterPicture::Geometry ComFilterPicture::SourceGeometry()
{
    if (!m_source)
        return m_remembered;
    // Held across all six reads, or a worker swapping in a new result could mix the old width with
    // the new height.
    auto lock = LockSource(m_source);
    return { m_source->GetXSize(), m_source->GetYSize(), m_source->GetHotX(), m_source->GetHotY(),
        m_source->GetOrigXSize(), m_source->GetOrigYSize() };
}

std::unique_lock<std::recursive_mutex> ComFilterPicture::LockSource(Picture* source)
{
    if (auto* filtered = dynamic_cast<ComFilterPicture*>(source))
        return std::unique_lock(filtered->m_blitLock);
    // Any other kind of source gets an empty lock that owns nothing, so callers need not tell the
    // cases apart.
    return {};
}

// Events.

bool ComFilterPicture::Send(const char* dispatcherName, unsigned code, void* record)
{
    // Made before the event goes out, because afterwards the lifeline itself may be gone. An event
    // that was not allowed still reports whether the picture lives.
    LifeWatch watch(m_lifeline);
    // The name may go with the picture while the event is on its way.
    std::string dispatcher = dispatcherName ? dispatcherName : "";
    ComFilterJobs::WorkerSend send(this);
    if (send.Allowed())
        CommonObjectEventManager::staticSendEvent(0, dispatcher.c_str(), code, record, 0, 0);
    return watch.Alive();
}

bool ComFilterPicture::SendSizeChangedIfPending()
{
    ComFilterSizeChanged record = {};
    unsigned short event;
    {
        std::lock_guard lock(m_blitLock);
        // True means the picture is alive, not that something was sent. During a render the
        // pending flag is left set, so a later call can send the change.
        if (!m_sizeChangedPending || m_rendering)
            return true;
        // Cleared before sending, so a handler that comes back here does not send the same change
        // again.
        m_sizeChangedPending = false;
        event = m_sizeChangedEvent;
        record.param = m_sizeChangedParam;
    }
    if (!event)
        return true;
    record.picture = this;
    // The record was zeroed and at most kNameSize - 1 characters are copied, so a longer name is
    // cut and still ends in a zero.
    std::strncpy(record.name, m_name, ComFilterSizeChanged::kNameSize - 1);
    return Send(m_dispatcherName, event, &record);
}

bool ComFilterPicture::SendCalculated()
{
    // Receivers get the address of this local pointer, valid only until the event returns.
    ComFilterPicture* self = this;
    ComFilterCalculated record = { &self, m_name, m_userParm };
    return Send(m_dispatcherName, m_calculatedEvent, &record);
}

// The copy that ignores the size.

DummyComFilterPicture::DummyComFilterPicture(int imageId, Picture* source, const char* name,
    const char* dispatcherName, unsigned short reloadEvent, unsigned short calculatedEvent, void* userParm)
    : ComFilterPicture(imageId, source, name, dispatcherName, reloadEvent, calculatedEvent, userParm, -1)
{
}

DummyComFilterPicture::DummyComFilterPicture(int imageId, int width, int height, const char* name,
    const char* dispatcherName, unsigned short reloadEvent, unsigned short calculatedEvent, int origWidth,
    int origHeight, int hotX, int hotY, void* userParm)
    : ComFilterPicture(imageId, width, height, name, dispatcherName, reloadEvent, calculatedEvent, origWidth,
          origHeight, hotX, hotY, userParm)
{
}

DummyComFilterPicture::~DummyComFilterPicture()
{
    // Has to run while the object is still of this class: once the base destructor starts, a chain
    // calling SetSize would reach the base version instead of the one below.
    Detach();
}

HRESULT DummyComFilterPicture::SetSize(int width, int height)
{
    bool changed = false;
    {
        std::lock_guard lock(m_blitLock);
        // During a render this is the back buffer, so the comparison is with the size being built
        // and not with the one on show. With 100 x 50 there, SetSize(100, 50) does nothing, while
        // SetSize(100, 60) takes the size and marks a change.
        PDibPicture& target = GeometryTarget();
        if (target.GetXSize() != width || target.GetYSize() != height) {
            SetSizeOnly(target, width, height);
            changed = true;
        }
    }
    // Done after the lock is released and only for a real difference, so a chain that repeats its
    // size causes no further change.
    if (changed)
        SetChanged();
    return 0;
}
