// Small operations of the gallery library's interface that the import tool compiles in: the
// error text record, the processor usage record, and the item access through GiPtr.
#pragma once

#include "GalleryItem.h"
#include "core/KwString.h"
#include "mfc/CException.h"
#include "mfc/CString.h"

#include <atomic>
#include <cstdint>

struct ErrorTextProvider {
    KwString text;
    int32_t code = 0;
};

struct ProcessorUsage {
    uint32_t user = 0;
    uint32_t kernel = 0;
    uint32_t idle = 0;
};

// A missing item: the message is the item's name followed by ":Item Not found". Thrown as a
// pointer to a new object; the catcher owns it.
class CGiPtrError : public CException {
public:
    explicit CGiPtrError(const CString& message) : m_message(message) {}
    BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* helpContext = nullptr) const override;
    CString m_message;
};

// A pointer to an item of the gallery library, with a busy flag that lets one thread at a time
// use it (the others wait, polling every 10 ms).
class GiPtr {
public:
    GiPtr() = default;
    explicit GiPtr(GalleryItem* item) : m_item(item) {}
    GiPtr(const GiPtr& other) : m_item(other.m_item) {}
    GiPtr& operator=(const GiPtr& other)
    {
        m_item = other.m_item;
        return *this;
    }

    // The sub-item of that name (which may hold nothing); throws CGiPtrError when this holds
    // nothing.
    GiPtr GetItem(const char* name);
    // The item's value; throws CGiPtrError when this holds nothing.
    CString GetValueText();
    bool IsEmpty() const { return m_item == nullptr; }
    bool IsBusy() const { return m_busy; }

private:
    std::atomic<bool> m_busy{false};
    GalleryItem* m_item = nullptr;
};
