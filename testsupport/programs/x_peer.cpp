// x_peer: another program on the same X display, for the tests labelled xvfb. Built with the
// tests, installed nowhere.
//
//   x_peer drag X Y uris FILE   grabs the pointer as a drag source does (the windows below see
//   x_peer drag X Y text TEXT   none of its moves from then on), carries it to the root point
//                               (X, Y) and drops there by the XDND protocol (version 5) on the
//                               window under it: the uri list in FILE ("text/uri-list"), or the
//                               text ("text/plain"). Prints "finished accepted" or "finished
//                               refused" as the target ends the drop.
//   x_peer drag X Y textfile FILE
//                               the same with the text in FILE.
//   x_peer drag X Y KIND WHAT incr|refuse
//                               the same, the data sent by INCR in pieces of 64 KiB (as toolkits
//                               send large data), or the conversion refused (answered None).
//   x_peer drag X Y KIND WHAT incr-bytes
//                               the same by INCR, its size announced in 8-bit units where a
//                               32-bit number belongs.
//   x_peer drag X Y KIND WHAT incr-stop N
//                               the same by INCR, but the program ends without a word once it
//                               sent N pieces, as a source that fails mid-transfer. Prints
//                               "stopped after N pieces".
//   x_peer drag X Y KIND WHAT late|late-refuse|incr-keep|incr-hold N
//                               a source as toolkits make them, which lets the pointer go as it
//                               drops and stays once the target ended the drop, sending what it
//                               is asked for, until SIGUSR2; it then prints "asked A pieces, L
//                               landed" (the pieces asked for by a deletion, and those written
//                               into a window that was there) and ends. "late" answers the
//                               conversion, whole, only once SIGUSR1 came (prints "asked" when
//                               asked, "answered" once the answer is with the server);
//                               "late-refuse" refuses it so; "incr-keep" sends by INCR;
//                               "incr-hold" by INCR, but stops after N pieces ("held") until
//                               SIGUSR1, then writes the next ("went on").
//   x_peer vanish WHEN X Y      starts a drag to the window under the root point (X, Y), offering
//                               more types than the first message holds, and goes mid-drag: its
//                               window is destroyed after "enter", after "position" or after
//                               "drop"; with "exit" the program ends after the position without a
//                               word to the display.
//   x_peer key CAPTION KEY [OWNER]
//                               waits for a window named CAPTION, puts the pointer and the focus
//                               on it and presses and releases KEY (an X key name: Return,
//                               Escape) through XTest, then waits for the window to go. Prints
//                               "window WxH". With OWNER (an X window id), the window must stand
//                               over it (transient for it).
//   x_peer close CAPTION        waits for a window named CAPTION and asks it to close, as its
//                               close button does (WM_DELETE_WINDOW).
//   x_peer own FILE [incr]      holds the clipboard (CLIPBOARD) with the text in FILE, offered as
//                               UTF8_STRING (by INCR with "incr"), and ends once one program has
//                               taken it whole. Prints "taken BYTES".
//   x_peer own FILE incr-keep   the same by INCR, but holds it ("holding"), sending what it is
//                               asked for, until SIGUSR2, and prints "asked A pieces, L landed".
//
// Exits 0 when it did all that, 1 when the display, the window, its going or the target's answer
// failed to come within two minutes (a guard against a hang: a loaded machine
// may take its time), 2 on bad arguments, 3 when the window stands over no OWNER.
//
// The display may be shared with other programs, whose windows come and go while this one looks
// through the tree (an error about a window that went is passed over) and which may take the
// focus at any moment (a window shown where no window manager runs takes it).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);

Display* g_display = nullptr;
// The requests that failed (a window that went), and the signals that came.
int g_failures = 0;
volatile sig_atomic_t g_goOn = 0, g_stop = 0;

int PassOver(Display*, XErrorEvent*)
{
    ++g_failures;
    return 0;
}

void OnSignal(int signal)
{
    if (signal == SIGUSR1)
        g_goOn = 1;
    else
        g_stop = 1;
}

// Prints what it does, then waits for SIGUSR1; false when it did not come in time.
bool HeldUntilGoOn(const char* saying)
{
    std::printf("%s\n", saying);
    std::fflush(stdout);
    for (const auto until = Clock::now() + kPatience; !g_goOn;) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    g_goOn = 0;
    return true;
}

