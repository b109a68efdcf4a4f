// The leaf widget of a page button, and its zero-size variant that layouts give no room. Held
// buttons can post a trigger event repeatedly: once at the first idle tick, again after a first
// delay and then at every interval.
#pragma once

#include "commonobject/CommonObjectObject.h"

#include <cstddef>
#include <cstdint>

class OnButton;

class CommonObjectButton : public CommonObjectObject {
public:
    explicit CommonObjectButton(CommonObjectEventManager* manager);
    // "name" or "name|dumped additional data": the page's button of that name.
    CommonObjectButton(CommonObjectEventManager* manager, KwString text);
    CommonObjectButton(CommonObjectEventManager* manager, OnButton* button);
    // A new bridge button with first as hit picture, showing first normally, third when pressed
    // and second under the mouse.
    CommonObjectButton(CommonObjectEventManager* manager, int zOrder, Picture* first, Picture* second,
                       Picture* third, int x, int y);
    ~CommonObjectButton() override;

    bool IsObjectType(int type) override;
    ActiveObject* GetActiveObject() override;
    int AddZOrder(int delta) override;
    void SetZOrder(int z) override;
    int GetZOrder() override;
    void SetTransformMatrix(TransformMatrix* matrix) override;
    void Hide() override;
    void Unhide() override;
    bool OnIdle(unsigned long time) override;
    void KillObject() override;
    void ExportObject() override;
    bool RequestKilledEvents(OnButton* button) override;
    using CommonObjectObject::RequestKilledEvents;
    char* DumpSequence(bool withData, char* buffer, int size) override;

    void SetDragData(short minX, short minY, short maxX, short maxY);

    virtual OnButton* GetOnButton();
    virtual bool HasFocus();
    virtual bool IsActive();
    virtual bool WasActive();
    virtual bool IsRActive();
    virtual bool WasRActive();
    virtual bool RequestTriggerEvents(long receiver, unsigned code, long value, int firstDelay, int interval);
    virtual bool RequestRTriggerEvents(long receiver, unsigned code, long value, int firstDelay, int interval);

protected:
    virtual bool IsDragable();
    virtual bool IsRDragable();
    virtual void InitButton(OnButton* button);
    // Takes the button off its page (deleted at the end of the tick) and forgets it.
    void ReleaseButton();

private:
    // Stored as additional data field after field, without gaps: receiver ID, event code (32 bits
    // each), event value (64 bits: it may carry a description's address), first delay, repeat
    // interval and next due time (32 bits each; next due 0 while not running).
    struct Trigger {
        static constexpr size_t kSize = 28;
        int32_t receiver;
        uint32_t code;
        int64_t value;
        int32_t firstDelay;
        int32_t interval;
        uint32_t nextDue;

        void Store(unsigned char* out) const;
        static Trigger Load(const unsigned char* in);
    };
    bool StoreTrigger(const char* key, long receiver, unsigned code, long value, int firstDelay, int interval);
    void StepTrigger(const char* key, bool held, unsigned long time, bool catchUp);

    OnButton* m_button = nullptr;
};

class CommonObjectZeroSizeButton : public CommonObjectButton {
public:
    using CommonObjectButton::CommonObjectButton;
    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
};
