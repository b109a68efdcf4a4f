/*
 * Drives the paths that follow the page's mouse and checks the point they give for one mouse
 * position at a time. A test puts a path on an object with Run(), then MouseAt() sets the page's
 * mouse and cycles the object one tick later, so the returned point comes from the path's own
 * step. Ctrl has to go through a real focused window, as the paths see it as keyboard state. That
 * state and the static HonorCtrl() switch outlive a path, so TearDown() puts both back.
 */
#include "DisplayInput.h"
#include "IPathFixture.h"

#include "runtime/MousePaths.h"
#include "text/FormattedTextPicture.h"

#include "win32/Input.h"
#include "win32/Windows.h"

namespace {

using namespace vivlet::test;

// The page's mouse, and Ctrl pressed on the headless display's keyboard.
class MousePathTest : public IPathTest {
protected:
    void SetUp() override
    {
        IPathTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "MousePathTest";
        RegisterClass(&wc);
        window = CreateWindowEx(0, "MousePathTest", "keys", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr,
            nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Key messages go to the window with the focus, so Ctrl() depends on this.
        SetFocus(window);
        DispatchPending();
    }
    void TearDown() override
    {
        // The key must be released while its window still exists, or the next test would start
        // with Ctrl held.
        Ctrl(false);
        MouseGridPath::HonorCtrl(false);
        DestroyWindow(window);
        IPathTest::TearDown();
    }
    void Ctrl(bool down)
    {
        PressKey(window, SDLK_LCTRL, down);
        DispatchPending();
        // GetKeyState() changes only as key messages are taken from the queue, hence the dispatch
        // before this check. The high bit means down.
        ASSERT_EQ((GetKeyState(VK_CONTROL) & 0x8000) != 0, down);
    }
    CPoint32 MouseAt(ActiveObject* object, short x, short y)
    {
        page.SetMousePosX(x);
        page.SetMousePosY(y);
        // The tick moves on even for an unchanged mouse, so a repeated position is still a new
        // step.
        return CycleAt(object, ++tick);
    }

    HWND window = nullptr;
    unsigned long tick = 0;
};

// Evaluates p once, since p is mostly a MouseAt() call that advances the tick.
#define EXPECT_POINT(p, ex, ey)                                                                                        \
    do {                                                                                                               \
        CPoint32 point_ = (p);                                                                                         \
        EXPECT_EQ(point_.x, ex);                                                                                       \
        EXPECT_EQ(point_.y, ey);                                                                                       \
    } while (0)

TEST_F(MousePathTest, CtrlHoldsAMouse90PathOnOneAxisThroughItsAnchor)
{
    Mouse90IPath path(100, 100);
    ActiveObject* object = Run(&path);
    EXPECT_POINT(MouseAt(object, 130, 110), 130, 110);
    Ctrl(true);
    // The axis farther from the anchor (100, 100) stays free: 30 on x against 10 on y holds y at
    // 100. Next, 5 against 50 holds x.
    EXPECT_POINT(MouseAt(object, 130, 110), 130, 100);
    EXPECT_POINT(MouseAt(object, 105, 150), 100, 150);
    EXPECT_POINT(path.GetLastPoint(), 100, 150);
    Ctrl(false);
    EXPECT_POINT(MouseAt(object, 105, 150), 105, 150);
    // Setting the path again starts it afresh and clears the last point.
    object->SetIPath(&path);
    EXPECT_POINT(path.GetLastPoint(), 0, 0);
}

TEST_F(MousePathTest, AGridPathSnapsToItsGrid)
{
    MouseGridPath path(0, 0);
    path.SetGridOn(true);
    ActiveObject* object = Run(&path);
    EXPECT_POINT(MouseAt(object, 70, 40), 65, 33);
    path.SetOrigin(10, 20);
    // Whole steps are counted in the mouse coordinate itself, then the origin and one pixel are
    // added. With steps of 32, y = 40 gives 32 + 20 + 1 = 53.
    EXPECT_POINT(MouseAt(object, 70, 40), 75, 53);
    path.BackgroundScrolled(5, 7);
    // The scroll took 5 off the origin's x and added 7 to its y: 64 + 5 + 1 = 70 and 32 + 27 + 1 =
    // 60.
    EXPECT_POINT(MouseAt(object, 70, 40), 70, 60);
    // A step of 0 leaves its axis free.
    path.SetGridStep(0, 10);
    EXPECT_POINT(MouseAt(object, 70, 40), 70, 68);
}

TEST_F(MousePathTest, AGridPathSnapsAnEdgeOnePixelPastAGuide)
{
    // The object spans from mouse to mouse + size, and whichever of its near edge, middle or far
    // edge is in reach lands on guide + 1. With size 20 and the mouse at 80 the middle is at 90,
    // so the object moves to 91 and its middle to 101.
    const struct {
        const char* name;
        std::vector<int> guides;
        int size;
        short mouse;
        int expected;
    } cases[] = {
        { "near edge within 15", { 100 }, 0, 90, 101 },
        { "16 away", { 100 }, 0, 84, 84 },
        { "middle", { 100 }, 20, 80, 91 },
        { "far edge", { 100 }, 20, 70, 81 },
        { "nearest of two, as snapped so far", { 100, 95 }, 0, 90, 96 },
        { "none near", { 300 }, 20, 90, 90 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool horizontal : { true, false }) {
            MouseGridPath path(0, 0);
            path.SetGuidesOn(true);
            path.SetObjectSize(c.size, c.size);
            for (int guide : c.guides)
                path.AddGuide(guide, horizontal);
            ActiveObject* object = Run(&path);
            CPoint32 p = MouseAt(object, c.mouse, c.mouse);
            EXPECT_EQ(horizontal ? p.y : p.x, c.expected) << horizontal;
            EXPECT_EQ(horizontal ? p.x : p.y, c.mouse) << "the other axis is free";
            // The object goes before the path it runs, which ends with this loop pass. Its entry
            // leaves the fixture's list too, so it is not deleted twice.
            delete object;
            objects.pop_back();
        }
    }

    // Guides count only once SetGuidesOn() was called.
    MouseGridPath off(0, 0);
    off.AddGuide(100, true);
    EXPECT_POINT(MouseAt(Run(&off), 90, 90), 90, 90);
}

TEST_F(MousePathTest, AGridPathHonoursCtrlOnlyWhenAsked)
{
    MouseGridPath path(100, 100);
    path.SetGridOn(true);
    ActiveObject* object = Run(&path);
    Ctrl(true);
    // Ctrl is down but not honoured yet, so both axes still snap to the grid.
    EXPECT_POINT(MouseAt(object, 130, 110), 129, 97);
    MouseGridPath::HonorCtrl(true);
    // Once honoured, Ctrl replaces the snapping: x is the plain 130, not 129.
    EXPECT_POINT(MouseAt(object, 130, 110), 130, 100);
    EXPECT_POINT(path.GetLastPoint(), 130, 100);
}

TEST_F(MousePathTest, APositionDisplayPathFollowsTheMouseWithItsOffsetAndWritesItsCoordinates)
{
    struct Display : MousePathWithPosDispl::MousePosDispl {
        void GetDisplayText(FormattedTextPicture* picture, int x, int y) override
        {
            ++calls;
            MousePosDispl::GetDisplayText(picture, x, y);
        }
        int calls = 0;
    } display;
    MousePathWithPosDispl path(&display, 4, -4);
    EXPECT_EQ(path.GetDisplay(), &display);
    ActiveObject* object = Run(&path);
    // The offset moves the sprite only; the text shows the mouse's own coordinates.
    EXPECT_POINT(MouseAt(object, 30, 40), 34, 36);
    EXPECT_EQ(std::string(path.GetPicture()->GetText()), "30,40");
    EXPECT_POINT(MouseAt(object, 31, 40), 35, 36);
    EXPECT_EQ(std::string(path.GetPicture()->GetText()), "31,40");
    const int calls = display.calls;
    EXPECT_POINT(MouseAt(object, 31, 40), 35, 36);
    EXPECT_EQ(display.calls, calls) << "a mouse that stays writes nothing";
    EXPECT_GT(path.GetPicture()->GetYSize(), 1) << "the text is laid out";

    MousePathWithPosDispl plain(nullptr, 0, 0);
    EXPECT_NE(plain.GetDisplay(), nullptr) << "the default display";
    EXPECT_NE(plain.GetPicture(), nullptr);
}

} // namespace
