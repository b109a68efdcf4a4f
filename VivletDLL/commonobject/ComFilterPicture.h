// A 24-bit picture whose pixels a chain of filters computes from a source picture, on the one
// worker thread of the process. The picture is the chain's last target (IAnimFilterPicture) and
// its first stage (IAnimFilterSource: it feeds the source picture in); it tells the host through
// the event bus when it needs its source, when it was calculated and when its size changed.
//
// Threads: the worker renders into a back buffer and swaps it in under the blit lock, so a page
// that draws the picture waits only for the swap. Read the geometry of a picture the worker may
// be calculating under a BlitLocker. Locks nest: job lock, render lock, blit lock, generation
// lock, the picture lock of Changed/SetChanged; the symbols lock comes inside a blit lock. What
// may run under which lock, and who waits for whom, is the rule at the top of ComFilterJobs.h.
#pragma once

#include "commonobject/ComFilterJobs.h"
#include "commonobject/CommonObjectBase.h"
#include "commonobject/IAnimFilter.h"
#include "core/Lifeline.h"
#include "imaging/PDibPicture.h"
#include "mfc/CString.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The same operations of different types in the bases, told apart here.
class ComFilterPictureFace : public IAnimFilterPicture {
public:
    HRESULT STDMETHODCALLTYPE SetOrigSize(int width, int height) final { return SetOrigSizeFromChain(width, height); }

protected:
    virtual HRESULT SetOrigSizeFromChain(int width, int height) = 0;
};

class ComFilterSourceFace : public IAnimFilterSource {
public:
    HRESULT STDMETHODCALLTYPE HandleEvent(COEvent* e) final { return HandleStageEvent(e); }

protected:
    virtual HRESULT HandleStageEvent(COEvent* e) = 0;
};

class ComFilterEventObject : public CommonObjectBase {
public:
    bool HandleEvent(COEvent* e) final { return HandleBusEvent(e); }

protected:
    virtual bool HandleBusEvent(COEvent* e) = 0;
};

