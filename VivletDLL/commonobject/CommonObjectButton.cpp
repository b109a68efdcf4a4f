/*
 * Wraps an engine OnButton as an event object: it looks one up by name, takes a given one or
 * builds one on the page, and then registers for news of its end. m_button is the shared state;
 * while it is null, queries give a neutral answer and changes to the button are skipped. Repeating
 * triggers are kept as additional data, and OnIdle steps them while the button is held.
 * DumpSequence writes the name and data in the form that the text constructor splits again.
 */
#include "commonobject/CommonObjectButton.h"

#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/OnButtonWithClick.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"

#include "QXDebugMonitor.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr const char* kTrigger = "bTrIn";
constexpr const char* kRTrigger = "bRTrI";
}

CommonObjectButton::CommonObjectButton(CommonObjectEventManager* manager) : CommonObjectObject(manager) {}

// Text such as "Start|data" is cut at the first bar: the data is read in, then "Start" is looked
// up on the page. A name therefore cannot contain a bar. The data is kept even when there is no
// page or no such button, and the object then stays without a button.
CommonObjectButton::CommonObjectButton(CommonObjectEventManager* manager, KwString text) : CommonObjectObject(manager)
{
    Page* page = manager ? manager->GetPage() : nullptr;
    std::string name(static_cast<const char*>(text));
    const size_t bar = name.find('|');
    if (bar != std::string::npos) {
        ReadDumpedAdditionalData(name.c_str() + bar + 1);
        name.resize(bar);
    }
    if (!page)
        return;
    if (OnButton* button = page->Button(name.c_str())) {
        SetName(name.c_str());
        InitButton(button);
        RequestKilledEvents(button);
    }
}

CommonObjectButton::CommonObjectButton(CommonObjectEventManager* manager, OnButton* button)
    : CommonObjectObject(manager)
{
    if (button) {
        InitButton(button);
        RequestKilledEvents(button);
    }
}

CommonObjectButton::CommonObjectButton(CommonObjectEventManager* manager, int zOrder, Picture* first,
                                       Picture* second, Picture* third, int x, int y)
    : CommonObjectObject(manager)
{
    Page* page = manager ? manager->GetPage() : nullptr;
    if (!page)
        return;
    auto* button = new OnButtonWithClick(page, first, short(zOrder), x, y);
    // The order differs from the parameters: first goes to entry 1, third to entry 2 and second to
    // entry 5.
    Picture* const pictures[OnButton::kEntries] = {nullptr, first, third, nullptr, nullptr, second, nullptr};
    button->SetPictures(OnButton::StateSet0, pictures);
    page->SetOnButton(button);
    InitButton(button);
    RequestKilledEvents(button);
}

CommonObjectButton::~CommonObjectButton()
{
    ReleaseButton();
}

void CommonObjectButton::InitButton(OnButton* button)
{
    m_button = button;
    Place(false); // kept, should its sprite go
}

OnButton* CommonObjectButton::GetOnButton()
{
    return m_button;
}

bool CommonObjectButton::RequestKilledEvents(OnButton* button)
{
    if (!button)
        return false;
    // The callback is given the object's ID instead of its address, so the button holds no pointer
    // to this object through it. ReleaseButton must pass the same pair to clear it.
    button->SetKillCallback(CommonObjectEventManager::staticKillCallback, reinterpret_cast<void*>(GetID()));
    return true;
}

// m_button is cleared first, so calls that come back during the removal find no button and a
// second release does nothing. The callback goes before RemoveButton, so that the object's own
// removal is not reported to it as a kill.
void CommonObjectButton::ReleaseButton()
{
    OnButton* button = m_button;
    m_button = nullptr;
    if (!button)
        return;
    button->ClearKillCallback(CommonObjectEventManager::staticKillCallback, reinterpret_cast<void*>(GetID()));
    if (Page* page = GetCurrentPage())
        page->RemoveButton(button);
}

void CommonObjectButton::KillObject()
{
    ReleaseButton();
}

void CommonObjectButton::ExportObject()
{
    // Only the pointer is dropped and the button stays on its page, unlike in KillObject; the
    // destructor then has nothing to release.
    m_button = nullptr;
}

