// Debug-monitor lines of a test: the monitor reads its channel list once, when the engine loads,
// so the test runs again in a child program whose program folder lists the channels, with the
// debugger output on standard error.
#pragma once

#include <string>

// True inside the child: the test does what it logs and returns.
bool InMonitorChild();
// Runs the test of this program named suite.name again in a child with the channels listed;
// output takes what the child wrote to standard error; true when the child passed.
bool RunInMonitorChild(const std::string& channels, const std::string& test, std::string& output);
