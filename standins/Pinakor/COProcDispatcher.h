// A named dispatcher whose receivers live in several processes: an event sent to it reaches its
// receivers here and is passed to the dispatcher of the same name in every connected process,
// where a reader thread posts it on that process's event bus, so that it reaches the receivers
// there when the bus delivers its posted events. A data block (at most 672 bytes) travels by
// value, as does a data word without block.
#pragma once

#include "PinakorExport.h"
#include "commonobject/CODispatcher.h"

#include <memory>
#include <sys/types.h>

class ProcChannel;

class PINAKOR_EXPORT COProcDispatcher : public CODispatcher {
public:
    static constexpr int kMaxData = 672;

    explicit COProcDispatcher(const char* name = nullptr);
    ~COProcDispatcher() override;

    bool HandleEvent(COEvent* e) override;
    // Whether a process (or the one given) is connected at the other end.
    bool HasPeer(pid_t process = 0);
    // The cross-process dispatcher registered under the name, or null.
    static COProcDispatcher* Find(const char* name);

private:
    std::unique_ptr<ProcChannel> m_channel;
};
