/*
 * Takes drops from other programs on the watched windows by the XDND protocol. Xlib event filters
 * bring the messages to Take before SDL handles them: an enter message records the source and
 * picks a type, positions are answered with a status, and a drop starts a SelectionTransfer whose
 * own window's events return through the same filter. Once the transfer ends, Finish delivers the
 * data, tells the source the outcome and clears the drag. One drag is tracked at a time, and Watch
 * has to come first because it sets the display and the atoms that the rest relies on.
 */
#include "backends/sdl/XdndTarget.h"

#include "com/DesktopDrop.h"
#include "win32/LogSink.h"

#include <X11/Xatom.h>

#include <algorithm>

// Xlib's event filters, which its input methods use: an event of the window within the types,
// passed to XFilterEvent (which SDL calls first for every event it takes), goes to the filter,
// and no further when the filter answers True. Exported by every Xlib, declared in none of its
// public headers.
extern "C" {
void _XRegisterFilterByType(Display* display, Window window, int startType, int endType,
    Bool (*filter)(Display*, Window, XEvent*, XPointer), XPointer clientData);
void _XUnregisterFilter(Display* display, Window window, Bool (*filter)(Display*, Window, XEvent*, XPointer),
    XPointer clientData);
}

namespace vivlet {

namespace {

// Published in the aware property of each watched window, where a source reads which protocol
// version it may speak.
constexpr long kVersion = 5;

} // namespace

void XdndTarget::Atoms(::Display* display)
{
    // The first display given stays in use, so watching a further window interns nothing again.
    if (display_)
        return;
    display_ = display;
    enter_ = XInternAtom(display, "XdndEnter", False);
    position_ = XInternAtom(display, "XdndPosition", False);
    status_ = XInternAtom(display, "XdndStatus", False);
    leave_ = XInternAtom(display, "XdndLeave", False);
    drop_ = XInternAtom(display, "XdndDrop", False);
    finished_ = XInternAtom(display, "XdndFinished", False);
    selection_ = XInternAtom(display, "XdndSelection", False);
    typeList_ = XInternAtom(display, "XdndTypeList", False);
    copy_ = XInternAtom(display, "XdndActionCopy", False);
    aware_ = XInternAtom(display, "XdndAware", False);
    property_ = XInternAtom(display, "VIVLET_DROP", False);
    uriList_ = XInternAtom(display, "text/uri-list", False);
    texts_[0] = XInternAtom(display, "text/plain;charset=utf-8", False);
    texts_[1] = XInternAtom(display, "UTF8_STRING", False);
    texts_[2] = XInternAtom(display, "text/plain", False);
}

void XdndTarget::Watch(::Display* display, ::Window window)
{
    Atoms(display);
    _XRegisterFilterByType(display, window, ClientMessage, ClientMessage, Filter, reinterpret_cast<XPointer>(this));
    // Xlib expects format 32 data as an array of long, even where long is 64 bits wide, so the
    // version is passed from a long and not an int.
    const long version = kVersion;
    XChangeProperty(display, window, aware_, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&version), 1);
}

void XdndTarget::Forget(::Display* display, ::Window window)
{
    _XUnregisterFilter(display, window, Filter, reinterpret_cast<XPointer>(this));
    // Only a drag whose last known target is this window is ended. EndTransfer comes before Finish
    // so that Finish finds the transfer Idle: it delivers nothing and reports the drop as not
    // accepted.
    if (source_ != None && target_ == window) {
        LayerLog(LayerLogLevel::Info, "display: the window a drag from another program stood over went; its drop is "
                                      "not taken");
        EndTransfer();
        Finish();
    }
}

// Root coordinates of the drag, known from its first position message until it leaves or finishes.
// On false the outputs are left untouched.
bool XdndTarget::PositionOn(::Window window, int& rootX, int& rootY) const
{
    if (!positioned_ || window != target_)
        return false;
    rootX = rootX_;
    rootY = rootY_;
    return true;
}

