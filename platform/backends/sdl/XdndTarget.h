// The receiving side of drags from other programs on X (the XDND protocol, version 5) for the
// display's windows. Its messages, and the events of the drop's transfer, are taken before SDL
// looks at them (by an event filter of Xlib on each window): SDL neither answers a drag nor reads
// a drop. The drop's data is read whole, also when the source sends it in pieces, within the
// bounds of a drop; the source hears whether it was taken only once it has arrived, and a drop
// whose transfer fails (the source refused it, went, or sent too much) delivers nothing.
#pragma once

#include "backends/sdl/SelectionTransfer.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>

namespace vivlet {

class XdndTarget {
public:
    // Hands over a drop that arrived whole: a "text/uri-list" (names) or a UTF-8 text, dropped on
    // the window. Called on the thread that pumps the display, before the source hears the answer.
    using Deliver = std::function<void(::Window window, bool names, std::string& data)>;
    explicit XdndTarget(Deliver deliver) : deliver_(std::move(deliver)) { }

    // The window takes drops from then on; Forget before it is destroyed.
    void Watch(::Display* display, ::Window window);
    void Forget(::Display* display, ::Window window);
    // Where the source last said the drag stands over the window, in root coordinates.
    bool PositionOn(::Window window, int& rootX, int& rootY) const;

private:
    static Bool Filter(::Display* display, ::Window window, XEvent* event, XPointer self);
    bool Take(const XEvent& e);
    void Enter(const XClientMessageEvent& m);
    void Drop(const XClientMessageEvent& m);
    // Ends the drop's transfer, its requestor window no longer filtered.
    void EndTransfer();
    void AnswerPosition();
    // A message to the source about the drop on the target window.
    void Tell(Atom message, long l1, long l2, long l4);
    // Ends the drag: the source hears whether the drop was taken (its data arrived whole), and a
    // drop taken is delivered.
    void Finish();
    void Atoms(::Display* display);
    Atom Pick(const Atom* types, unsigned long count) const;

    Deliver deliver_;
    ::Display* display_ = nullptr;
    Atom enter_ = None, position_ = None, status_ = None, leave_ = None, drop_ = None, finished_ = None;
    Atom selection_ = None, typeList_ = None, copy_ = None, aware_ = None, property_ = None;
    Atom uriList_ = None, texts_[3] = {};
    // The drag under way: its source, the type asked of it, where it stands.
    ::Window source_ = None, target_ = None;
    int version_ = 0;
    Atom type_ = None;
    bool positioned_ = false;
    int rootX_ = 0, rootY_ = 0;
    bool dropping_ = false;
    SelectionTransfer transfer_;
};

} // namespace vivlet
