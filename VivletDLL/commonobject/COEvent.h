// The event record of the event bus, its route flags and the event codes of the system. Objects
// are addressed by object ID; the data word is either a plain value, a packed position or a
// pointer to a block of `length` bytes.
#pragma once

#include "win32/WinTypes.h"

struct IDataObject;

struct COEvent {
    long sender;        // object ID of the sender; 0 = from outside any object
    long receiver;      // rewritten while the event travels; a synchronous send returns it
    long firstReceiver; // the receiver named by the first send or post
    unsigned short routeFlags;
    unsigned int code;
    int length; // bytes of the block `data` points to; 0 when `data` is a plain value
    LONG_PTR data;

    void* Pointer() const { return reinterpret_cast<void*>(data); }
    // The signed 16-bit halves of a packed position.
    int X() const { return static_cast<short>(data & 0xFFFF); }
    int Y() const { return static_cast<short>((data >> 16) & 0xFFFF); }
};

// A position packed into a data word: (y << 16) | (x & 0xFFFF).
inline long COPackXY(short x, short y)
{
    return (static_cast<long>(y) << 16) | (static_cast<long>(x) & 0xFFFF);
}

enum : unsigned short {
    CO_ROUTE_ALL = 0x0001,       // a dispatcher delivers to every receiver
    CO_ROUTE_SAME_PAGE = 0x0002, // only to receivers on the sender's event manager
    CO_ROUTE_DELAYED = 0x0080,   // a posted event waits for the delayed dispatch
};

enum : unsigned int {
    EVT_CO_KILLED = 2,
    EVT_CO_CLICKED = 4,
    EVT_CO_MOUSE_MOVE_IN = 5,
    EVT_CO_MOUSE_MOVE_OUT = 6,
    EVT_CO_MOUSE_DOWN = 7,
    EVT_CO_MOUSE_RDOWN = 8,
    EVT_CO_MOUSE_UP = 9,
    EVT_CO_MOUSE_RUP = 10,
    EVT_CO_DRAG = 11,
    EVT_CO_DROP = 12,
    EVT_CO_BEGIN_DRAG = 13,
    EVT_CO_ARRANGE = 14,
    EVT_CO_RCLICKED = 15,
    EVT_CO_DOUBLE_CLICKED = 16,
    EVT_CO_DOUBLE_RCLICKED = 17,
    EVT_CO_POS_CHANGED = 0x1001,
    EVT_CO_IDLE = 0x1002,
    EVT_CO_FILTER_THREAD = 0x1010,
    EVT_CO_LIST_REDRAW = 0x2001,
    EVT_CO_LIST_ITEM_SELECTED = 0x3001,
    EVT_CO_LIST_ITEM_RSELECTED = 0x3002,
    EVT_CO_LIST_ITEM_DOUBLE_SELECTED = 0x3004,
    EVT_CO_LIST_ITEM_DOUBLE_RSELECTED = 0x3005,
    EVT_CO_LIST_ITEM_MOUSE_IN = 0x3006,
    EVT_CO_LIST_ITEM_MOUSE_OUT = 0x3007,
    EVT_CO_LIST_ITEM_KEY_SELECTED = 0x3009,
    EVT_CO_LIST_KEY = 0x300A,
    EVT_CO_LIST_ACTIVATED = 0x300B,
    EVT_CO_LIST_DEACTIVATED = 0x300C,
    EVT_CO_LIST_GET_CURRENT = 0x300D,
    EVT_CO_LIST_TREE_TOGGLE = 0x300E,
    EVT_CO_SCROLL_POS_X = 0x3010,
    EVT_CO_SCROLL_POS_Y = 0x3011,
    EVT_CO_SCROLLER_ATTACH_X = 0x3012,
    EVT_CO_SCROLLER_ATTACH_Y = 0x3013,
    EVT_CO_SCROLLER_DETACH_X = 0x3014,
    EVT_CO_SCROLLER_DETACH_Y = 0x3015,
    EVT_CO_SCROLL_INFO_X = 0x3016,
    EVT_CO_SCROLL_INFO_Y = 0x3017,
    EVT_CO_SCROLL_INFO_X_REQUEST = 0x3018,
    EVT_CO_SCROLL_INFO_Y_REQUEST = 0x3019,
    EVT_CO_SCROLL_STEP_X = 0x301A,
    EVT_CO_SCROLL_STEP_Y = 0x301B,
    EVT_CO_SET_SCROLLER_X = 0x301C,
    EVT_CO_SET_SCROLLER_Y = 0x301D,
    EVT_CO_SCROLL_BY_X = 0x301E,
    EVT_CO_SCROLL_BY_Y = 0x301F,
    EVT_CO_MENU_OPEN_SUB = 0x3101,
    EVT_CO_MENU_CLOSED = 0x3102,
    EVT_CO_TRACK_PRESSED = 0x3103,
    EVT_CO_TRACK_CLICK = 0x3104,
    EVT_CO_SCROLL_PAGE_Y = 0x3105,
    EVT_PAGE_BUTTON_KEY = 0x4000,
    EVT_PAGE_RELEASE_PICTURES = 0x4001,
    EVT_PAGE_ADD_RELEASE_PICTURE = 0x4002,
    EVT_PAGE_FLUSH_PICTURES = 0x4003,
    EVT_PAGE_BUTTON_RKEY = 0x4004,
    EVT_PAGE_DESTROYED = 0x4005,
    EVT_CO_CHILD_POS_CHANGED = 0xC001,
    EVT_CO_CHILD_KILLED = 0xC002,
    EVT_CO_CHILD_CLICKED = 0xC004,
    EVT_CO_CHILD_MOUSE_MOVE_IN = 0xC005,
    EVT_CO_CHILD_MOUSE_MOVE_OUT = 0xC006,
    EVT_CO_CHILD_MOUSE_DOWN = 0xC007,
    EVT_CO_CHILD_MOUSE_RDOWN = 0xC008,
    EVT_CO_CHILD_MOUSE_UP = 0xC009,
    EVT_CO_CHILD_MOUSE_RUP = 0xC00A,
    EVT_CO_CHILD_DRAG = 0xC00B,
    EVT_CO_CHILD_DROP = 0xC00C,
    EVT_CO_CHILD_BEGIN_DRAG = 0xC00D,
    EVT_CO_CHILD_RCLICKED = 0xC00F,
    EVT_CO_CHILD_ADDED = 0xC010,
    EVT_CO_CHILD_SCROLLER_X = 0xC011,
    EVT_CO_CHILD_SCROLLER_Y = 0xC012,
    EVT_CO_CHILD_DOUBLE_CLICKED = 0xC013,
    EVT_CO_CHILD_DOUBLE_RCLICKED = 0xC014,
    EVT_CROP_FILTER = 0xE03A,
    EVT_ROTCROP_FILTER = 0xE03B,
    EVT_KITLDR_QUESTION = 0xE0A8,
    EVT_KITLDR_ANSWER = 0xE0A9,
    EVT_KITLDR_CANCEL = 0xE0AA,
    EVT_KITLDR_MESSAGE = 0xE0AB,
    EVT_KITLDR_TEXTQUESTION = 0xE0AC,
    EVT_KITLDR_TEXTANSWER = 0xE0AD,
    EVT_KITLDR_COMPLETED = 0xE0AE,
    EVT_KITLDR_RETURNVALUE = 0xE0AF,
    EVT_GALLERY_PICTURE = 0xE533,
};