Bool XdndTarget::Filter(::Display*, ::Window, XEvent* event, XPointer self)
{
    return reinterpret_cast<XdndTarget*>(self)->Take(*event) ? True : False;
}

bool XdndTarget::Take(const XEvent& e)
{
    // Events other than client messages come from the filter on the requestor window, and matter
    // only while a drop is being transferred.
    if (e.type != ClientMessage) {
        if (!dropping_ || !transfer_.Take(e))
            return false;
        if (transfer_.Ended())
            Finish();
        return true;
    }
    const XClientMessageEvent& m = e.xclient;
    const ::Window from = static_cast<::Window>(m.data.l[0]);
    if (m.message_type == enter_) {
        Enter(m);
    } else if (m.message_type == position_) {
        // A message from a window other than the current source, or one that comes during a
        // transfer, changes nothing, yet is still consumed and kept from SDL.
        if (from == source_ && !dropping_) {
            target_ = m.window;
            positioned_ = true;
            // Both coordinates share one value, x in the high 16 bits and y in the low: 0x006400C8
            // gives x 100 and y 200.
            rootX_ = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF);
            rootY_ = static_cast<int>(m.data.l[2] & 0xFFFF);
            AnswerPosition();
        }
    } else if (m.message_type == leave_) {
        if (from == source_ && !dropping_) {
            source_ = None;
            positioned_ = false;
        }
    } else if (m.message_type == drop_) {
        if (from == source_ && !dropping_)
            Drop(m);
    } else {
        return false;
    }
    return true;
}

void XdndTarget::Enter(const XClientMessageEvent& m)
{
    const ::Window from = static_cast<::Window>(m.data.l[0]);
    // A drag that did not end (its source stopped or went mid-transfer) ends here, not taken. A
    // source that went may have left its window's number to the source of this drag, and a
    // source that starts a new drag has given up the old one: neither hears the old one end.
    if (dropping_) {
        LayerLog(LayerLogLevel::Info, "display: a drop from another program was left unfinished by its source; it is "
                                      "not taken");
        EndTransfer();
        // With source_ cleared, Finish sends no message; a different old source is still told.
        // Both happen before source_ and target_ take the new drag's values, because Tell uses
        // them.
        if (source_ == from)
            source_ = None;
        Finish();
    }
    source_ = from;
    target_ = m.window;
    // The top byte holds the source's protocol version and bit 0 says that a type list exists:
    // 0x05000001 means version 5 with a list.
    version_ = static_cast<int>((static_cast<unsigned long>(m.data.l[1]) >> 24) & 0xFF);
    positioned_ = false;
    type_ = None;
    if (m.data.l[1] & 1) {
        // More types than the message holds: listed on the source's window.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads at most 256 types. If the read fails or finds no atoms, type_ stays None and the
        // drag is answered as not taken.
        if (XGetWindowProperty(display_, source_, typeList_, 0, 256, False, XA_ATOM, &type, &format, &count, &after,
                &data)
                == Success
            && data && format == 32) {
            const long* listed = reinterpret_cast<const long*>(data);
            Atom types[256];
            for (unsigned long i = 0; i < count && i < 256; ++i)
                types[i] = static_cast<Atom>(listed[i]);
            type_ = Pick(types, std::min(count, 256ul));
        }
        if (data)
            XFree(data);
    } else {
        const Atom types[] = { static_cast<Atom>(m.data.l[2]), static_cast<Atom>(m.data.l[3]),
            static_cast<Atom>(m.data.l[4]) };
        // Unused slots hold None, which matches no preferred atom.
        type_ = Pick(types, 3);
    }
}

// Names before text, and a text in UTF-8 before one in an unnamed encoding.
Atom XdndTarget::Pick(const Atom* types, unsigned long count) const
{
    // The order here decides, not the source's: an offer of text/plain followed by UTF8_STRING
    // yields UTF8_STRING.
    const Atom preferred[] = { uriList_, texts_[0], texts_[1], texts_[2] };
    for (Atom wanted : preferred) {
        if (std::find(types, types + count, wanted) != types + count)
            return wanted;
    }
    return None;
}

