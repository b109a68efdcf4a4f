#include "backends/sdl/SelectionTransfer.h"

#include "win32/LogSink.h"

#include <X11/Xatom.h>
#include <poll.h>

namespace vivlet {

void SelectionTransfer::Ask(::Display* display, Atom selection, Atom target, Atom property, Time time, size_t bound)
{
    Abandon();
    display_ = display;
    requestor_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, requestor_, PropertyChangeMask);
    selection_ = selection;
    target_ = target;
    property_ = property;
    incr_ = XInternAtom(display, "INCR", False);
    bound_ = bound;
    XConvertSelection(display, selection, target, property, requestor_, time);
    XFlush(display);
    state_ = State::Asked;
}

void SelectionTransfer::Abandon()
{
    // The window goes with whatever its property holds: an owner still sending writes where
    // nobody reads, and no deletion of ours asks it for a piece.
    if (requestor_ != None) {
        XDestroyWindow(display_, requestor_);
        XFlush(display_);
    }
    requestor_ = None;
    state_ = State::Idle;
    data_.clear();
    data_.shrink_to_fit();
    size_ = 0;
}

bool SelectionTransfer::Take(const XEvent& e)
{
    if (requestor_ == None)
        return false;
    // The answer to this request: of its window, selection and target, into its property or refused.
    if (state_ == State::Asked && e.type == SelectionNotify && e.xselection.requestor == requestor_
        && e.xselection.selection == selection_ && e.xselection.target == target_
        && (e.xselection.property == property_ || e.xselection.property == None)) {
        state_ = e.xselection.property == None ? State::Refused : ReadProperty(true);
        return true;
    }
    if (state_ == State::Pieces && e.type == PropertyNotify && e.xproperty.window == requestor_
        && e.xproperty.atom == property_) {
        // Our own deletions are told too: only a new value is a piece.
        if (e.xproperty.state == PropertyNewValue)
            state_ = ReadProperty(false);
        return true;
    }
    return false;
}

SelectionTransfer::State SelectionTransfer::ReadProperty(bool first)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    // Its type and size first, without its data.
    if (XGetWindowProperty(display_, requestor_, property_, 0, 0, False, AnyPropertyType, &type, &format, &count,
            &after, &bytes)
        != Success)
        return State::Unreadable;
    if (bytes)
        XFree(bytes);
    bytes = nullptr;
    if (type == None)
        return first ? State::Unreadable : State::Pieces;
    if (first && type == incr_) {
        // The owner's lower bound of the size (a 32-bit number); the deletion that asks for the
        // first piece follows only for a transfer taken, whatever the owner put there beyond it.
        long lower = 0;
        if (format == 32
            && XGetWindowProperty(display_, requestor_, property_, 0, 1, False, AnyPropertyType, &type, &format,
                   &count, &after, &bytes)
                == Success
            && bytes && format == 32 && count == 1)
            lower = *reinterpret_cast<long*>(bytes);
        if (bytes)
            XFree(bytes);
        if (format != 32)
            return State::Unreadable;
        if (lower > 0 && static_cast<unsigned long>(lower) > bound_) {
            size_ = static_cast<unsigned long>(lower);
            return State::Beyond;
        }
        XDeleteProperty(display_, requestor_, property_);
        XFlush(display_);
        return State::Pieces;
    }
    // Neither a piece of other units nor one beyond the bound is read, nor the next asked for.
    if (format != 8)
        return State::Unreadable;
    if (after > bound_ - data_.size()) {
        size_ = data_.size() + after;
        return State::Beyond;
    }
    if (XGetWindowProperty(display_, requestor_, property_, 0, static_cast<long>((after + 3) / 4), True,
            AnyPropertyType, &type, &format, &count, &after, &bytes)
            != Success
        || format != 8) {
        if (bytes)
            XFree(bytes);
        return State::Unreadable;
    }
    if (bytes) {
        data_.append(reinterpret_cast<const char*>(bytes), count);
        XFree(bytes);
    }
    XFlush(display_);
    if (first)
        return State::Done;
    return count == 0 ? State::Done : State::Pieces;
}

} // namespace vivlet

namespace vivlet {

namespace {

std::string Latin1ToUtf8(const std::string& latin1)
{
    std::string utf8;
    utf8.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Takes the display's events until the transfer ends; false when none came for patienceMs.
bool WaitForTransfer(::Display* display, SelectionTransfer& transfer, int patienceMs)
{
    while (!transfer.Ended()) {
        if (!XPending(display)) {
            pollfd fd { ConnectionNumber(display), POLLIN, 0 };
            if (poll(&fd, 1, patienceMs) <= 0)
                return false;
        }
        while (XPending(display) && !transfer.Ended()) {
            XEvent e;
            XNextEvent(display, &e);
            transfer.Take(e);
        }
    }
    return true;
}

} // namespace

ClipboardRead ReadClipboardText(const char* displayName, ::Window ours, size_t bound, int patienceMs, std::string& utf8)
{
    ::Display* display = XOpenDisplay(displayName);
    if (!display)
        return ClipboardRead::Nothing;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const ::Window owner = XGetSelectionOwner(display, clipboard);
    ClipboardRead read = ClipboardRead::Nothing;
    if (owner != None && owner == ours) {
        read = ClipboardRead::Ours;
    } else if (owner != None) {
        const Atom property = XInternAtom(display, "VIVLET_PASTE", False);
        const Atom targets[] = { XInternAtom(display, "UTF8_STRING", False), XA_STRING };
        SelectionTransfer transfer;
        for (Atom target : targets) {
            transfer.Ask(display, clipboard, target, property, CurrentTime, bound);
            if (!WaitForTransfer(display, transfer, patienceMs)) {
                LayerLog(LayerLogLevel::Warning, "clipboard: the program that holds it sent nothing for %d ms",
                    patienceMs);
                break;
            }
            if (transfer.Now() == SelectionTransfer::State::Done) {
                utf8 = target == XA_STRING ? Latin1ToUtf8(transfer.Data()) : std::move(transfer.Data());
                read = ClipboardRead::Text;
                break;
            }
            if (transfer.Now() == SelectionTransfer::State::Beyond) {
                LayerLog(LayerLogLevel::Warning, "clipboard: a text of at least %zu bytes is refused; at most %zu",
                    transfer.Size(), bound);
                break;
            }
        }
        transfer.Abandon();
    }
    XCloseDisplay(display);
    return read;
}

} // namespace vivlet
