/*
 * Implements events as kernel objects with one signalled flag, which SetEvent and ResetEvent
 * change and a wait tests through TryTake. A handle to some other kind of object makes both calls
 * fail.
 */
#include "win32/Event.h"

#include "win32/KernelObject.h"
#include "win32/LastError.h"
#include "win32/NamedObjects.h"

namespace {

class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled)
        : manualReset_(manualReset)
        , signalled_(signalled)
    {
    }
    // A successful take clears an auto-reset event, so a single signal satisfies a single wait; a
    // manual-reset event is left as it was.
    Take TryTake(DWORD) override
    {
        if (!signalled_)
            return Take::No;
        if (!manualReset_)
            signalled_ = false;
        return Take::Yes;
    }
    // Gives back the signal that TryTake consumed.
    void Untake(DWORD) override
    {
        signalled_ = true;
    }
    void Set(bool signalled)
    {
        // The flag changes and waiters are notified under the same lock. Clearing notifies no one,
        // as it can satisfy no wait.
        auto lock = LockWaits();
        signalled_ = signalled;
        if (signalled)
            NotifyWaitersLocked();
    }

private:
    const bool manualReset_;
    bool signalled_;
};

} // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    auto make = [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); };
    // An empty name counts as no name.
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return AddHandle(make());
    }
    return ProcessNamedObjects::CreateOrOpen<EventObject>(name, make);
}

BOOL SetEvent(HANDLE event)
{
    auto object = ObjectFromHandleAs<EventObject>(event);
    if (!object)
        return FALSE;
    object->Set(true);
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto object = ObjectFromHandleAs<EventObject>(event);
    if (!object)
        return FALSE;
    object->Set(false);
    return TRUE;
}