void XdndTarget::Tell(Atom message, long l1, long l2, long l4)
{
    // Zeroed at the start, so data.l[3], which no caller sets, goes out as 0.
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.display = display_;
    e.xclient.window = source_;
    e.xclient.message_type = message;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(target_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[4] = l4;
    XSendEvent(display_, source_, False, NoEventMask, &e);
    XFlush(display_);
}

void XdndTarget::AnswerPosition()
{
    // Taken (or not), and a position wanted at every move (the rectangle is empty).
    Tell(status_, type_ != None ? 3 : 2, 0, type_ != None ? static_cast<long>(copy_) : 0);
}

void XdndTarget::Drop(const XClientMessageEvent& m)
{
    target_ = m.window;
    // Nothing usable was offered, so no transfer starts; Finish still answers the source, with the
    // transfer Idle and the drop not accepted.
    if (type_ == None) {
        Finish();
        return;
    }
    dropping_ = true;
    // From version 1 on, the drop message carries the timestamp to request the selection with; a
    // version 0 source gives none.
    const Time time = version_ >= 1 ? static_cast<Time>(m.data.l[2]) : CurrentTime;
    // Ask creates the requestor window, so the filter can be registered only after it. The range
    // from PropertyNotify (28) to SelectionNotify (31) covers both kinds of event the transfer
    // takes.
    transfer_.Ask(display_, selection_, type_, property_, time, type_ == uriList_ ? kMaxDropBytes : kMaxDropText);
    // The transfer's events come to its own window, taken before SDL sees them.
    _XRegisterFilterByType(display_, transfer_.Requestor(), PropertyNotify, SelectionNotify, Filter,
        reinterpret_cast<XPointer>(this));
}

void XdndTarget::EndTransfer()
{
    // Has to precede Abandon, which destroys the window and resets Requestor to None. A repeated
    // call finds None and skips this, so callers may end the transfer before Finish does so again.
    if (transfer_.Requestor() != None)
        _XUnregisterFilter(display_, transfer_.Requestor(), Filter, reinterpret_cast<XPointer>(this));
    transfer_.Abandon();
}

void XdndTarget::Finish()
{
    const bool names = type_ == uriList_;
    const bool accepted = transfer_.Now() == SelectionTransfer::State::Done;
    switch (transfer_.Now()) {
    case SelectionTransfer::State::Done:
        LayerLog(LayerLogLevel::Info, "display: a drop of %zu bytes of %s arrived from another program",
            transfer_.Data().size(), names ? "names" : "text");
        // Delivery comes before EndTransfer, whose Abandon empties the data.
        deliver_(target_, names, transfer_.Data());
        break;
    case SelectionTransfer::State::Refused:
        LayerLog(LayerLogLevel::Info, "display: the source of a drop refused it or went; nothing is delivered");
        break;
    case SelectionTransfer::State::Beyond:
        LayerLogAndTell(LayerLogLevel::Warning,
            "display: a drop of %s of at least %zu bytes is refused; a drop takes at most %zu bytes of %s",
            names ? "names" : "text", transfer_.Size(), names ? kMaxDropBytes : kMaxDropText,
            names ? "names" : "text");
        break;
    case SelectionTransfer::State::Unreadable:
        LayerLog(LayerLogLevel::Warning, "display: a drop came in a form other than 8-bit text and is refused");
        break;
    // Reached with the transfer Idle, when it was ended early or never begun.
    default:
        break;
    }
    // Accepted is read before the transfer is reset. The source gets 1 and the copy action only
    // for a transfer that reached Done, otherwise 0 and no action.
    if (source_ != None)
        Tell(finished_, accepted ? 1 : 0, accepted ? static_cast<long>(copy_) : 0, 0);
    EndTransfer();
    dropping_ = false;
    source_ = None;
    positioned_ = false;
    type_ = None;
}

} // namespace vivlet
