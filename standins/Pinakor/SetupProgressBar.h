// The progress of setup's imports, reported to the setup process through the cross-process
// dispatcher "ProcessSetupProgressDispatcher", with event codes of its own:
//   EVT_SETUP_PROGRESS_COUNTS: 8 bytes, total and done as little-endian 32-bit numbers;
//   EVT_SETUP_PROGRESS_VERB, EVT_SETUP_PROGRESS_HEADER: a text key, zero-terminated, at most
//   kMaxKey bytes with its zero.
#pragma once

#include "PinakorExport.h"
#include "ProgressBarClient.h"

enum : unsigned int {
    EVT_SETUP_PROGRESS_COUNTS = 0xE0C0,
    EVT_SETUP_PROGRESS_VERB = 0xE0C1,
    EVT_SETUP_PROGRESS_HEADER = 0xE0C2,
};

class PINAKOR_EXPORT SetupProgressBar : public ProgressBarClient {
public:
    static constexpr const char* kDispatcher = "ProcessSetupProgressDispatcher";
    static constexpr int kMaxKey = 96;

    // Makes sure the cross-process dispatcher exists; it stays for the rest of the process.
    static void CreateProcessDispatcher();
    void SendCounts(int total, int done);
    void SendVerb(const char* key);
    void SendHeader(const char* key);

private:
    void SendText(unsigned code, const char* key);
};
