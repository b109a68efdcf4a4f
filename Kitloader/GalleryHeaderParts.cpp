#include "GalleryHeaderParts.h"

#include "QXDebugMonitor.h"
#include "core/Util.h"

#include <cstring>

namespace {

// Holds the busy flag from its first free moment until the scope ends, exceptions included.
class Busy {
public:
    explicit Busy(std::atomic<bool>& flag) : m_flag(flag)
    {
        while (m_flag.exchange(true))
            utilSleep(10);
    }
    ~Busy() { m_flag = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    std::atomic<bool>& m_flag;
};

[[noreturn]] void ThrowMissing(const char* name)
{
    CString message = CString(name ? name : "") + ":Item Not found";
    QXDebugMonitor("GiPtr", "Error: %s", static_cast<const char*>(message));
    throw new CGiPtrError(message);
}

} // namespace

BOOL CGiPtrError::GetErrorMessage(LPSTR error, UINT maxError, UINT*) const
{
    if (!error || maxError == 0)
        return FALSE;
    std::strncpy(error, m_message, maxError - 1);
    error[maxError - 1] = '\0';
    return TRUE;
}

GiPtr GiPtr::GetItem(const char* name)
{
    Busy busy(m_busy);
    if (!m_item)
        ThrowMissing(name);
    return GiPtr(m_item->GetSubItem(name));
}

CString GiPtr::GetValueText()
{
    Busy busy(m_busy);
    // An item that was not found has no value: the same error as looking it up.
    if (!m_item)
        ThrowMissing("Value");
    return m_item->GetValueText();
}
