// An object on the bus that forwards every event it receives to its subscribed object IDs; with a
// name it is reachable by that name.
#pragma once

#include "commonobject/CommonObjectBase.h"
#include "mfc/CArray.h"

#include <mutex>

class CODispatcher : public CommonObjectBase {
public:
    CODispatcher();
    // A name already taken is not registered: the dispatcher then exists without being reachable.
    explicit CODispatcher(const char* name);
    ~CODispatcher() override;

    bool IsObjectType(int type) override;
    bool HandleEvent(COEvent* e) override;

    // Iteration that drops dead receivers from the array on the way; start with *index = 0.
    virtual CommonObjectBase* GetNext(int* index);
    virtual long GetNthID(int index);
    // Entries, removed ones (0) included.
    virtual int GetCount();
    virtual long AddReceiver(long id);
    // Zeroes every entry of `id`; true if there was one.
    virtual bool RemoveReceiver(long id);
    virtual bool ExistsReceiver(long id);
    virtual void RemoveAll();

    const char* GetName() const { return m_name; }

private:
    // Guards the receivers: a worker thread may deliver through the dispatcher while the UI thread
    // subscribes and unsubscribes.
    std::mutex m_receiversLock;
    CArray<long, long> m_receivers;
    char* m_name;
};
