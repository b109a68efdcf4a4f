#include "win32/MessageBox.h"

#include "win32/LogSink.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

namespace {

struct Hook {
    std::mutex lock;
    std::shared_ptr<MessageBoxHook> hook;
};

Hook& TheHook()
{
    static Hook* hook = new Hook;
    return *hook;
}

int DefaultButton(UINT type)
{
    static const int buttons[][3] = {
        { IDOK, IDOK, IDOK },
        { IDOK, IDCANCEL, IDCANCEL },
        { IDABORT, IDRETRY, IDIGNORE },
        { IDYES, IDNO, IDCANCEL },
        { IDYES, IDNO, IDNO },
        { IDRETRY, IDCANCEL, IDCANCEL },
    };
    UINT kind = type & 0xF;
    UINT which = (type & 0xF00) >> 8;
    return kind < 6 && which < 3 ? buttons[kind][which] : IDOK;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook& the = TheHook();
    std::lock_guard<std::mutex> guard(the.lock);
    the.hook = hook ? std::make_shared<MessageBoxHook>(std::move(hook)) : nullptr;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    std::shared_ptr<MessageBoxHook> hook;
    {
        Hook& the = TheHook();
        std::lock_guard<std::mutex> guard(the.lock);
        hook = the.hook;
    }
    if (hook)
        return (*hook)(owner, text ? text : "", caption ? caption : "Error", type);
    int answer = DefaultButton(type);
    const char* title = caption ? caption : "Error";
    if (LayerLog(LayerLogLevel::Warning, "message box \"%s\": %s (answered %d)", title, text ? text : "", answer))
        std::fprintf(stderr, "%s: %s\n", title, text ? text : "");
    return answer;
}

void ShowFaultOnce(const std::string& key, const std::string& text, const char* caption)
{
    static std::mutex lock;
    static std::set<std::string>* told = new std::set<std::string>;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!told->insert(key).second)
            return;
    }
    LayerLog(LayerLogLevel::Error, "%s", text.c_str());
    MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONERROR);
}
