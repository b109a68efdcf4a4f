// TraceLog: the log of every module. Lines go, stamped with the local time, the process and the
// thread, to one file per program and day in the log folder, shared by all processes of the
// program under a named mutex, and to the debugger output. A line is written when its level is
// below the current level (5 unless set); lines below level 4 reach the disk at once.
//
// Each deliverable that compiles this file keeps its own log state. A writer used before
// InitTraceLog starts the log with the defaults itself.
#pragma once

#include "core/KwString.h"
#include "win32/WinTypes.h"

void InitTraceLog(HMODULE module, bool writeStartLine, bool journal, KwString folder);

class TraceLog {
public:
    explicit TraceLog(int level = 1);
    virtual ~TraceLog();

    void LogFuncsAt(int level);
    // Level -1 means the writer's own level.
    void Write(int level, const char* text, bool stamped);
    void Write(const char* text, bool stamped);
    void Write(const char* text);
    // At most 4095 characters; a longer text starts with "xxx Buffer Overflow xxx ".
    void Format(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void FlushBuffers();
    void DumpStack();
    void ClearMemory();
    bool AppendFileToLog(const char* path);

    static void SetLogLevel(int level);
    static void StopLogging(bool deleteFile);
    static const char* GetLastLogEntry();
    static const char* GetLogFileName();

private:
    int level_;
};
