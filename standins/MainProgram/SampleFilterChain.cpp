/*
 * Offers a picture filter of two steps, scaling and then rotating, as a COM object that a
 * registered class factory creates. Geometry enters at the scale stage and is pushed on through
 * the rotate stage to the target after it. Pixels are pulled the other way: the rotate stage asks
 * the scale stage, which asks the source before the chain, so a size must have come down before
 * anything can be rendered. Aborts, change queries and colours also travel towards the source.
 * Both stages live inside the chain and share its reference count.
 */
#include "SampleFilterChain.h"

#include "com/HResult.h"
#include "commonobject/IAnimFilter.h"
#include "imaging/PDibPicture.h"
#include "imaging/PicRotate.h"
#include "imaging/PicScale.h"
#include "mfc/CException.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

class Chain;

// One filter: it takes its input whole from the stage before it, filters it, and hands out any
// region of the result; geometry coming down is filtered the same way and passed on. Told to
// abort, it stops after the step it is in (taking its input, or a row of the filtering) and
// answers 1, so that a picture deleted or given way mid-calculation waits for no more than that.
// An abort lasts until the calculation's end tells it (Abort (0)).
class Stage : public IAnimFilterPicture, public IAnimFilterSource {
public:
    explicit Stage(IUnknown* owner) : m_owner(owner) {}
    virtual ~Stage() = default;

