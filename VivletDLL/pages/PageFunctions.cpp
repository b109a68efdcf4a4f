// Named calls of the page: its runnables first, then the functions of its page class.
#include "pages/Page.h"
#include "pages/PageClass.h"
#include "pages/PageWaitFlag.h"

#include "QXDebugMonitor.h"

namespace {

// The text answers of runnables go into one buffer shared by every page.
char s_functionText[1024];

} // namespace

void Page::COMAddAnimRunnable(const char* name, IAnimRunnable* runnable)
{
    if (!runnable)
        return;
    runnable->AddRef();
    IAnimRunnable*& entry = m_runnables[name ? name : ""];
    // The entry's reference moves to the newcomer: the one replaced was added for the same name and
    // is not released.
    entry = runnable;
}

void Page::COMRemoveAnimRunnable(const char* name)
{
    auto it = m_runnables.find(name ? name : "");
    if (it == m_runnables.end())
        return;
    IAnimRunnable* runnable = it->second;
    m_runnables.erase(it);
    runnable->Release();
}

void Page::COMCallFunction(const char* function, const char* argument, void* data, int size, int* result)
{
    *result = -1;
    // A runnable may remove itself while answering; walk a copy holding references.
    std::vector<IAnimRunnable*> runnables;
    for (auto& [name, runnable] : m_runnables) {
        runnable->AddRef();
        runnables.push_back(runnable);
    }
    for (IAnimRunnable* runnable : runnables) {
        if (*result != 0)
            runnable->CallFunction(function, argument, data, size, result);
        runnable->Release();
    }
}

int Page::COMFunktionsAufruf(const char* name, const char* argument, long* result)
{
    *result = -1;
    int answer = -1;
    if (!m_runnables.empty())
        COMCallFunction(name, argument, result, 4, &answer);
    return answer == 0 ? 0 : -1;
}

int Page::COMFunktionsAufruf(const char* name, const char* argument, int* result)
{
    int answer = -1;
    if (!m_runnables.empty())
        COMCallFunction(name, argument, result, 4, &answer);
    return answer == 0 ? 0 : -1;
}

int Page::COMFunktionsAufruf(const char* name, const char* argument, char** result)
{
    *result = s_functionText;
    int answer = -1;
    if (!m_runnables.empty())
        COMCallFunction(name, argument, s_functionText, sizeof s_functionText, &answer);
    return answer == 0 ? 0 : -1;
}

int Page::COMFunktionsAufruf(const char* name, const char* argument, int)
{
    int answer = -1;
    if (!m_runnables.empty())
        COMCallFunction(name, argument, nullptr, 0, &answer);
    return answer == 0 ? 0 : -1;
}

// The runnable that answers 0 takes over the holder's reference to the flag and sets it when done.
int Page::COMFunktionsAufruf(const char* name, const char* argument, PageWaitFlag* flag)
{
    int answer = -1;
    if (!m_runnables.empty())
        COMCallFunction(name, argument, flag, 0, &answer);
    return answer == 0 ? 0 : -1;
}

void Page::COMDuringRunLoopBefore(unsigned long time)
{
    for (Page* child : m_children)
        if (child)
            child->COMDuringRunLoopBefore(time);
    for (auto& [name, runnable] : m_runnables)
        runnable->DuringRunLoopBefore(time);
}

void Page::COMDuringRunLoopAfter(unsigned long time)
{
    for (Page* child : m_children)
        if (child)
            child->COMDuringRunLoopAfter(time);
    for (auto& [name, runnable] : m_runnables)
        runnable->DuringRunLoopAfter(time);
}

void Page::COMEventKey(UINT key)
{
    for (auto& [name, runnable] : m_runnables)
        runnable->EventKey(key);
}

void Page::COMTimerCallback(unsigned long data)
{
    if (m_runnables.empty())
        return;
    int answer = -1;
    // Hosts that set this timer pass the address of the argument text as the data.
    COMCallFunction("TimerCallback", reinterpret_cast<const char*>(data), &data, 4, &answer);
}

int Page::CallValueFunc(const char* name, const char* argument)
{
    if (!m_runnables.empty()) {
        int value = -1;
        int answer = -1;
        COMCallFunction(name, argument, &value, 4, &answer);
        if (answer == 0)
            return value;
    }
    if (auto* entry = PageClass::FindInChain(GetPageClass(), &PageClass::valueProcs, name))
        return entry->function(GetCallbackThis(), argument);
    QXDebugMonitor("VivletDLL_Error", "Page::CallValueFunc: Function %s not found, call ignored", name ? name : "");
    return 0;
}
