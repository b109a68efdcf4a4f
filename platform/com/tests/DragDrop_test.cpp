/*
 * Runs real DoDragDrop loops between two small windows, with hand-written drop targets and a
 * source standing in for an application. The loop blocks its caller, so most tests steer it from
 * inside: a target's hook queues the next mouse or key event when the loop calls that target, and
 * the loop then picks it up. What the targets hear goes into one shared log, which the fixture
 * clears after its setup input and the tests compare with the expected sequence. Reference counts
 * on the targets show whether registrations are given back.
 */
#include "com/DragDrop.h"

#include "DisplayInput.h"

#include "win32/Input.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <functional>
#include <string>
#include <vector>

using namespace vivlet::test;

namespace {

std::vector<std::string> g_log;
int g_mouseMessages = 0;

LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both ends of the range count. The drag test expects zero here, which shows that the loop
    // keeps mouse input from reaching the windows.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
        ++g_mouseMessages;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A drop target that writes what it is told and answers with its effect; a hook may act on
// each call.
class Target : public IDropTarget {
public:
    explicit Target(std::string name_, DWORD effect_ = DROPEFFECT_COPY) : name(std::move(name_)), effect(effect_) { }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 0 and reaching 0 deletes nothing, since targets are fixture members or
    // locals. So refs is exactly the number of references others hold, and a finished test can
    // expect 0.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* answer) override
    {
        seenData = data;
        return Tell("enter", keys, at, answer);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* answer) override
    {
        ++overs;
        return Tell("over", keys, at, answer);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        // Logged before the hook runs, so a leave whose hook throws is still counted.
        g_log.push_back(name + " leave");
        if (hook)
            hook("leave");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD keys, POINTL at, DWORD* answer) override
    {
        return Tell("drop", keys, at, answer);
    }

    // Builds lines such as "two enter 1 230": target, call, key state, and the x coordinate on the
    // screen. Only x is logged, so vertical moves do not show. The answer is narrowed to the
    // effects this target accepts: an offer of copy and move becomes copy for the default target,
    // and none for one built with DROPEFFECT_NONE.
    HRESULT Tell(const char* what, DWORD keys, POINTL at, DWORD* answer)
    {
        std::string line = name + " " + what + " " + std::to_string(keys) + " " + std::to_string(at.x);
        // A resting pointer gives the same "over" line a varying number of times, so repeats
        // directly after each other are folded into one. Enter and drop are logged even when
        // repeated, and overs still counts each call.
        if (g_log.empty() || g_log.back() != line || std::string(what) != "over")
            g_log.push_back(line);
        *answer &= effect;
        if (hook)
            hook(what);
        return S_OK;
    }

    std::string name;
    DWORD effect;
    ULONG refs = 0;
    int overs = 0;
    IDataObject* seenData = nullptr;
    std::function<void(const char*)> hook;
};

// Drops when the left button is up, cancels on Escape.
class Source : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A fixed count is enough, as the source lives in the fixture or on the stack and its lifetime
    // does not depend on references.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Escape is looked at first, so it cancels even if the button has gone up in the same
        // step.
        if (escape)
            return DRAGDROP_S_CANCEL;
        return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override
    {
        // Kept in order, so the last entry is the effect shown just before the drag ended.
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    std::vector<DWORD> feedback;
};

// Only its address matters to the loop.
IDataObject* const kData = reinterpret_cast<IDataObject*>(0x1234);

// Two shown windows side by side, each registered with a target; the left button is down in
// the first when a test starts its drag.
struct DragDrop : testing::Test {
    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = "DragDropTestWindow";
        RegisterClass(&wc);
        // The windows cover x 0 to 99 and 200 to 299. Popup windows without a border have their
        // client area at the window's corner, so x 30 in the right one is 230 in the log.
        left = CreateWindowEx(0, "DragDropTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
            nullptr, nullptr);
        right = CreateWindowEx(0, "DragDropTestWindow", "", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr,
            nullptr, nullptr, nullptr);
        ASSERT_EQ(RegisterDragDrop(left, &one), S_OK);
        ASSERT_EQ(RegisterDragDrop(right, &two), S_OK);
        // The press has to be dispatched before the drag starts, because the source reads a
        // missing left button as a drop. The log and counter are reset afterwards so that this
        // preparation does not show in them.
        MoveMouse(left, 10, 10);
        PressMouse(left, 10, 10, SDL_BUTTON_LEFT, true);
        DispatchPending();
        g_log.clear();
        g_mouseMessages = 0;
    }
    void TearDown() override
    {
        // Some tests end with the button or Escape still down. Both are released here so that the
        // next test does not begin with that input state.
        PressMouse(right, 50, 50, SDL_BUTTON_LEFT, false);
        PressKey(right, SDLK_ESCAPE, false);
        DispatchPending();
        DestroyWindow(left);
        DestroyWindow(right);
        EXPECT_EQ(one.refs, 0u) << "a destroyed window's registration goes with it";
        EXPECT_EQ(two.refs, 0u);
        UnregisterClass("DragDropTestWindow", nullptr);
    }
    HWND left = nullptr, right = nullptr;
    Target one { "one" };
    Target two { "two" };
    Source source;
};

} // namespace

