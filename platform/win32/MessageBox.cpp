#include "win32/MessageBox.h"

#include "backends/DisplayBackend.h"
#include "win32/CodePage.h"
#include "win32/LogSink.h"
#include "win32/WindowObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>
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

// The buttons of each kind of box, in order, the one Escape chooses (0: none, as a box without
// a cancel button does not close by Escape), and the answer of a box closed without a button:
// the one that goes no further, never a Yes.
struct Kind {
    int buttons[3];
    int count;
    int escape;
    int closed;
};
const Kind kKinds[] = {
    { { IDOK }, 1, IDOK, IDOK },
    { { IDOK, IDCANCEL }, 2, IDCANCEL, IDCANCEL },
    { { IDABORT, IDRETRY, IDIGNORE }, 3, 0, IDABORT },
    { { IDYES, IDNO, IDCANCEL }, 3, IDCANCEL, IDCANCEL },
    { { IDYES, IDNO }, 2, 0, IDNO },
    { { IDRETRY, IDCANCEL }, 2, IDCANCEL, IDCANCEL },
};

const Kind& KindOf(UINT type)
{
    UINT kind = type & 0xF;
    return kind < std::size(kKinds) ? kKinds[kind] : kKinds[0];
}

int DefaultButton(UINT type)
{
    const Kind& kind = KindOf(type);
    UINT which = (type & 0xF00) >> 8;
    return kind.buttons[which < UINT(kind.count) ? which : kind.count - 1];
}

const char* ButtonText(int id)
{
    switch (id) {
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "OK";
    }
}

// Tests and programs they start set VIVLET_MESSAGE_BOXES=answer: nothing waits for a user.
bool AnswersAtOnce()
{
    const char* how = std::getenv("VIVLET_MESSAGE_BOXES");
    return how && std::strcmp(how, "answer") == 0;
}

// The box on the display, answered by the user; 0 when the display shows none. A box the display
// shows is shown by the thread that drives the display: the display's box forks, and a child
// forked while another thread is inside the display's library may wait for ever on a lock that
// thread held.
int ShowOnDisplay(HWND owner, const char* text, const char* caption, UINT type)
{
    LRESULT answer = 0;
    if (std::strcmp(vivlet::Display().Name(), "headless") != 0
        && vivlet::RunOnDisplayThread([&]() -> LRESULT { return ShowOnDisplay(owner, text, caption, type); }, answer))
        return static_cast<int>(answer);
    const Kind& kind = KindOf(type);
    std::vector<vivlet::DisplayBackend::MessageBoxButton> buttons;
    for (int i = 0; i < kind.count; ++i)
        buttons.push_back({ kind.buttons[i], ButtonText(kind.buttons[i]) });
    UINT iconBits = type & 0xF0;
    vivlet::MessageIcon icon = iconBits == MB_ICONERROR ? vivlet::MessageIcon::Error
        : iconBits == MB_ICONWARNING                    ? vivlet::MessageIcon::Warning
                                                        : vivlet::MessageIcon::Information;
    int chosen = vivlet::Display().ShowMessageBox(owner ? vivlet::DisplaySurfaceOf(owner) : 0,
        AnsiToUtf8(caption).c_str(), AnsiToUtf8(text).c_str(), icon, buttons, DefaultButton(type),
        kind.escape);
    return chosen < 0 ? kind.closed : chosen;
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
    const char* title = caption ? caption : "Error";
    if (!AnswersAtOnce())
        if (int chosen = ShowOnDisplay(owner, text ? text : "", title, type))
            return chosen;
    int answer = DefaultButton(type);
    if (LayerLog(LayerLogLevel::Warning, "message box \"%s\": %s (answered %d)", title, text ? text : "", answer))
        std::fprintf(stderr, "%s: %s\n", title, text ? text : "");
    return answer;
}

bool FirstTelling(const std::string& key)
{
    static std::mutex lock;
    static std::set<std::string>* told = new std::set<std::string>;
    std::lock_guard<std::mutex> guard(lock);
    return told->insert(key).second;
}

void ShowFaultOnce(const std::string& key, const std::string& text, const char* caption)
{
    if (!FirstTelling(key))
        return;
    LayerLog(LayerLogLevel::Error, "%s", text.c_str());
    MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONERROR);
}