class ComFilterPicture : public PDibPicture, public ComFilterPictureFace, public ComFilterSourceFace,
                         public ComFilterEventObject {
public:
    ComFilterPicture(int imageId, Picture* source, const char* name, const char* dispatcherName,
        unsigned short reloadEvent, unsigned short calculatedEvent, void* userParm, int galleryId = -1);
    ComFilterPicture(int imageId, int width, int height, const char* name, const char* dispatcherName,
        unsigned short reloadEvent, unsigned short calculatedEvent, int origWidth, int origHeight, int hotX,
        int hotY, void* userParm);
    ~ComFilterPicture() override;

    // A watch of the picture's life, for a caller that calls it again after a call whose
    // handlers may delete it (a lock of its chain, a forced calculation).
    LifeWatch Watch() const { return LifeWatch(m_lifeline); }

    // Identity and parameters.
    int GetImgID() const { return m_imageId; }
    void SetImgID(int id) { m_imageId = id; }
    void* GetUserParm() const { return m_userParm; }
    int GetVersionNr();
    void SetVersionNr(int version);
    double GetDPI() const { return m_dpi; }
    void SetDPI(double dpi) { m_dpi = dpi; }
    unsigned short SetSizeChangedCallback(unsigned short event, void* param);

    // Source.
    void SetSrcPic(Picture* source, bool checkChanges);
    Picture* GetSrcPicPtr();
    Picture* GetLastSrcPicPtr();
    void KeepSrc(bool keep);
    bool GetKeepSrc();
    void ReloadPicOnNextBlit();
    void SetIgnoresOrigSizeOfSource(bool ignore);
    void SetImageBankSrcChanged(bool);
    void ReleasePicture();
    void ReleasePicture(int width, int height, int origWidth, int origHeight, int hotX, int hotY);
    void SaveMemory(bool on);
    void QuickScaleOnResize(bool on);
    void SetForceSize(int width, int height);

    // Chain.
    void SetFilterChain(IAnimFilterChain* chain);
    IAnimFilterChain* QueryFilterChain();
    void IgnoreScaleFilter(bool ignore);
    void SetImageBasePreviewFilterMode();

    // Calculation.
    void DetectChanges();
    long SyncBlit();
    int ForceCalc();
    bool ForceIsChanged();
    void CancelBlit();
    void UnlockChain(int check);
    void SetCalculatePriority(int priority);
    int GetCalculatePriority();
    // 0 idle, 1 queued, 2 calculating, 3 locked, 4 locked and queued, 5 locked while calculating.
    int GetJobState();
    // Why the last calculation, on the worker or forced, ended without a picture: a render that
    // failed or threw, not one that was told to stop. A host shows its words in place of the
    // picture. The next calculation that finishes clears it.
    enum class Failure { None, Failed, NoMemory };
    Failure GetFailure() const { return m_failure.load(); }

    static void LockThread();
    static void UnlockThread();
    static void PauseCalculating(unsigned long ms);
    static void SetLEDEvents(CString dispatcherName, unsigned short startEvent, unsigned short stopEvent);

    // Symbols drawn along the bottom edge of every unlinked filtered picture.
    static void SetLinkPic(Picture* picture);
    static void SetCopyPic(Picture* picture);
    static void SetResizePic(Picture* picture);
    static void DeleteLinkPic();
    void SetSymbols(bool link, bool copy, bool resize);

    // Holds a picture's blit lock while it lives; with null, a lock of its own.
    class BlitLocker {
    public:
        explicit BlitLocker(ComFilterPicture* picture);
        ~BlitLocker();
        BlitLocker(const BlitLocker&) = delete;
        BlitLocker& operator=(const BlitLocker&) = delete;

    private:
        std::recursive_mutex m_own;
        std::recursive_mutex* m_held;
    };

    class JobStack {
    public:
        static void LockPicture(ComFilterPicture* picture);
        static void UnlockPicture(ComFilterPicture* picture, int check);
    };

    class JobThread {
    public:
        // Ends the worker: the callback runs on it just before it ends. Returns at once when no
        // worker runs; once stopped, no worker is made again in this process.
        static void Stop(void (*callback)(void*), void* arg);
    };

    // Picture.
    PDibPicture* GetPDibPicture() override;
    bool ParametricResize(int width, int height) override;
    eChanged Changed(int& lastVersion, unsigned int& msToNextChange) override;
    bool IsPolled() const override { return true; }
    void Clear() override;
    void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency) override;
    void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, CRectWithZOrder* rect) override;
    void Clear(uint8_t r, uint8_t g, uint8_t b, uint8_t transparency, UpdateRectList* list) override;
    int IsLoaded() override { return 1; }
    bool IsAllocated() override;
    int IsPointWithinPixels(int x, int y, long mirror, CRect2* clip) override;
    void Blit(BitmapPicture* dst, int x, int y, void* param) override;
    void Blit(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area) override;
    void Blit(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip) override;
    void BlitInv(BitmapPicture* dst, int x, int y, void* param) override;
    void BlitInv(BitmapPicture* dst, int x, int y, void* param, CRectWithZOrder* area) override;
    void BlitInv(BitmapPicture* dst, int x, int y, void* param, short z, UpdateRectList* list, CRect2* clip) override;

    // Own operations behind those of the picture.
    virtual int ForwardChainParamA(int a, int b);
    virtual int ForwardChainFactor(double factor);
    virtual int ForwardChainParamB(int32_t a, int32_t b);
    virtual int ForwardGetChainParamC(int* a, int* b);
    virtual bool IsInReload();
    virtual void TransformColorThroughChain(ColorRGBA& color);

    // Both faces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 0; }
    ULONG STDMETHODCALLTYPE Release() override { return 0; }

    // IAnimFilterPicture.
    HRESULT STDMETHODCALLTYPE SetSize(int width, int height) override;
    HRESULT STDMETHODCALLTYPE SetHotspot(int x, int y) override;
    HRESULT STDMETHODCALLTYPE SetChainParamA(int a, int b) override;
    HRESULT STDMETHODCALLTYPE GetForceSize(int* width, int* height) override;
    HRESULT STDMETHODCALLTYPE SetChainFactor(double) override { return 0; }
    HRESULT STDMETHODCALLTYPE SetChainParamB(int32_t, int32_t) override { return 0; }
    HRESULT STDMETHODCALLTYPE GetChainParamC(int* a, int* b) override;
    HRESULT STDMETHODCALLTYPE LockChain() override;
    HRESULT STDMETHODCALLTYPE UnlockChain() override;
    HRESULT STDMETHODCALLTYPE SetSource(IUnknown* stage) override;
    HRESULT STDMETHODCALLTYPE NotifyGallery(int a, int b) override;
    HRESULT STDMETHODCALLTYPE GetDPI(double* dpi) override;
    HRESULT STDMETHODCALLTYPE SendEvent(const char* dispatcherName, unsigned code, void* data) override;
    HRESULT STDMETHODCALLTYPE RequestDispatcher(const char* name) override;
    HRESULT STDMETHODCALLTYPE UnrequestDispatcher(const char* name) override;

    // IAnimFilterSource: the picture as the first stage of its own chain.
    HRESULT STDMETHODCALLTYPE RenderRegion(int dstX, int dstY, int srcX, int srcY, int width, int height,
        void* dataRows, void* maskRows) override;
    HRESULT STDMETHODCALLTYPE Abort(bool) override;
    HRESULT STDMETHODCALLTYPE DetectChanges(bool* changed, int* generation, bool consume) override;
    HRESULT STDMETHODCALLTYPE GetSourceInfo(int* width, int* height, int* hotX, int* hotY, int* origWidth,
        int* origHeight) override;
    HRESULT STDMETHODCALLTYPE SetTarget(IUnknown* target) override;
    HRESULT STDMETHODCALLTYPE TransformColor(ColorRGBA*) override { return 0; }