bool CommonObjectButton::IsObjectType(int type)
{
    return (type == 0 && !m_button) || type == 1 || type == 3 || CommonObject::IsObjectType(type);
}

ActiveObject* CommonObjectButton::GetActiveObject()
{
    return m_button ? m_button->GetCurrentActObj() : nullptr;
}

// Returns the new order, for example 95 for a button at 100 and a delta of -5, or -32768 without a
// button.
int CommonObjectButton::AddZOrder(int delta)
{
    if (!m_button)
        return -32768;
    const int z = m_button->GetZOrder() + delta;
    if (Page* page = GetCurrentPage())
        page->ChangeZOrderOfButtonTo(m_button, short(z));
    return z;
}

void CommonObjectButton::SetZOrder(int z)
{
    if (m_button)
        if (Page* page = GetCurrentPage())
            page->ChangeZOrderOfButtonTo(m_button, short(z));
}

int CommonObjectButton::GetZOrder()
{
    return m_button ? m_button->GetZOrder() : -32768;
}

void CommonObjectButton::SetTransformMatrix(TransformMatrix* matrix)
{
    CommonObjectObject::SetTransformMatrix(matrix);
}

void CommonObjectButton::SetDragData(short minX, short minY, short maxX, short maxY)
{
    // A sprite is found only through m_button, so m_button needs no test of its own here.
    if (ActiveObject* sprite = GetActiveObject())
        m_button->SetDragData(new OnButton::DragData(sprite->GetTransformMatrix(), minX, minY, maxX, maxY,
                                                     OnButton::kNoBorder));
}

bool CommonObjectButton::IsDragable()
{
    return m_button && m_button->HasDragGroup();
}

bool CommonObjectButton::IsRDragable()
{
    return m_button && m_button->HasRDragGroup();
}

bool CommonObjectButton::HasFocus()
{
    return m_button && m_button->GetState() == OnButton::Focus;
}

bool CommonObjectButton::IsActive()
{
    // RLActive counts here and in IsRActive, so both triggers can run at the same time.
    return m_button && (m_button->GetState() == OnButton::Active || m_button->GetState() == OnButton::RLActive);
}

bool CommonObjectButton::WasActive()
{
    return m_button &&
           (m_button->GetState() == OnButton::ActiveAway || m_button->GetState() == OnButton::RLActiveAway);
}

bool CommonObjectButton::IsRActive()
{
    return m_button && (m_button->GetState() == OnButton::RActive || m_button->GetState() == OnButton::RLActive);
}

bool CommonObjectButton::WasRActive()
{
    return m_button &&
           (m_button->GetState() == OnButton::RActiveAway || m_button->GetState() == OnButton::RLActiveAway);
}

void CommonObjectButton::Hide()
{
    CommonObjectObject::Hide();
    if (m_button)
        m_button->SetState(OnButton::Disabled);
}

void CommonObjectButton::Unhide()
{
    CommonObjectObject::Unhide();
    // The state from before Hide is not restored; the button starts again from Inactive.
    if (m_button)
        m_button->SetState(OnButton::Inactive);
}

// Packs the fields without padding at offsets 0, 4, 8, 16, 20 and 24, 28 bytes in all; Load must
// use the same offsets. Copying bytes avoids alignment trouble, as the record sits behind a
// four-byte length header in its block.
void CommonObjectButton::Trigger::Store(unsigned char* out) const
{
    std::memcpy(out, &receiver, 4);
    std::memcpy(out + 4, &code, 4);
    std::memcpy(out + 8, &value, 8);
    std::memcpy(out + 16, &firstDelay, 4);
    std::memcpy(out + 20, &interval, 4);
    std::memcpy(out + 24, &nextDue, 4);
}

CommonObjectButton::Trigger CommonObjectButton::Trigger::Load(const unsigned char* in)
{
    Trigger t;
    std::memcpy(&t.receiver, in, 4);
    std::memcpy(&t.code, in + 4, 4);
    std::memcpy(&t.value, in + 8, 8);
    std::memcpy(&t.firstDelay, in + 16, 4);
    std::memcpy(&t.interval, in + 20, 4);
    std::memcpy(&t.nextDue, in + 24, 4);
    return t;
}

