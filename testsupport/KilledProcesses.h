// A test that kills processes of its own on purpose says so: what they leave in shared memory is
// then theirs by design, and the test main frees it at the test's end without counting it against
// the run (tools/shm-guard fails a run in which a test left objects that only a sweep freed).
#pragma once

#include <gtest/gtest.h>

// The property the test main looks for in the test's result.
inline constexpr const char* kKillsProcessesProperty = "kills_processes";

// Called in the test (its body, its fixture's SetUp or a helper it calls) before or after the kill.
inline void DeclareKilledProcesses()
{
    testing::Test::RecordProperty(kKillsProcessesProperty, "yes");
}
