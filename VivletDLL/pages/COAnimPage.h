// The COM object through which a page component or a host drives a running page: a thin layer
// whose methods forward to the page. It can be aggregated. The page keeps a weak link to it: when
// the page ends first, every part forgets the page and later calls answer E_UNEXPECTED; when the
// last reference goes first, the page forgets it.
#pragma once

#include "commonobject/CommonObjectCollection.h"
#include "pages/IAnimPage.h"

class COAnimPage;

// The part every interface of the object shares: its IUnknown goes to the controlling object,
// counting in its own use count.
template <class Interface>
class COAnimPagePart : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        ++m_uses;
        return m_control->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        ++m_uses;
        return m_control->AddRef();
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        --m_uses;
        return m_control->Release();
    }
    void Bind(COAnimPage* whole, IUnknown* control, Page* page)
    {
        m_whole = whole;
        m_control = control;
        m_page = page;
    }
    void ForgetPage() { m_page = nullptr; }
    ULONG GetUses() const { return m_uses; }

protected:
    ULONG m_uses = 0;
    COAnimPage* m_whole = nullptr;
    IUnknown* m_control = nullptr;
    Page* m_page = nullptr;
};

class COAnimPage : public IUnknown {
public:
    // The page's event receiver for COM clients; it hands the events sent to it to the message
    // sink.
    class PageCOMCommonObject : public CommonObjectCollection {
    public:
        explicit PageCOMCommonObject(CommonObjectEventManager* manager) : CommonObjectCollection(manager) { }
        ~PageCOMCommonObject() override;
        bool HandleEvent(COEvent* e) override;
        // Releases the current sink; keeps the IID_IAnimMessageSink answer of the object, or none.
        void SetSink(IUnknown* sink);

    private:
        IAnimMessageSink* m_sink = nullptr;
    };

    // With endPage set, the final release ends the page with Return(0).
    COAnimPage(IUnknown* outer, Page* page, bool endPage);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The page ends: the parts forget it and the receiver goes while the page's event manager
    // still lives. Without references the object goes too.
    void PageGoes();
    PageCOMCommonObject* GetReceiver() const { return m_receiver; }

    class CImpIAnimPage;
    class CImpIAnimPageObjects;
    class CImpIAnimPageAux;
    class CImpIAnimMessageDispatcher;

private:
    virtual ~COAnimPage();
    void PageEnded();
    CImpIAnimPage* m_page;
    CImpIAnimPageObjects* m_objects;
    CImpIAnimPageAux* m_aux;
    CImpIAnimMessageDispatcher* m_dispatcher;
    ULONG m_refs = 0;
    IUnknown* m_outer;
    Page* m_endPage;
    Page* m_served;
    PageCOMCommonObject* m_receiver = nullptr;
};
