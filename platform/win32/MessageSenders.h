// Who waits for the calling thread to answer a sent message.
#pragma once

#include "win32/WinTypes.h"

// Whether the calling thread runs, now, a message that thread `threadId` sent and waits for the
// answer to, directly or through threads that wait in turn for this one: a wait of the calling
// thread for `threadId` would then never end.
BOOL InSendMessageFrom(DWORD threadId);