bool CommonObjectButton::StoreTrigger(const char* key, long receiver, unsigned code, long value, int firstDelay,
                                      int interval)
{
    // A nextDue of 0 means that no press is being timed, so storing a trigger again also restarts
    // its timing.
    const Trigger trigger{int32_t(receiver), code, value, firstDelay, interval, 0};
    unsigned char record[Trigger::kSize];
    trigger.Store(record);
    SetAdditionalData(key, record, long(sizeof record));
    RequestIdleEvents();
    return true;
}

bool CommonObjectButton::RequestTriggerEvents(long receiver, unsigned code, long value, int firstDelay, int interval)
{
    return StoreTrigger(kTrigger, receiver, code, value, firstDelay, interval);
}

bool CommonObjectButton::RequestRTriggerEvents(long receiver, unsigned code, long value, int firstDelay, int interval)
{
    return StoreTrigger(kRTrigger, receiver, code, value, firstDelay, interval);
}

// Posts at most one event per call. With a first delay of 500 and an interval of 100, a press
// first seen at 1000 posts at once and sets nextDue to 1500; a call at 1510 posts again and sets
// 1600. Letting go resets it to 0, so the next press posts immediately. Without catchUp, a late
// nextDue stays in the past and following calls post until it has caught up.
void CommonObjectButton::StepTrigger(const char* key, bool held, unsigned long time, bool catchUp)
{
    long length = 0;
    auto* stored = static_cast<unsigned char*>(GetAdditionalData(key, &length));
    if (!stored || length != long(Trigger::kSize))
        return;
    Trigger t = Trigger::Load(stored);
    const unsigned now = unsigned(time);
    if (held) {
        if (now >= t.nextDue) {
            PostEvent(t.receiver, t.code, t.value);
            t.nextDue = t.nextDue == 0 ? now + unsigned(t.firstDelay) : t.nextDue + unsigned(t.interval);
        }
        if (catchUp) {
            // Raising nextDue to now keeps the unsigned difference below from wrapping to a huge
            // wait.
            if (t.nextDue < now)
                t.nextDue = now;
            SetMaxWait(t.nextDue - now);
        }
    } else if (t.nextDue != 0) {
        t.nextDue = 0;
    }
    // Written straight into the stored block, so nothing since GetAdditionalData may have cleared
    // or resized this key.
    t.Store(stored);
}

bool CommonObjectButton::OnIdle(unsigned long time)
{
    StepTrigger(kTrigger, IsActive(), time, true);
    StepTrigger(kRTrigger, IsRActive(), time, false);
    return true;
}

char* CommonObjectButton::DumpSequence(bool withData, char* buffer, int size)
{
    const char* name = GetName();
    if (!name || !*name)
        return nullptr;
    char* data = withData ? DumpAdditionalData() : nullptr;
    const std::string dataText = data ? data : "";
    delete[] data;
    // The 256 leaves room for the fixed text: a name of 5 and data of 20 characters require 281. A
    // smaller caller's buffer is refused even if the text would fit. With a null buffer one is
    // allocated by new[], and the caller has to release it.
    const int required = int(std::strlen(name) + dataText.size() + 256);
    if (buffer && size < required) {
        QXDebugMonitor("CommonObjectPrimitives",
                       "SEVERE ERROR SEVERE ERROR SEVERE ERROR CommonObjectButton::DumpSequence() -- not enough "
                       "space for DUMP of %s",
                       name);
        return nullptr;
    }
    if (!buffer) {
        buffer = new char[size_t(required)];
        size = required;
    }
    // Data of one character or less counts as none, and the bar is then left out.
    if (dataText.size() > 1)
        std::snprintf(buffer, size_t(size), "Call(%%COBUTTON%%,\"%s|%s\")", name, dataText.c_str());
    else
        std::snprintf(buffer, size_t(size), "Call(%%COBUTTON%%,\"%s\")", name);
    return buffer;
}
