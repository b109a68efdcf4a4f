// An unnamed mutex: not re-entrant across threads, waited for without time-out.
#pragma once

#include "win32/WinTypes.h"

class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();

private:
    HANDLE m_handle;
};
