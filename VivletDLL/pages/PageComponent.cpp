/*
 * Creates a page's COM component from its class id text, hands it the page and collects the
 * interfaces the page calls later; the references Create returns are given back by Release.
 */
#include "pages/PageComponent.h"

#include "TraceLogStd.h"

PageComponent PageComponent::Create(const char* classId, IUnknown* animPage)
{
    PageComponent result;
    if (!classId || !*classId)
        return result;
    CLSID clsid;
    IUnknown* object = nullptr;
    if (FAILED(CLSIDFromString(classId, &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object))) ||
        !object) {
        TraceLog(0).Format(0, "Page component %s: no such class, the page goes without", classId);
        return result;
    }
    IAnimPageHost* host = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IAnimPageHost, reinterpret_cast<void**>(&host))) && host) {
        if (animPage) {
            IUnknown* unused = nullptr;
            host->SetAnimPage(animPage, &unused);
        } else {
            TraceLog(9).Format(9, "Page component %s: no page face to hand over yet", classId);
        }
        host->Release();
    }
    // Either interface may be missing; its pointer is then null and callers must test it.
    if (FAILED(object->QueryInterface(IID_IAnimPageComponent, reinterpret_cast<void**>(&result.component))))
        result.component = nullptr;
    if (FAILED(object->QueryInterface(IID_IAnimNamedComponent, reinterpret_cast<void**>(&result.runnable))))
        result.runnable = nullptr;
    // The result holds its own references, so the first one goes here even when neither interface
    // was found.
    object->Release();
    return result;
}

void PageComponent::Release()
{
    if (component)
        component->Release();
    if (runnable)
        runnable->Release();
    // Cleared pointers make a second call do nothing.
    component = nullptr;
    runnable = nullptr;
}