TEST_F(DragDrop, ADragAcrossTwoWindowsLeavesTheFirstAndDropsOnTheSecond)
{
    // Each event waits until the loop has told the targets of the one before: the headless
    // pointer stands where the last event put it.
    one.hook = [this](const char* what) {
        // The chain is: enter at 10 moves to 20, the over at 20 moves into the right window, and
        // the enter at 230 releases the button. The drop therefore carries key state 0 where the
        // calls before it carried 1.
        if (std::string(what) == "enter")
            MoveMouse(left, 20, 10);
        else if (std::string(what) == "over")
            MoveMouse(right, 30, 10);
    };
    two.hook = [this](const char* what) {
        if (std::string(what) == "enter")
            PressMouse(right, 30, 10, SDL_BUTTON_LEFT, false);
    };
    // A value no expected result has, so a call that left the effect unwritten would fail the
    // comparison below.
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(kData, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(g_log, (std::vector<std::string> { "one enter 1 10", "one over 1 20", "one leave", "two enter 1 230",
                         "two drop 0 230" }));
    EXPECT_EQ(two.seenData, kData);
    EXPECT_EQ(g_mouseMessages, 0) << "the windows hear nothing of the drag";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragDrop, EscapeCancelsAndTheTargetIsLeft)
{
    one.hook = [this](const char* what) {
        // The button stays down, so the cancel can only come from the key.
        if (std::string(what) == "enter")
            PressKey(left, SDLK_ESCAPE, true);
    };
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(kData, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(g_log, (std::vector<std::string> { "one enter 1 10", "one leave" }));
}

TEST_F(DragDrop, ARestingPointerIsToldDragOverAgainUntilTheButtonGoes)
{
    one.hook = [this](const char* what) {
        // DragOver raises overs before it runs the hook, so the third call sees 3 here. The
        // release then ends the loop before a fourth.
        if (std::string(what) == "over" && one.overs == 3)
            PressMouse(left, 10, 10, SDL_BUTTON_LEFT, false);
    };
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(kData, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(one.overs, 3) << "nothing moved, yet the target heard of the drag again and again";
    EXPECT_EQ(g_log.back(), "one drop 0 10");
}

TEST_F(DragDrop, ATargetThatRefusesIsLeftInsteadOfDroppedOn)
{
    Target refusing("refusing", DROPEFFECT_NONE);
    // A window holds one registration, so the fixture's target must go before another can take its
    // place.
    RevokeDragDrop(right);
    ASSERT_EQ(RegisterDragDrop(right, &refusing), S_OK);
    // Both events are queued before the loop starts, so no hook is needed. The source still asks
    // for a drop, and the result code says so. Only the effect and the leave tell that the target
    // took nothing.
    MoveMouse(right, 30, 10);
    PressMouse(right, 30, 10, SDL_BUTTON_LEFT, false);
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(kData, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(g_log.back(), "refusing leave");
    EXPECT_EQ(source.feedback.back(), DWORD(DROPEFFECT_NONE));
    // The target is a local that is gone before TearDown destroys the window, so its registration
    // has to end here.
    RevokeDragDrop(right);
    EXPECT_EQ(refusing.refs, 0u);
}

TEST_F(DragDrop, ATargetRevokedDuringTheDragIsNeverCalledAgain)
{
    one.hook = [this](const char* what) {
        if (std::string(what) == "enter") {
            // The registration ends while the target's own DragEnter is still running. The move
            // and release that follow would normally bring an over or a drop, but the log must
            // stay at its single line.
            RevokeDragDrop(left);
            MoveMouse(left, 30, 30);
            PressMouse(left, 30, 30, SDL_BUTTON_LEFT, false);
        }
    };
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(kData, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(g_log, (std::vector<std::string> { "one enter 1 10" }));
}

// A drag an exception ends is cancelled: the target it was over hears that the drag left, once,
// also when the exception came out of that target's own leave.
TEST_F(DragDrop, ADragEndedByAnExceptionLeavesItsTarget)
{
    struct Case {
        const char* thrower; // the call of target one that throws
        bool moves;          // the pointer moves to the other window after the enter
    } cases[] = {{"over", false}, {"leave", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thrower);
        g_log.clear();
        // In the first case the pointer rests and the repeated over throws, so the leave comes
        // from the loop's cleanup. In the second the move makes the loop call leave, which throws
        // itself, and the cleanup must not call it a second time.
        one.hook = [this, c](const char* what) {
            if (c.moves && std::string(what) == "enter")
                MoveMouse(right, 20, 20);
            if (std::string(what) == c.thrower)
                throw std::runtime_error("target failed");
        };
        DWORD effect = 0;
        EXPECT_THROW(DoDragDrop(kData, &source, DROPEFFECT_COPY, &effect), std::runtime_error);
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "one leave"), 1) << ::testing::PrintToString(g_log);
        one.hook = nullptr;
        // The second case needs the pointer over the left window again. The hook is cleared first
        // so that it cannot throw outside the expected call.
        MoveMouse(left, 10, 10);
        DispatchPending();
    }
}

TEST_F(DragDrop, ADragInsideADragIsRefused)
{
    Source inner;
    HRESULT nested = S_OK;
    one.hook = [&](const char* what) {
        if (std::string(what) == "enter") {
            DWORD effect = 0;
            // The outer loop is still inside this target's enter, so the nested call must return
            // at once. The release comes after it, to let the outer drag finish with a normal
            // drop.
            nested = DoDragDrop(kData, &inner, DROPEFFECT_COPY, &effect);
            PressMouse(left, 10, 10, SDL_BUTTON_LEFT, false);
        }
    };
    DWORD effect = 0;
    EXPECT_EQ(DoDragDrop(kData, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(nested, E_UNEXPECTED);
    EXPECT_EQ(DoDragDrop(nullptr, &source, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

TEST_F(DragDrop, RegistrationsAndLocksKeepOneReferenceEach)
{
    // Neither refused registration may take a reference: one stays at 1 below, and TearDown
    // expects two to be back at 0 after its own window is gone.
    EXPECT_EQ(RegisterDragDrop(left, &two), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RegisterDragDrop(nullptr, &two), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(one.refs, 1u);
    HWND found = nullptr;
    IDropTarget* target = FindDropTarget(left, &found);
    EXPECT_EQ(target, &one);
    EXPECT_EQ(found, left);
    // The lookup hands out a reference of its own, which the caller gives back. Without this the
    // counts below would be one too high.
    target->Release();
    EXPECT_EQ(CoLockObjectExternal(&one, TRUE, FALSE), S_OK);
    EXPECT_EQ(one.refs, 2u);
    EXPECT_EQ(CoLockObjectExternal(&one, FALSE, FALSE), S_OK);
    EXPECT_EQ(CoLockObjectExternal(&one, FALSE, FALSE), S_OK) << "an unlock without lock changes nothing";
    EXPECT_EQ(one.refs, 1u);
    EXPECT_EQ(RevokeDragDrop(left), S_OK);
    EXPECT_EQ(RevokeDragDrop(left), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(one.refs, 0u);
}
