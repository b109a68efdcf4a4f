// ContextHelpManager: opens help for a topic name: a topic of the compiled help file, a topic of
// the quick-help page ("HLP_..."), a document beside the help file ("file:...") or a web address.
// While an override topic is set, it replaces every requested topic.
#pragma once

#include "mfc/CString.h"

class ContextHelpManager {
public:
    // Note the order: the quick-help file comes first.
    static void SetHelpPrefix(CString quickHelpFile, CString helpFile);
    static void SetOverrideHelp(CString topic);
    static void ClearOverrideHelp();
    static CString GetOverrideHelp();
    static void ContextHelp(const char* topic);

private:
    static CString s_helpFile;
    static CString s_quickHelpFile;
    static CString s_overrideTopic;
};