Atom AtomOf(const char* name)
{
    return XInternAtom(g_display, name, False);
}

bool HasProperty(Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(g_display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &left,
            &data) != Success)
        return false;
    if (data)
        XFree(data);
    return type != None;
}

// The innermost window under the root point that takes XDND drops, as a drag source finds it.
Window DropWindowAt(int x, int y)
{
    const Window root = DefaultRootWindow(g_display);
    const Atom aware = AtomOf("XdndAware");
    Window found = None;
    for (Window at = root;;) {
        int cx = 0, cy = 0;
        Window child = None;
        if (!XTranslateCoordinates(g_display, root, at, x, y, &cx, &cy, &child) || child == None)
            break;
        at = child;
        if (HasProperty(at, aware))
            found = at;
    }
    return found;
}

void SendMessage(Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.display = g_display;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(g_display, to, False, NoEventMask, &e);
    XFlush(g_display);
}

// The next event, or false when none comes in time or SIGUSR2 came.
bool NextEvent(XEvent& e, Clock::time_point until)
{
    while (!XPending(g_display)) {
        if (Clock::now() > until || g_stop)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XNextEvent(g_display, &e);
    return true;
}

constexpr size_t kPiece = 64 * 1024;

// Answers a request for the selection: the data whole into the requestor's property, by INCR, or
// refused. Pieces of an INCR transfer follow as the requestor deletes the property (Pieces).
struct Sender {
    std::string data;
    std::string how; // "", "incr", "incr-bytes", "incr-stop", "refuse" or a staying way of Staying
    size_t stopAfter = 0; // with "incr-stop" and "incr-hold": the pieces sent before it stops
    Window requestor = None;
    Atom property = None, type = None;
    size_t sent = 0, asked = 0, landed = 0;
    bool incr = false, ended = false;

    bool Staying() const { return how == "late" || how == "late-refuse" || how == "incr-keep" || how == "incr-hold"; }
    bool ByIncr() const
    {
        return how == "incr" || how == "incr-bytes" || how == "incr-stop" || how == "incr-keep" || how == "incr-hold";
    }

    void Answer(const XSelectionRequestEvent& r, bool offered)
    {
        XEvent answer {};
        answer.xselection.type = SelectionNotify;
        answer.xselection.display = g_display;
        answer.xselection.requestor = r.requestor;
        answer.xselection.selection = r.selection;
        answer.xselection.target = r.target;
        answer.xselection.time = r.time;
        answer.xselection.property = None;
        const Atom property = r.property == None ? r.target : r.property;
        if ((how == "late" || how == "late-refuse") && !HeldUntilGoOn("asked"))
            _exit(1);
        if (offered && ByIncr()) {
            requestor = r.requestor;
            this->property = property;
            type = r.target;
            sent = 0;
            incr = true;
            XSelectInput(g_display, requestor, PropertyChangeMask);
            const long size = static_cast<long>(data.size());
            if (how == "incr-bytes")
                XChangeProperty(g_display, requestor, property, AtomOf("INCR"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("0123456789"), 10);
            else
                XChangeProperty(g_display, requestor, property, AtomOf("INCR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
            answer.xselection.property = property;
        } else if (offered && how != "refuse" && how != "late-refuse") {
            XChangeProperty(g_display, r.requestor, property, r.target, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
            answer.xselection.property = property;
            ended = true;
        }
        XSendEvent(g_display, r.requestor, False, NoEventMask, &answer);
        XSync(g_display, False);
        if (how == "late" || how == "late-refuse") {
            std::printf("answered\n");
            std::fflush(stdout);
        }
    }
    // The requestor deleted the property: the next piece, the last one empty.
    void Pieces(const XPropertyEvent& p)
    {
        if (!incr || p.window != requestor || p.atom != property || p.state != PropertyDelete)
            return;
        ++asked;
        if (how == "incr-stop" && sent == stopAfter * kPiece) {
            std::printf("stopped after %zu pieces\n", stopAfter);
            std::fflush(stdout);
            _exit(0);
        }
        const bool held = how == "incr-hold" && sent == stopAfter * kPiece;
        if (held && !HeldUntilGoOn("held"))
            _exit(1);
        const size_t n = std::min(kPiece, data.size() - sent);
        const int failures = g_failures;
        XChangeProperty(g_display, requestor, property, type, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(data.data() + sent), static_cast<int>(n));
        XSync(g_display, False);
        landed += g_failures == failures;
        if (held) {
            std::printf("went on\n");
            std::fflush(stdout);
        }
        sent += n;
        if (n == 0) {
            incr = false;
            ended = true;
        }
    }
};

// Sends what it is asked for until SIGUSR2; prints how much.
int Stay(Sender& sender)
{
    for (XEvent e; NextEvent(e, Clock::now() + kPatience);) {
        if (e.type == PropertyNotify)
            sender.Pieces(e.xproperty);
    }
    std::printf("asked %zu pieces, %zu landed\n", sender.asked, sender.landed);
    return g_stop ? 0 : 1;
}

// The drag source's window, owning the drag's selection, with the pointer grabbed and carried to
// the root point (X, Y); the window under it that takes drops, or None.
Window StartDrag(Window source, int x, int y)
{
    const Window root = DefaultRootWindow(g_display);
    XSetSelectionOwner(g_display, AtomOf("XdndSelection"), source, CurrentTime);
    if (XGrabPointer(g_display, root, False, PointerMotionMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync,
            None, None, CurrentTime)
        != GrabSuccess) {
        std::fprintf(stderr, "x_peer: the pointer could not be grabbed\n");
        return None;
    }
    XWarpPointer(g_display, None, root, 0, 0, 0, 0, x, y);
    XSync(g_display, False);
    const Window target = DropWindowAt(x, y);
    if (target == None)
        std::fprintf(stderr, "x_peer: no window takes drops at %d,%d\n", x, y);
    return target;
}

int Drag(int x, int y, const char* type, const std::string& data, const std::string& how, size_t stopAfter)
{
    const Window source = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = AtomOf("XdndSelection"), offered = AtomOf(type);
    const Window target = StartDrag(source, x, y);
    if (target == None)
        return 1;
    const auto until = Clock::now() + kPatience;
    SendMessage(target, AtomOf("XdndEnter"), long(source), 5L << 24, long(offered), 0, 0);
    SendMessage(target, AtomOf("XdndPosition"), long(source), 0, (long(x) << 16) | y, CurrentTime,
        long(AtomOf("XdndActionCopy")));
    bool dropped = false;
    Sender sender { data, how, stopAfter };
    for (XEvent e; NextEvent(e, until);) {
        if (e.type == ClientMessage && e.xclient.message_type == AtomOf("XdndStatus") && !dropped) {
            SendMessage(target, AtomOf("XdndDrop"), long(source), 0, CurrentTime, 0, 0);
            dropped = true;
            if (sender.Staying()) {
                XUngrabPointer(g_display, CurrentTime);
                XSync(g_display, False);
            }
        } else if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            sender.Answer(r, r.selection == selection && r.target == offered);
        } else if (e.type == PropertyNotify) {
            sender.Pieces(e.xproperty);
        } else if (e.type == ClientMessage && e.xclient.message_type == AtomOf("XdndFinished")) {
            XUngrabPointer(g_display, CurrentTime);
            XSync(g_display, False);
            std::printf("finished %s\n", (e.xclient.data.l[1] & 1) ? "accepted" : "refused");
            std::fflush(stdout);
            if (sender.Staying())
                return Stay(sender);
            return 0;
        }
    }
    std::fprintf(stderr, "x_peer: the target did not end the drop (%s)\n", dropped ? "dropped" : "no status");
    return 1;
}

// Holds the clipboard until one requestor has taken the text whole.
int Own(const std::string& text, const std::string& how)
{
    const Window owner = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = AtomOf("CLIPBOARD"), utf8 = AtomOf("UTF8_STRING"), targets = AtomOf("TARGETS");
    XSetSelectionOwner(g_display, clipboard, owner, CurrentTime);
    if (XGetSelectionOwner(g_display, clipboard) != owner) {
        std::fprintf(stderr, "x_peer: the clipboard could not be taken\n");
        return 1;
    }
    Sender sender { text, how };
    if (sender.Staying()) {
        std::printf("holding\n");
        std::fflush(stdout);
    }
    const auto until = Clock::now() + kPatience;
    for (XEvent e; (sender.Staying() || !sender.ended) && NextEvent(e, until);) {
        if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            if (r.target == targets) {
                const Atom offered[] = { targets, utf8 };
                XChangeProperty(g_display, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 2);
                XEvent answer {};
                answer.xselection = { SelectionNotify, 0, True, g_display, r.requestor, r.selection, r.target,
                    r.property, r.time };
                XSendEvent(g_display, r.requestor, False, NoEventMask, &answer);
                XFlush(g_display);
            } else {
                sender.Answer(r, r.selection == clipboard && r.target == utf8);
            }
        } else if (e.type == PropertyNotify) {
            sender.Pieces(e.xproperty);
        }
    }
    if (sender.Staying()) {
        std::printf("asked %zu pieces, %zu landed\n", sender.asked, sender.landed);
        return g_stop ? 0 : 1;
    }
    if (!sender.ended) {
        std::fprintf(stderr, "x_peer: no program took the clipboard's text\n");
        return 1;
    }
    // The last piece is taken once the requestor deleted it.
    XSync(g_display, False);
    std::printf("taken %zu\n", sender.data.size());
    return 0;
}

int Vanish(const std::string& when, int x, int y)
{
    const Window source = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
    // The types beyond three are listed on the source's window, where the target reads them.
    Atom types[] = { AtomOf("text/uri-list"), AtomOf("text/plain"), AtomOf("UTF8_STRING"), AtomOf("STRING") };
    XChangeProperty(g_display, source, AtomOf("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(types), 4);
    const Window target = StartDrag(source, x, y);
    if (target == None)
        return 1;
    auto gone = [&] {
        if (when == "exit")
            _exit(0);
        XDestroyWindow(g_display, source);
        XUngrabPointer(g_display, CurrentTime);
        XSync(g_display, False);
        return 0;
    };
    SendMessage(target, AtomOf("XdndEnter"), long(source), (5L << 24) | 1, long(types[0]), long(types[1]),
        long(types[2]));
    if (when == "enter")
        return gone();
    SendMessage(target, AtomOf("XdndPosition"), long(source), 0, (long(x) << 16) | y, CurrentTime,
        long(AtomOf("XdndActionCopy")));
    if (when == "position" || when == "exit")
        return gone();
    const auto until = Clock::now() + kPatience;
    for (XEvent e; NextEvent(e, until);) {
        if (e.type == ClientMessage && e.xclient.message_type == AtomOf("XdndStatus")) {
            SendMessage(target, AtomOf("XdndDrop"), long(source), 0, CurrentTime, 0, 0);
            return gone();
        }
    }
    std::fprintf(stderr, "x_peer: the target did not answer the position\n");
    return 1;
}

std::string FileText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A top-level window named so, or None.
Window WindowNamed(Window at, const std::string& caption, int depth = 0)
{
    // The name as its bytes, whatever encoding the window gave it (a plain caption is the same in each).
    XTextProperty name {};
    if (XGetWMName(g_display, at, &name) && name.value) {
        const bool same = name.format == 8
            && caption == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
        XFree(name.value);
        if (same)
            return at;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (depth < 3 && XQueryTree(g_display, at, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == None; ++i)
            found = WindowNamed(children[i], caption, depth + 1);
        if (children)
            XFree(children);
    }
    return found;
}

// Waits for a shown window named so; None when none comes in time.
Window ShownWindowNamed(const std::string& caption, XWindowAttributes& a)
{
    const auto until = Clock::now() + kPatience;
    Window box = None;
    while ((box = WindowNamed(DefaultRootWindow(g_display), caption)) == None
        || !XGetWindowAttributes(g_display, box, &a) || a.map_state != IsViewable) {
        if (Clock::now() > until) {
            std::fprintf(stderr, "x_peer: no window \"%s\" came\n", caption.c_str());
            return None;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return box;
}

bool Viewable(Window window)
{
    XWindowAttributes a {};
    return XGetWindowAttributes(g_display, window, &a) && a.map_state == IsViewable;
}

bool Focused(Window window)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(g_display, &focus, &revert);
    return focus == window;
}

// Asks the window to close, as its close button does. The window chose its events when it was
// made, so the message waits in its queue until it reads it.
int Close(const std::string& caption)
{
    XWindowAttributes a {};
    const Window box = ShownWindowNamed(caption, a);
    if (box == None)
        return 1;
    SendMessage(box, AtomOf("WM_PROTOCOLS"), long(AtomOf("WM_DELETE_WINDOW")), CurrentTime, 0, 0, 0);
    XSync(g_display, False);
    return 0;
}

int Key(const std::string& caption, const char* keyName, Window owner)
{
    const KeySym sym = XStringToKeysym(keyName);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(g_display, sym);
    if (!code)
        return 2;
    XWindowAttributes a {};
    const Window box = ShownWindowNamed(caption, a);
    if (box == None)
        return 1;
    std::printf("window %dx%d\n", a.width, a.height);
    std::fflush(stdout);
    Window over = None;
    const bool transient = XGetTransientForHint(g_display, box, &over);
    if (owner != None && (!transient || over != owner)) {
        std::fprintf(stderr, "x_peer: the window stands over 0x%lx, not 0x%lx\n", transient ? over : 0, owner);
        return 3;
    }
    XWarpPointer(g_display, None, box, 0, 0, 0, 0, a.width / 2, a.height / 2);
    // The key goes to the window that has the focus when the server makes it: with the server
    // held, no other program takes the focus between the check and the key. The window chose its
    // key events when it was made, so they wait in its queue until it reads them.
    bool pressed = false;
    for (const auto until = Clock::now() + kPatience; !pressed; std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
        XGrabServer(g_display);
        XSetInputFocus(g_display, box, RevertToPointerRoot, CurrentTime);
        const bool viewable = Viewable(box);
        pressed = viewable && Focused(box);
        if (pressed) {
            XTestFakeKeyEvent(g_display, code, True, CurrentTime);
            XTestFakeKeyEvent(g_display, code, False, CurrentTime);
        }
        XUngrabServer(g_display);
        XSync(g_display, False);
        if (!pressed && (!viewable || Clock::now() > until)) {
            std::fprintf(stderr, "x_peer: the window \"%s\" %s\n", caption.c_str(),
                viewable ? "never took the focus" : "went before its key");
            return 1;
        }
    }
    for (const auto until = Clock::now() + kPatience; Viewable(box);) {
        if (Clock::now() > until) {
            std::fprintf(stderr, "x_peer: the window \"%s\" stayed after its key\n", caption.c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "x_peer: no display\n");
        return 1;
    }
    XSetErrorHandler(PassOver);
    std::signal(SIGUSR1, OnSignal);
    std::signal(SIGUSR2, OnSignal);
    int status = 2;
    std::string how;
    if (mode == "drag" && (argc == 7 || argc == 8))
        how = argv[6];
    else if (mode == "own" && argc == 4)
        how = argv[3];
    const bool counted = how == "incr-stop" || how == "incr-hold";
    const size_t stopAfter = counted && argc == 8 ? std::strtoul(argv[7], nullptr, 10) : 0;
    const bool known = how == "" || how == "incr" || how == "incr-bytes" || how == "refuse" || how == "late"
        || how == "late-refuse" || how == "incr-keep" || (counted && stopAfter > 0);
    if (!known || (mode == "own" && how != "" && how != "incr" && how != "incr-keep")) {
        status = 2;
    } else if (mode == "drag" && (argc == 6 || argc == 7 || (argc == 8 && stopAfter > 0))) {
        const std::string kind = argv[4];
        if (kind == "uris") {
            status = Drag(std::atoi(argv[2]), std::atoi(argv[3]), "text/uri-list", FileText(argv[5]), how, stopAfter);
        } else if (kind == "text") {
            status = Drag(std::atoi(argv[2]), std::atoi(argv[3]), "text/plain", argv[5], how, stopAfter);
        } else if (kind == "textfile") {
            status = Drag(std::atoi(argv[2]), std::atoi(argv[3]), "text/plain", FileText(argv[5]), how, stopAfter);
        }
    } else if (mode == "own" && (argc == 3 || argc == 4)) {
        status = Own(FileText(argv[2]), how);
    } else if (mode == "vanish" && argc == 5) {
        status = Vanish(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    } else if (mode == "close" && argc == 3) {
        status = Close(argv[2]);
    } else if (mode == "key" && (argc == 4 || argc == 5)) {
        status = Key(argv[2], argv[3], argc == 5 ? std::strtoul(argv[4], nullptr, 0) : None);
    }
    if (status == 2)
        std::fprintf(stderr, "usage: x_peer drag X Y uris|text|textfile WHAT [incr|incr-bytes|refuse|incr-stop N|late|late-refuse|incr-keep|incr-hold N] | own FILE [incr|incr-keep] | vanish enter|position|drop|exit X Y | key CAPTION KEY | close CAPTION\n");
    XCloseDisplay(g_display);
    return status;
}
