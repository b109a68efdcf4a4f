// The progress dialog of hosts: its percentage line, its Cancel button that only notes the press,
// and the owner it disables while it is open.
#include "core/CProgressDlg.h"

#include "DisplayInput.h"

#include "mfc/CFrameWnd.h"
#include "win32/Input.h"
#include "win32/MessageBox.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ProgressDialog : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ProgressOwner";
        RegisterClass(&wc);
        // The handle is put straight into the CWnd, so TearDown destroys the window by hand.
        owner.m_hWnd = CreateWindowEx(0, "ProgressOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
            nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, because a class cannot be unregistered while a window of it
        // exists. Dialogs are locals of the test bodies and are gone by then.
        DestroyWindow(owner.m_hWnd);
        UnregisterClass("ProgressOwner", nullptr);
    }
    static std::string Text(HWND hwnd)
    {
        // Starts empty, so a window without text gives ""; longer texts are cut to 63 characters.
        char text[64] = "";
        GetWindowText(hwnd, text, sizeof text);
        return text;
    }

    CWnd owner;
};

TEST_F(ProgressDialog, ThePercentageFollowsThePositionWithinTheRange)
{
    CProgressDlg dialog;
    ASSERT_EQ(dialog.Create(&owner), 1);
    HWND percent = dialog.GetControl(CProgressDlg::kPercentId);
    // Positions outside the range are clamped to 0% or 100%, and the empty range 5..5 counts as
    // complete instead of dividing by zero. The last two need more than 32-bit signed arithmetic:
    // 1500000000 * 100 overflows, and so does the span of 4000000000, of which 2000000000 is 50%.
    struct Case {
        int lower, upper, position;
        const char* shown;
    } cases[] = {
        {0, 100, 42, "42%"},
        {0, 100, 100, "100%"},
        {0, 100, 150, "100%"},
        {0, 100, -10, "0%"},
        {5, 5, 5, "100%"},
        {0, 2000000000, 1500000000, "75%"},
        {-2000000000, 2000000000, 0, "50%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lower) + ".." + std::to_string(c.upper) + " at " + std::to_string(c.position));
        dialog.SetRange(c.lower, c.upper);
        dialog.SetPos(c.position);
        EXPECT_EQ(Text(percent), c.shown);
        EXPECT_GE(dialog.GetBarPos(), std::min(c.lower, c.upper)) << "the bar stays in its range";
        EXPECT_LE(dialog.GetBarPos(), std::max(c.lower, c.upper));
    }
}

TEST_F(ProgressDialog, StepsAndOffsetsMoveFromThePreviousPosition)
{
    CProgressDlg dialog;
    ASSERT_EQ(dialog.Create(&owner), 1);
    EXPECT_EQ(dialog.GetBarPos(), 0);
    EXPECT_EQ(dialog.SetStep(10), 1);
    // Moves return the position they started from: the step goes from 0 to 10, the offset from 10
    // to 15, and SetPos from 15 to 60.
    EXPECT_EQ(dialog.StepIt(), 0);
    EXPECT_EQ(dialog.OffsetPos(5), 10);
    EXPECT_EQ(dialog.SetPos(60), 15);
    EXPECT_EQ(Text(dialog.GetControl(CProgressDlg::kPercentId)), "60%");
    dialog.SetStatus("Copying pictures");
    EXPECT_EQ(Text(dialog.GetControl(CProgressDlg::kStatusId)), "Copying pictures");
}

TEST_F(ProgressDialog, CancelIsNotedOnceAndLeavesTheDialogOpen)
{
    CProgressDlg dialog;
    ASSERT_EQ(dialog.Create(&owner), 1);
    HWND button = dialog.GetControl(IDCANCEL);
    ASSERT_NE(button, nullptr);
    // A click takes both the press and the release over the button.
    vivlet::test::PressMouse(button, 10, 10, SDL_BUTTON_LEFT, true);
    vivlet::test::PressMouse(button, 10, 10, SDL_BUTTON_LEFT, false);
    EXPECT_EQ(dialog.CheckCancelButton(), 1);
    // Asking clears the note, so one press is reported once.
    EXPECT_EQ(dialog.CheckCancelButton(), 0);
    EXPECT_TRUE(IsWindow(dialog.GetSafeHwnd()));
    // Escape on the dialog is Cancel too; Enter does nothing.
    PostMessage(dialog.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(dialog.CheckCancelButton(), 0);
    PostMessage(dialog.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(dialog.CheckCancelButton(), 1);
    // Closing the window by message must not destroy it either; the dialog ends with its object.
    SendMessage(dialog.GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dialog.GetSafeHwnd()));
}

TEST_F(ProgressDialog, TheOwnerIsDisabledWhileOpenUnlessItAlreadyWas)
{
    for (bool disabledBefore : {false, true}) {
        SCOPED_TRACE(disabledBefore ? "disabled before" : "enabled before");
        EnableWindow(owner.m_hWnd, disabledBefore ? FALSE : TRUE);
        {
            CProgressDlg dialog;
            ASSERT_EQ(dialog.Create(&owner), 1);
            EXPECT_FALSE(IsWindowEnabled(owner.m_hWnd));
        }
        // An owner that was disabled beforehand must stay so: the dialog may undo just its own
        // change.
        EXPECT_EQ(IsWindowEnabled(owner.m_hWnd) != 0, !disabledBefore);
    }
}

TEST_F(ProgressDialog, TheCaptionIsTheTextTheHostRegistered)
{
    // The text is registered under 7 and found by the dialog constructed with 7; one constructed
    // without a number has an empty caption.
    CProgressDlg::SetCaptionText(7, "Importing");
    CProgressDlg named(7);
    ASSERT_EQ(named.Create(&owner), 1);
    EXPECT_EQ(Text(named.GetSafeHwnd()), "Importing");
    CProgressDlg unnamed;
    // Opened while the first dialog is still up, so Create also has to work with an owner that is
    // already disabled.
    ASSERT_EQ(unnamed.Create(&owner), 1);
    EXPECT_EQ(Text(unnamed.GetSafeHwnd()), "");
}

} // namespace
