/*
 * Packs setup progress into small byte blocks and sends them as events through one named
 * dispatcher. Counts travel as a fixed block, while verb and header keys share one text path and
 * differ only in event code.
 */
#include "SetupProgressBar.h"

#include "COProcDispatcher.h"
#include "commonobject/CommonObjectEventManager.h"

#include <cstring>

void SetupProgressBar::CreateProcessDispatcher()
{
    // The dispatcher stays for the rest of the process; this process keeps its pointer.
    static COProcDispatcher* dispatcher = nullptr;
    if (!CommonObjectEventManager::staticGetDispatcher(kDispatcher))
        dispatcher = new COProcDispatcher(kDispatcher);
    (void)dispatcher;
}

void SetupProgressBar::SendCounts(int total, int done)
{
    unsigned char block[8];
    for (int i = 0; i < 4; ++i) {
        // Shifting writes the low byte first whatever the machine's byte order: a total of 300
        // becomes 2C 01 00 00.
        block[i] = static_cast<unsigned char>(static_cast<unsigned>(total) >> (8 * i));
        block[4 + i] = static_cast<unsigned char>(static_cast<unsigned>(done) >> (8 * i));
    }
    CommonObjectEventManager::staticSendEvent(0, kDispatcher, EVT_SETUP_PROGRESS_COUNTS, block, sizeof block, 0);
}

void SetupProgressBar::SendVerb(const char* key)
{
    SendText(EVT_SETUP_PROGRESS_VERB, key);
}

void SetupProgressBar::SendHeader(const char* key)
{
    SendText(EVT_SETUP_PROGRESS_HEADER, key);
}

void SetupProgressBar::SendText(unsigned code, const char* key)
{
    char block[kMaxKey] = {};
    // Copies at most 95 bytes into the zeroed block, so the text stays terminated; a null key is
    // sent as one zero byte.
    std::strncpy(block, key ? key : "", sizeof block - 1);
    CommonObjectEventManager::staticSendEvent(0, kDispatcher, code, block, static_cast<int>(std::strlen(block) + 1), 0);
}
