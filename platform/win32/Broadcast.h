// Broadcast messages to the top-level windows of every process of the user (and VIVLET_HOME).
// A process listens for broadcasts on the message bus from its first top-level window on; it
// sends the message to each of its top-level windows on the window's thread and answers.
#pragma once

#include "win32/WinTypes.h"

#define BSF_QUERY 0x00000001
#define BSF_IGNORECURRENTTASK 0x00000002

#define BSM_ALLCOMPONENTS 0x00000000
#define BSM_APPLICATIONS 0x00000008

#define BROADCAST_QUERY_DENY 0x424D5144

// Sends message to the top-level windows of this process and then of every other listening
// process, one process after another, waiting at most five seconds for each (one that does not
// answer in time has not taken the message, and gets it no more once the sender has gone on; a
// receiver whose taking must agree with a sender giving up meanwhile settles that by a claim of
// its own, as a GlobalAtomOwner's atoms are taken). Only messages from WM_USER on travel: their
// parameters are plain numbers, never pointers into the sender. Recipients other than
// applications get nothing; *recipients tells whether applications were reached.
// Returns 1 when the message went out, 0 when a receiver of a BSF_QUERY answered
// BROADCAST_QUERY_DENY (the rest then get nothing), -1 when it could not be sent.
long BroadcastSystemMessageA(DWORD flags, LPDWORD recipients, UINT message, WPARAM wParam, LPARAM lParam);
#define BroadcastSystemMessage BroadcastSystemMessageA

namespace vivlet {

// Starts this process's receiver of broadcasts, once per VIVLET_HOME.
void ListenForBroadcasts();
// From now on this process's top-level windows do not start its listening; ListenForBroadcasts
// does. For a program whose windows answer no message while it loads what they show: a
// broadcast then finds it listening only once it answers, and the sender does not give up on it.
void DeferListening();
// What a top-level window's making does: ListenForBroadcasts, unless the listening is deferred.
void ListenForWindows();
// True when the process of the id listens for broadcasts of this home: a socket of its name
// takes a connection. A socket left by an ended process whose id another has now (ids are
// reused) is no listener; one made before the process of its id started is removed.
bool ListensForBroadcasts(DWORD processId);
// True when some process of this home listens for broadcasts, by the same test.
bool AnyListensForBroadcasts();

} // namespace vivlet
