// The running page, as far as the core's text sources ask it: its class, the object its
// procedures are called on, and the calls it offers to its runnables.
#pragma once

#include "win32/WinTypes.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

class ActiveObject;
class CallBackSerializer;
class LiveScreen;
class Project;
class TransformMatrix;
class Value;
struct PageClass;

class Page {
public:
    virtual ~Page();

    // The descriptor of the page's class; for a plain page the engine's base class, which has no
    // base class and no functions.
    virtual const PageClass* GetPageClass();
    // The object the page's class functions are called on.
    virtual void* GetCallbackThis();

    Project* GetProject() const { return m_project; }
    // The page's screen and its mother page; null for none.
    LiveScreen* GetScreen() const { return m_screen; }
    Page* GetMother() const { return m_mother; }

    // Offers a named call to the page's runnables: 0 when one answered, the text result then
    // lying in the page's 1024-byte result buffer, or -1.
    int COMFunktionsAufruf(const char* name, const char* argument, char** result);
    // The same with an integer result.
    int COMFunktionsAufruf(const char* name, const char* argument, int* result);

    // Raised by a deferred callback that became pending; the page's tick clears it.
    void SetCallbacksPending() { m_callbacksPending.store(true, std::memory_order_release); }
    bool GetCallbacksPending() const { return m_callbacksPending.load(std::memory_order_acquire); }
    void ClearCallbacksPending() { m_callbacksPending.store(false, std::memory_order_release); }

    using NodeCallback = void (*)(void* data, short value);
    // Creates or overwrites the record of that node name; a null function leaves a record that
    // calls nothing.
    void SetNodeCallback(const char* name, NodeCallback function, void* data);
    // Calls the record of that name with (data, value) when it has a function.
    void CallNodeCallback(const char* name, short value);

    // The mouse position in page coordinates, y counted upward from the bottom of the page.
    short GetMousePosX() const { return m_mousePosX; }
    short GetMousePosY() const { return m_mousePosY; }
    void SetMousePosX(short x) { m_mousePosX = x; }
    void SetMousePosY(short y) { m_mousePosY = y; }

    // Lowers the longest time the page waits for input in its next tick.
    void SetMaxWait(unsigned long ms);
    unsigned long GetMaxWait() const { return m_maxWait; }

    // What the screens and their sprites ask of the page.
    // A child page with a window of its own inside its mother's window.
    virtual bool IsWinWinPage() { return false; }
    virtual HWND GetPageWindow() { return nullptr; }
    // A new frame starts: no button is visible until its sprite registers it.
    virtual void ClearVisibleButtons() {}
    // Called by every sprite of the page's screen as it is destroyed; nothing here.
    virtual void ActiveObjectDestroyed(ActiveObject*) {}
    // The run loop's idle flag: a tick that painted something is not idle.
    void ClearQuiet() { m_quiet = false; }
    void SetQuiet() { m_quiet = true; }
    bool IsQuiet() const { return m_quiet; }
    // Deletes a deferred callback of the page.
    void ClearCallback(CallBackSerializer* callback);

    // The page owns the matrices handed to it.
    void AddTransformMatrix(TransformMatrix* matrix);
    // The first of the page's matrices with that name; null when none has it.
    TransformMatrix* GetTransformMatrix(const char* name);

    // The values of the page by name. With owned non-zero the page owns value, and a value it
    // owned under that name before is deleted.
    void SetValue(const char* name, Value* value, int owned);
    // The named value evaluated for this page; 0, with a log line, when there is none.
    int GetValue(const char* name);

    // The engine's own page-class list, holding the base page class.
    static const PageClass* GetPageClassList();

    static PageClass s_basePageClass;

protected:
    Page() = default;

    LiveScreen* m_screen = nullptr;
    Page* m_mother = nullptr;

private:
    struct NodeCallbackRecord {
        NodeCallback function;
        void* data;
    };

    Project* m_project = nullptr;
    std::atomic<bool> m_callbacksPending{false};
    std::map<std::string, NodeCallbackRecord> m_nodeCallbacks;
    unsigned long m_maxWait = 0xFFFFFFFFul;
    short m_mousePosX = 0;
    short m_mousePosY = 0;
    bool m_quiet = true;
    std::vector<TransformMatrix*> m_matrices;
    std::map<std::string, Value*> m_values;
    std::vector<Value*> m_ownedValues;
};
