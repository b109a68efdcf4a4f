// A selection of the X display converted into a property of a window of ours and read from
// there: whole, or in pieces when its owner sends it by INCR (the requestor deletes the property
// to ask for each piece; an empty piece ends it). Every property read is deleted. One transfer
// holds at most its bound; beyond it the transfer ends unread.
//
// Each transfer has a requestor window of its own, made as it asks and destroyed as it ends: only
// the answer to its own request and the pieces written into its own property are taken. An owner
// that answers late, or goes on sending after its transfer was abandoned or refused, writes into
// a window that is gone, where nobody reads it, and nothing deletes a property to ask it for more.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <string>

namespace vivlet {

class SelectionTransfer {
public:
    enum class State {
        Idle,
        Asked, // the owner was asked; its answer has not come
        Pieces, // the owner sends by INCR
        Done, // the data arrived whole
        Refused, // the owner refused the conversion, or there was none
        Beyond, // the data is larger than the bound
        Unreadable, // the data is not of 8-bit units
    };

    // Asks the owner of the selection for it as target, into property of a new requestor window.
    // An earlier transfer is abandoned.
    void Ask(::Display* display, Atom selection, Atom target, Atom property, Time time, size_t bound);
    // Takes an event of the display: true when it was the transfer's (the SelectionNotify that
    // answers its request, or a change of its property while pieces come).
    bool Take(const XEvent& e);
    // Forgets the transfer and destroys its requestor window; the owner is asked for nothing more.
    void Abandon();

    State Now() const { return state_; }
    bool Ended() const { return state_ >= State::Done; }
    // The requestor window of the transfer, from its Ask to its Abandon; else None.
    ::Window Requestor() const { return requestor_; }
    // What arrived; once Done, the whole data.
    std::string& Data() { return data_; }
    // The least size the owner told or sent, for a transfer beyond the bound.
    size_t Size() const { return size_; }

private:
    // Reads and deletes the property, adding its bytes to the data; the state when it ends the
    // transfer, else Pieces.
    State ReadProperty(bool first);

    ::Display* display_ = nullptr;
    ::Window requestor_ = 0;
    Atom selection_ = None, target_ = None, property_ = None, incr_ = None;
    size_t bound_ = 0;
    size_t size_ = 0;
    State state_ = State::Idle;
    std::string data_;
};

} // namespace vivlet

namespace vivlet {

// The text of the display's clipboard as the program that holds it gives it, read over a
// connection of its own, so that no event of the caller's connection is taken: UTF-8 (a text
// offered only as Latin-1 is made UTF-8). Ours when the window ours holds it (its connection
// answers its own); Nothing when no program
// holds it, it refused or went, the text is beyond the bound, or no piece came for patienceMs.
enum class ClipboardRead { Text, Ours, Nothing };
ClipboardRead ReadClipboardText(const char* displayName, ::Window ours, size_t bound, int patienceMs, std::string& utf8);

} // namespace vivlet
