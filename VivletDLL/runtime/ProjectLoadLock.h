// One project archive load per process at a time.
#pragma once

class ProjectLoadLock {
public:
    // False when a load is already running.
    static bool Take();
    static void Release();
};