protected:
    HRESULT SetOrigSizeFromChain(int width, int height) override;
    HRESULT HandleStageEvent(COEvent*) override { return 0; }
    bool HandleBusEvent(COEvent* e) override;

    void Blit_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param) override;
    void BlitInv_(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows,
        void* param) override;

    // Marks the picture dead and takes it off the job stack, waiting for a render of it to end
    // (not for a worker that waits for a handler to come back); afterwards the worker never
    // touches it. Every destructor of the family calls it first.
    void Detach();
    // The picture whose geometry calls act now: the back buffer during a render, else this.
    PDibPicture& GeometryTarget();
    // Width and height without touching the pixels.
    void SetSizeOnly(PDibPicture& target, int width, int height);
    // False when a handler deleted the picture.
    bool SendSizeChangedIfPending();

    std::recursive_mutex m_blitLock;

private:
    friend class ComFilterJobs;
    class SourceView;
    class BackBuffer;
    class SourceUse;
    struct Geometry {
        int width, height, hotX, hotY, origWidth, origHeight;
    };

    // A render's lock and the buffers it writes to. A render holds them while it runs, so a
    // picture deleted while its worker waits for a handler leaves them to the render.
    struct RenderState {
        std::recursive_mutex lock;
        BackBuffer* back = nullptr;
        // Renders of this state under way on the thread that holds the lock, nested in each other.
        int depth = 0;
        // The buffers whose rows a chain under way was handed.
        std::vector<BackBuffer*> handed;
        // Handed buffers that geometry calls replaced, which a chain may still write to: freed when
        // the outermost render ends.
        std::vector<BackBuffer*> retired;
        ~RenderState();
    };

    // The source pictures that calls out of the picture use (Changed, ParametricResize): a source
    // replaced or let go meanwhile is deleted by the last of them, even when the picture is gone.
    struct SourceHold {
        std::mutex lock;
        int uses = 0;
        std::vector<Picture*> doomed;
        ~SourceHold();
    };

    void Init(int imageId, const char* name, const char* dispatcherName, unsigned short reloadEvent,
        unsigned short calculatedEvent, void* userParm, int galleryId);
    bool ObtainSource();
    // Under the blit lock: the source to delete once the lock is released (null while a call uses
    // it: the last call deletes it).
    std::unique_ptr<Picture> DropSource(Picture* source);
    // Deletes a source let go, with no lock held. A filtered source's destructor may wait for the
    // worker, answering the messages sent meanwhile, whose handlers may delete this picture:
    // false when they did.
    bool DeleteSource(std::unique_ptr<Picture> source);
    // Under the blit lock: the source's geometry, read under the source's own blit lock.
    Geometry SourceGeometry();
    // The blit lock of a source that is itself a filtered picture, whose worker swaps its pixels and
    // geometry in under it: held from a read of the source's geometry to the end of drawing it,
    // always after this picture's own. Other sources change only on the thread that owns them.
    static std::unique_lock<std::recursive_mutex> LockSource(Picture* source);
    void TakeSourceGeometry();
    void Link();
    void Unlink();
    // A back buffer in place of the one a render under way still writes to.
    PDibPicture& ReplaceableTarget();
    void Resize(PDibPicture& target, int width, int height);
    // False when the picture was deleted meanwhile (by a handler of the size-changed event).
    bool PushGeometry(IAnimFilterPicture* target, const Geometry& g);
    void RememberSource();
    void DrawSymbols(bool mayEnlarge);
    // Every event of the picture goes out here: false when a handler deleted the picture, which
    // the caller then touches no more.
    bool Send(const char* dispatcherName, unsigned code, void* record);
    bool SendCalculated();
    void ApplyDeferredRelease();
    void BlitLocked(BitmapPicture* dst, int dstX, int dstY, int srcX, int srcY, int width, int rows, void* param,
        bool mirrored);

    // Job stack, under the job lock.
    int m_jobState = 0;
    int m_lockCount = 0;
    int m_priority = 0;
    bool m_abortRequested = false;
    bool m_changedWhileCalculating = false;
    std::shared_ptr<ComFilterJobs::AbortGate> m_abortGate = std::make_shared<ComFilterJobs::AbortGate>();

    // Marked first thing in the destructor: whoever called out of the picture's work, on any
    // thread, looks here before touching it again.
    Lifeline m_lifeline;

    // Under the blit lock.
    bool m_releaseDeferred = false;
    bool m_ignoresOrigSize = false;
    bool m_keepSource = false;
    bool m_reloadOnNextBlit = false;
    bool m_reloadRefused = false;
    void* m_userParm = nullptr;
    bool m_quickScaleOnResize = false;
    Picture* m_source = nullptr;
    std::shared_ptr<SourceHold> m_sourceHold;
    Picture* m_delivered = nullptr;
    int m_sourceStamp = -1;
    std::atomic<IAnimFilterPicture*> m_target;
    std::atomic<IAnimFilterSource*> m_sourceStage;
    CString m_name;
    CString m_dispatcherName;
    unsigned short m_reloadEvent = 0;
    unsigned short m_calculatedEvent = 0;
    unsigned short m_sizeChangedEvent = 0;
    bool m_sizeChangedPending = false;
    void* m_sizeChangedParam = nullptr;
    int m_versionNr = 0;
    Geometry m_remembered = { -2, -2, 0, 0, 0, 0 };
    int m_chainA[2] = { -1, -1 };
    std::atomic<bool> m_inReload = false;
    // The own stage's Abort (1) until its Abort (0), or the next calculation's start: the copy of
    // the source stops at its next row.
    std::atomic<bool> m_inputStopped = false;
    double m_chainFactor = 1.0;
    bool m_checkSource = true;
    bool m_linked = false;
    bool m_ignoreScaleFilter = false;
    std::atomic<bool> m_targetChanged = false;
    std::atomic<IAnimFilterChain*> m_chain = nullptr;
    int m_forceSize[2] = { -1, -1 };
    // Checked and set by whichever thread looks for changes: the page's, or a handler on the worker.
    std::atomic<int> m_seenGeneration = -1;
    int m_ownGeneration = -1;
    bool m_symbols[3] = { false, false, false };
    bool m_drawingSymbols = false;
    bool m_saveMemory = false;
    int m_imageId = 0;
    int m_galleryId = -1;
    double m_dpi = 96.0;
    std::atomic<bool> m_blitCancelled = false;
    std::atomic<Failure> m_failure = Failure::None;
    bool m_previewFilterMode = false;
    std::set<std::string> m_requestedDispatchers;

    // A render under way: geometry calls go to the back buffer.
    bool m_rendering = false;
    std::shared_ptr<RenderState> m_render;
};

class DummyComFilterPicture : public ComFilterPicture {
public:
    DummyComFilterPicture(int imageId, Picture* source, const char* name, const char* dispatcherName,
        unsigned short reloadEvent, unsigned short calculatedEvent, void* userParm);
    DummyComFilterPicture(int imageId, int width, int height, const char* name, const char* dispatcherName,
        unsigned short reloadEvent, unsigned short calculatedEvent, int origWidth, int origHeight, int hotX,
        int hotY, void* userParm);
    ~DummyComFilterPicture() override;

    // Takes the size without touching the pixels.
    HRESULT STDMETHODCALLTYPE SetSize(int width, int height) override;
};
