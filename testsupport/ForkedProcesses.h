// Forked child processes for tests of what several processes share (hives, profile files, logs).
#pragma once

#include <functional>

// Runs body(0) ... body(count - 1) in as many children at once; true when each returned 0.
bool RunInChildren(int count, const std::function<int(int)>& body);

// Forks a child that calls step(0), step(1), ... until it is killed, and kills it with SIGKILL
// once its first step has ended and delayMicroseconds more have passed. The calling test says it
// kills processes (DeclareKilledProcesses, KilledProcesses.h).
void KillDuringSteps(const std::function<void(unsigned)>& step, unsigned delayMicroseconds);
