// An end asked of a program from outside (SIGTERM when setup is cancelled or the system shuts
// down, SIGHUP when its terminal closes, SIGINT): the program notes it and ends at a point of its
// own choosing. The import tool's run ends as a cancel does, at the next point between its steps
// or files, or in the wait for an answer, never in the middle of a file's import; setup asks the
// tool to end and ends with it.
#pragma once

namespace EndRequest {

// Takes SIGTERM, SIGHUP and SIGINT as an end request from now on.
void Install();
// The signal that asked the run to end, 0 when none did.
int Signal();

} // namespace EndRequest