    // The casts choose which of the two base faces is handed out; the bases lie at different
    // addresses, so the object's own address would not do for both.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IAnimFilterPicture || iid == IID_IUnknown)
            *object = static_cast<IAnimFilterPicture*>(this);
        else if (iid == IID_IAnimFilterSource)
            *object = static_cast<IAnimFilterSource*>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Counted on the owner, so a pointer to either face of a stage keeps the whole chain alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner->Release(); }

    // Geometry from the stage before.
    HRESULT STDMETHODCALLTYPE SetSize(int width, int height) override
    {
        int w, h;
        {
            // The lock keeps width and height a matching pair for a rendering on another thread.
            // It is let go before the next stage is called, so no stage calls out while holding
            // it.
            std::lock_guard lock(m_lock);
            m_inWidth = width, m_inHeight = height;
            ResultSize(width, height, w, h);
            m_outWidth = w, m_outHeight = h;
        }
        // The pointer is read once into a local, so that the test and the call use the same target
        // even if SetTarget changes it in between.
        if (IAnimFilterPicture* target = m_target)
            target->SetSize(w, h);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE SetHotspot(int, int) override
    {
        int w, h;
        {
            std::lock_guard lock(m_lock);
            w = m_outWidth, h = m_outHeight;
        }
        // The incoming hotspot is ignored and the centre of this stage's result passed on: a
        // result of 101 x 50 gives 50, 25.
        if (IAnimFilterPicture* target = m_target)
            target->SetHotspot(w / 2, h / 2);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE SetOrigSize(int, int) override
    {
        int w, h;
        {
            std::lock_guard lock(m_lock);
            w = m_outWidth, h = m_outHeight;
        }
        // The original size is likewise replaced by the size of this stage's result.
        if (IAnimFilterPicture* target = m_target)
            target->SetOrigSize(w, h);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE SetChainParamA(int a, int b) override
    {
        return m_target ? m_target.load()->SetChainParamA(a, b) : 0;
    }
    HRESULT STDMETHODCALLTYPE GetForceSize(int* width, int* height) override
    {
        // Without a target this answers 0 and leaves both values as the caller set them.
        return m_target ? m_target.load()->GetForceSize(width, height) : 0;
    }
    HRESULT STDMETHODCALLTYPE SetChainFactor(double factor) override
    {
        return m_target ? m_target.load()->SetChainFactor(factor) : 0;
    }
    HRESULT STDMETHODCALLTYPE SetChainParamB(int32_t a, int32_t b) override
    {
        return m_target ? m_target.load()->SetChainParamB(a, b) : 0;
    }
    HRESULT STDMETHODCALLTYPE GetChainParamC(int* a, int* b) override
    {
        return m_target ? m_target.load()->GetChainParamC(a, b) : 0;
    }
    HRESULT STDMETHODCALLTYPE LockChain() override { return 0; }
    HRESULT STDMETHODCALLTYPE UnlockChain() override { return 0; }
    // The stage before this one; held, not counted, since the chain lives inside what it feeds.
    HRESULT STDMETHODCALLTYPE SetSource(IUnknown* stage) override
    {
        IAnimFilterSource* source = nullptr;
        // QueryInterface adds a reference, which is given back at once while the pointer is kept.
        // A null stage, or one without the source face, detaches the source.
        if (stage && stage->QueryInterface(IID_IAnimFilterSource, reinterpret_cast<void**>(&source)) == S_OK)
            source->Release();
        m_source = source;
        return 0;
    }
    HRESULT STDMETHODCALLTYPE NotifyGallery(int, int) override { return 0; }
    HRESULT STDMETHODCALLTYPE GetDPI(double* dpi) override { return m_target ? m_target.load()->GetDPI(dpi) : 0; }
    HRESULT STDMETHODCALLTYPE SendEvent(const char*, unsigned, void*) override { return 0; }
    HRESULT STDMETHODCALLTYPE RequestDispatcher(const char*) override { return 0; }
    HRESULT STDMETHODCALLTYPE UnrequestDispatcher(const char*) override { return 0; }

    // Pixels for the stage after.
    HRESULT STDMETHODCALLTYPE RenderRegion(int dstX, int dstY, int srcX, int srcY, int width, int height,
        void* dataRows, void* maskRows) override
    {
        // Answers 0 when the region was copied or nothing of it overlaps the result, 1 when there
        // is no picture to give, and otherwise the error from memory or the source. The whole
        // input is fetched and filtered on each call, however small the region, so asking piece by
        // piece repeats the full work.
        IAnimFilterSource* source = m_source;
        int inWidth, inHeight;
        {
            std::lock_guard lock(m_lock);
            inWidth = m_inWidth, inHeight = m_inHeight;
        }
        if (!source || inWidth <= 0 || inHeight <= 0)
            return 1;
        // Short of memory for the input or the result, the chain answers so, and its picture tells
        // the host.
        std::unique_ptr<PDibPicture> input;
        try {
            input = std::make_unique<PDibPicture>(24, inWidth, inHeight, 1, 1);
        } catch (CMemoryException* e) {
            CExceptionGuard guard(e);
            return E_OUTOFMEMORY;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // The picture must really have the size asked for, since the source is about to fill that
        // many rows and columns through its row tables.
        if (input->GetXSize() != inWidth || input->GetYSize() != inHeight)
            return 1;
        HRESULT r = source->RenderRegion(
            0, 0, 0, 0, inWidth, inHeight, input->GetDataRowTable(), input->GetMaskRowTable());
        if (r != 0)
            return r;
        // An abort may have come while the source was rendering; there is no point in starting the
        // filter then.
        if (m_aborted)
            return 1;
        bool noMemory = false;
        std::unique_ptr<PDibPicture> result(Filter(*input, noMemory));
        // Freed before the copying, so that input and result are not both held longer than the
        // filter needs them.
        input.reset();
        // The filter may have finished in spite of an abort; its result is dropped all the same.
        if (m_aborted)
            return 1;
        if (!result)
            return noMemory ? E_OUTOFMEMORY : 1;
        auto** data = static_cast<uint8_t**>(dataRows);
        auto** mask = static_cast<uint8_t**>(maskRows);
        if (srcX < 0 || srcY < 0 || dstX < 0 || dstY < 0)
            return 1;
        // Cuts the region to the result: with a result 100 wide, srcX 80 and width 50 leave 20
        // columns. The destination is not checked, so the caller's tables must have room for the
        // region at dstX, dstY.
        int w = std::min(width, result->GetXSize() - srcX), h = std::min(height, result->GetYSize() - srcY);
        if (w <= 0 || h <= 0)
            return 0;
        for (int y = 0; y < h; ++y) {
            // Colour rows hold 3 bytes a pixel, matching the 24-bit pictures made above.
            if (data && result->GetDataRow(srcY + y, srcX))
                std::memcpy(data[dstY + y] + dstX * 3, result->GetDataRow(srcY + y, srcX), static_cast<size_t>(w) * 3);
            // Either table may be null when the caller does not want it. Where the result has no
            // mask row, zeros are written so that old mask bytes do not stay behind.
            if (mask) {
                uint8_t* from = result->GetMaskRow(srcY + y, srcX);
                if (from)
                    std::memcpy(mask[dstY + y] + dstX, from, static_cast<size_t>(w));
                else
                    std::memset(mask[dstY + y] + dstX, 0, static_cast<size_t>(w));
            }
        }
        return 0;
    }
    // Abort (1) during a calculation, Abort (0) once it ended.
    HRESULT STDMETHODCALLTYPE Abort(bool abort) override
    {
        // The own flag is set before the call goes on towards the source, so the abort reaches
        // this stage's filter as well as any stage still rendering for it.
        m_aborted = abort;
        IAnimFilterSource* source = m_source;
        return source ? source->Abort(abort) : 0;
    }
    HRESULT STDMETHODCALLTYPE DetectChanges(bool* changed, int* generation, bool consume) override
    {
        // With no source it answers 0 and leaves both outputs unwritten.
        IAnimFilterSource* source = m_source;
        return source ? source->DetectChanges(changed, generation, consume) : 0;
    }
    HRESULT STDMETHODCALLTYPE GetSourceInfo(int* width, int* height, int* hotX, int* hotY, int* origWidth,
        int* origHeight) override
    {
        std::lock_guard lock(m_lock);
        // Gives the geometry after this stage, the same centre and sizes that it passes down to
        // its target. Any of the pointers may be null.
        for (auto [out, value] : { std::pair { width, m_outWidth }, { height, m_outHeight }, { hotX, m_outWidth / 2 },
                 { hotY, m_outHeight / 2 }, { origWidth, m_outWidth }, { origHeight, m_outHeight } })
            if (out)
                *out = value;
        return 0;
    }
    // The picture face after this stage; held, not counted.
    HRESULT STDMETHODCALLTYPE SetTarget(IUnknown* target) override
    {
        IAnimFilterPicture* face = nullptr;
        if (target && target->QueryInterface(IID_IAnimFilterPicture, reinterpret_cast<void**>(&face)) == S_OK)
            face->Release();
        m_target = face;
        return 0;
    }
    HRESULT STDMETHODCALLTYPE TransformColor(ColorRGBA* color) override
    {
        IAnimFilterSource* source = m_source;
        return source ? source->TransformColor(color) : 0;
    }
    HRESULT STDMETHODCALLTYPE HandleEvent(COEvent*) override { return 0; }

protected:
    // SetSize calls this with m_lock held, and the lock is not recursive, so an override must not
    // call a method that takes it. The size has to agree with what Filter produces, since the next
    // stage allocates its input by it.
    virtual void ResultSize(int width, int height, int& outWidth, int& outHeight) = 0;
    // Null when the filter did not finish; `noMemory` tells when it lacked the memory for it.
    virtual PDibPicture* Filter(PDibPicture& input, bool& noMemory) = 0;
    // A filter asks between its rows, so that an abort stops it within a row.
    void StopOnAbort(PictureCalc& filter)
    {
        // The check refers to this stage, so the filter must not outlive it; both filters here are
        // locals of Filter.
        filter.SetAbortCheck([this] { return m_aborted.load(); });
    }
    // A filter's result is handed on only when the filter answered that it finished it: a refused
    // or stopped one is no picture of the input.
    static PDibPicture* Finished(const PictureCalc& filter, int answer, PDibPicture* result, bool& noMemory)
    {
        // Takes over the result: it either goes to the caller, who owns it then, or is deleted
        // here. A null result is harmless to delete.
        if (answer == 0)
            return result;
        noMemory = filter.RanOutOfMemory();
        delete result;
        return nullptr;
    }

private:
    IUnknown* m_owner;
    // Guards the four sizes below; the pointers and the abort flag are atomic and are read without
    // it.
    std::mutex m_lock;
    int m_inWidth = 0, m_inHeight = 0, m_outWidth = 0, m_outHeight = 0;
    std::atomic<IAnimFilterSource*> m_source = nullptr;
    std::atomic<IAnimFilterPicture*> m_target = nullptr;
    std::atomic<bool> m_aborted = false;
};

class ScaleStage : public Stage {
public:
    using Stage::Stage;

protected:
    void ResultSize(int width, int height, int& outWidth, int& outHeight) override
    {
        outWidth = SampleFilterChain::ScaledSide(width);
        outHeight = SampleFilterChain::ScaledSide(height);
    }
    PDibPicture* Filter(PDibPicture& input, bool& noMemory) override
    {
        int width, height;
        // Worked out from the input by the same rule as the announced geometry, so that pixels and
        // sizes agree.
        ResultSize(input.GetXSize(), input.GetYSize(), width, height);
        PDibPicture* result = nullptr;
        PicScale scale;
        StopOnAbort(scale);
        const int answer = scale.Scale(&input, &result, width, height);
        return Finished(scale, answer, result, noMemory);
    }
};

class RotateStage : public Stage {
public:
    using Stage::Stage;

protected:
    void ResultSize(int width, int height, int& outWidth, int& outHeight) override
    {
        // When the turn is refused for this size, the input's size is announced unchanged.
        if (!PicRotate::CanTurn(width, height, SampleFilterChain::kAngle, &outWidth, &outHeight))
            outWidth = width, outHeight = height;
    }
    PDibPicture* Filter(PDibPicture& input, bool& noMemory) override
    {
        PDibPicture* result = nullptr;
        PicRotate rotate;
        StopOnAbort(rotate);
        const int answer = rotate.Rotate(&input, &result, SampleFilterChain::kAngle);
        return Finished(rotate, answer, result, noMemory);
    }
};

class Chain : public IAnimFilterChain {
public:
    Chain() : m_scale(this), m_rotate(this)
    {
        // Links the two stages in both directions, one for pixels and one for geometry. Each call
        // raises the chain's count and lowers it again, which is harmless because the count
        // already stands at 1.
        m_rotate.SetSource(static_cast<IAnimFilterSource*>(&m_scale));
        m_scale.SetTarget(static_cast<IAnimFilterPicture*>(&m_rotate));
    }
    virtual ~Chain() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // The chain's picture face is its entrance, the scale stage, and its source face is its
        // exit, the rotate stage.
        if (iid == IID_IAnimFilterChain || iid == IID_IUnknown)
            *object = static_cast<IAnimFilterChain*>(this);
        else if (iid == IID_IAnimFilterPicture)
            *object = static_cast<IAnimFilterPicture*>(&m_scale);
        else if (iid == IID_IAnimFilterSource)
            *object = static_cast<IAnimFilterSource*>(&m_rotate);
        else
            return *object = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member is gone after the delete.
        ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE ChainSlot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ChainSlot5() override { return E_NOTIMPL; }
    // Must match the stages linked in the constructor; count must not be null.
    HRESULT STDMETHODCALLTYPE GetFilterCount(int* count) override
    {
        *count = 2;
        return 0;
    }

private:
    // Starts with the creator's reference. Declared before the stages so that it is set before
    // they are built and linked.
    std::atomic<ULONG> m_references = 1;
    ScaleStage m_scale;
    RotateStage m_rotate;
};

class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IClassFactory || iid == IID_IUnknown) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object that nobody deletes, so the counts are fixed numbers and
    // nothing is tracked.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return *object = nullptr, CLASS_E_NOAGGREGATION;
        Chain* chain = new Chain;
        // A face that is found raises the count from 1 to 2, and the Release below leaves the
        // caller's one reference. When the chain lacks the face, that Release deletes it.
        HRESULT r = chain->QueryInterface(iid, object);
        chain->Release();
        return r;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

} // namespace

void SampleFilterChain::Register()
{
    // Static, because the registration keeps using the factory after this call returns. A cookie
    // other than 0 marks it as registered, so calling again does nothing.
    static Factory factory;
    static DWORD cookie = 0;
    if (!cookie)
        CoRegisterClassObject(CLSID_SampleFilterChain, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
}
