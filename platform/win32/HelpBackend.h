// Help and shell opening: compiled-help topics, documents and web addresses. The default
// backend hands the address to xdg-open as its one argument (never through a shell), and opens
// nothing when VIVLET_DISPLAY is headless; a host or a test may install its own.
#pragma once

#include <functional>
#include <string>

struct HelpRequest {
    enum class Kind { Topic, Document, Web };
    Kind kind;
    std::string address; // "mk:@MSITStore:" address, document path (engine form) or http(s) address
};

using HelpBackend = std::function<void(const HelpRequest&)>;

// An empty backend restores the default.
void SetHelpBackend(HelpBackend backend);
// Web addresses other than http and https are refused; returns whether the request was handed on.
bool OpenHelp(const HelpRequest& request);
