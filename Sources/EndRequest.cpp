/*
 * Install points three signals at a handler that only stores the signal's number, and Signal
 * returns the last one stored, or 0.
 */
#include "EndRequest.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t g_signal = 0;

void Take(int signal)
{
    g_signal = signal;
}

} // namespace

namespace EndRequest {

void Install()
{
    struct sigaction action = {};
    action.sa_handler = Take;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

int Signal()
{
    return g_signal;
}

} // namespace EndRequest
