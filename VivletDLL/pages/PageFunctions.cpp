// Named calls of the page: its runnables first, then the functions of its page class.
#include "pages/Page.h"
#include "pages/PageClass.h"
#include "pages/PageWaitFlag.h"

#include "QXDebugMonitor.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// 0 when a runnable answered, else -1.
int AskRunnables(Page& page, const char* name, const char* argument, void* data, int size)
{
    int answer = -1;
    page.COMCallFunction(name, argument, data, size, &answer);
    return answer == 0 ? 0 : -1;
}

// Calls fn on each runnable in name order; each is held while called, since a runnable may remove
// itself or others from the page while it runs.
template <class Fn>
void ForEachRunnable(const std::map<std::string, IAnimRunnable*>& runnables, Fn fn)
{
    std::vector<IAnimRunnable*> held;
    for (const auto& [name, runnable] : runnables) {
        runnable->AddRef();
        held.push_back(runnable);
    }
    for (IAnimRunnable* runnable : held) {
        fn(runnable);
        runnable->Release();
    }
}

} // namespace

void Page::COMAddAnimRunnable(const char* name, IAnimRunnable* runnable)
{
    if (!runnable)
        return;
    runnable->AddRef();
    IAnimRunnable*& entry = m_runnables[name ? name : ""];
    // The reference the entry held goes with the runnable it replaces.
    if (entry)
        entry->Release();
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
    ForEachRunnable(m_runnables, [&](IAnimRunnable* runnable) {
        if (*result != 0)
            runnable->CallFunction(function, argument, data, size, result);
    });
}

// Components answer in 4 bytes: the answer is taken as a 32-bit value and widened with its sign.
int Page::COMFunktionsAufruf(const char* name, const char* argument, long* result)
{
    std::int32_t answer = -1;
    int handled = AskRunnables(*this, name, argument, &answer, 4);
    *result = answer;
    return handled;
}

int Page::COMFunktionsAufruf(const char* name, const char* argument, int* result)
{
    return AskRunnables(*this, name, argument, result, 4);
}

int Page::COMFunktionsAufruf(const char* name, const char* argument, char** result)
{
    // The page's own buffer, cleared for each call; whatever a runnable writes ends in a zero.
    m_functionText.fill(0);
    const int answer = AskRunnables(*this, name, argument, m_functionText.data(), int(m_functionText.size()));
    m_functionText.back() = 0;
    *result = m_functionText.data();
    return answer;
}

int Page::COMFunktionsAufruf(const char* name, const char* argument, int)
{
    return AskRunnables(*this, name, argument, nullptr, 0);
}

// The runnable that answers 0 takes over the holder's reference to the flag and sets it when done.
int Page::COMFunktionsAufruf(const char* name, const char* argument, PageWaitFlag* flag)
{
    return AskRunnables(*this, name, argument, flag, 0);
}

void Page::COMDuringRunLoopBefore(unsigned long time)
{
    for (Page* child : m_children)
        if (SharesTick(child))
            child->COMDuringRunLoopBefore(time);
    ForEachRunnable(m_runnables, [&](IAnimRunnable* runnable) { runnable->DuringRunLoopBefore(time); });
}

void Page::COMDuringRunLoopAfter(unsigned long time)
{
    for (Page* child : m_children)
        if (SharesTick(child))
            child->COMDuringRunLoopAfter(time);
    ForEachRunnable(m_runnables, [&](IAnimRunnable* runnable) { runnable->DuringRunLoopAfter(time); });
}

void Page::COMEventKey(UINT key)
{
    ForEachRunnable(m_runnables, [&](IAnimRunnable* runnable) { runnable->EventKey(key); });
}

void Page::COMTimerCallback(unsigned long data)
{
    if (m_runnables.empty())
        return;
    int answer = -1;
    // The value goes as its decimal text and as 4 bytes of data; it is never taken for a pointer.
    auto value = static_cast<std::int32_t>(data);
    const std::string text = std::to_string(data);
    COMCallFunction("TimerCallback", text.c_str(), &value, 4, &answer);
}

int Page::CallValueFunc(const char* name, const char* argument)
{
    if (!m_runnables.empty()) {
        std::int32_t value = -1;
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
