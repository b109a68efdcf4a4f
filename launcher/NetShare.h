// The network-share state of the process: one flag word, computed once, that says whether the
// gallery database lies on the product's share and whether the network user can reach it; and
// the test whether the process belongs to the administrators (or power users).
#pragma once

#include "LumistartExport.h"

#include <string>

// The network-share library's functions that answer in a buffer: input text, buffer, its size.
typedef void (*DruvixTextFunction)(const char*, char*, int);

class LUMISTART_EXPORT CQXNetShare {
public:
    enum : int {
        Computed = 0x01,
        NetFunctions = 0x02,
        NetAvailable = 0x04,
        AllowCreateShare = 0x08,
        QXUserFound = 0x10,
        DBOnQXShare = 0x20,
    };

    // Computes the flag word, once per process.
    static void Init();
    // Whether every bit of mask is set (computing the flags first).
    static bool HasFlags(int mask);
    // The flag word of the settings as they are now, computed anew.
    static int ComputeFlags();
    // The network user's name: the active datapath's, else the installation's default; empty
    // when neither is set.
    static std::string NetworkUser();
};

// True when the process is in BUILTIN\Administrators, or with powerUsers in BUILTIN\Power Users.
// Answers false when it cannot tell, after a message box with the failing call's error.
LUMISTART_EXPORT bool CheckAdminGroupMembership(bool powerUsers);
LUMISTART_EXPORT bool CheckPowerUsersGroupMembership();
