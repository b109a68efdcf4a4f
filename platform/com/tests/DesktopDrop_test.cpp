/*
 * Plays drops from other programs through the headless display and checks what the drop target
 * gets. The fixture injects SDL drop events for its window, DispatchPending delivers them, and the
 * registered Receiver writes each call and its content to a log that the tests compare whole.
 * Nothing reaches the log before messages are dispatched. The later tests call the block builders
 * directly, for the name checks, the bounds and the message to the user, which a hook catches in
 * place of a message box.
 */
#include "com/DesktopDrop.h"
#include "com/DragDrop.h"

#include "DisplayInput.h"
#include "backends/headless/DisplayHeadless.h"

#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/MessageBox.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vivlet;

namespace {

// The names of a CF_HDROP block, read within its size.
std::vector<std::string> Names(HGLOBAL block)
{
    std::vector<std::string> names;
    const SIZE_T size = GlobalSize(block);
    auto* bytes = static_cast<const char*>(GlobalLock(block));
    DROPFILES header;
    std::memcpy(&header, bytes, sizeof header);
    // The list ends with an empty name: "a\0b\0\0" gives a and b, then the second zero stops the
    // loop. The test against size comes first, so a missing end is not read past.
    for (SIZE_T at = header.pFiles; at < size && bytes[at];) {
        names.emplace_back(bytes + at);
        at += names.back().size() + 1;
    }
    GlobalUnlock(block);
    return names;
}

// Takes the dropped block's content in the format it was asked for.
class Receiver : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Only counts. The receiver is a member of the fixture, so Release must not delete it at zero.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD keys, POINTL, DWORD* effect) override
    {
        log.push_back("enter " + std::to_string(keys));
        *effect &= accepted;
        // As a page does: it runs its loop, which takes the messages that wait.
        if (pumpOnEnter)
            test::DispatchPending();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect &= accepted;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        log.push_back("leave");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD*) override
    {
        // Clears the flag before throwing, so one drop fails and the next succeeds. It throws
        // before asking for data, so the failed drop logs nothing but its enter.
        if (throwOnDrop) {
            throwOnDrop = false;
            throw std::runtime_error("drop refused");
        }
        // Asks for files first, then for text; a format that the data object does not offer leaves
        // no line in the log.
        FORMATETC format { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
        STGMEDIUM medium {};
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            for (const std::string& name : Names(medium.hGlobal))
                log.push_back("file " + name);
            ReleaseStgMedium(&medium);
        }
        format.cfFormat = CF_TEXT;
        // The medium can be used again because ReleaseStgMedium left it empty.
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            log.push_back(std::string("text ") + static_cast<const char*>(GlobalLock(medium.hGlobal)));
            GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        // Logged last, so the back of the log is the place of the latest completed drop.
        log.push_back("at " + std::to_string(at.x) + "," + std::to_string(at.y));
        return S_OK;
    }
    ULONG refs = 0;
    // ANDed into the offered effect. With DROPEFFECT_NONE nothing remains, which is how a test
    // makes the target refuse.
    DWORD accepted = DROPEFFECT_COPY;
    bool pumpOnEnter = false;
    bool throwOnDrop = false;
    std::vector<std::string> log;
};

LRESULT Plain(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A fresh window and receiver for each test, with the pointer already resting over the window.
struct DesktopDrop : testing::Test {
    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "DesktopDropTest";
        RegisterClass(&wc);
        // A popup at 100,50 on the screen. The pointer goes to 30,40 in the window, so a drop
        // there is logged as "at 130,90".
        window = CreateWindowEx(0, "DesktopDropTest", "", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, nullptr, nullptr,
            nullptr, nullptr);
        ASSERT_EQ(RegisterDragDrop(window, &receiver), S_OK);
        test::MoveMouse(window, 30, 40);
        test::DispatchPending();
    }
    void TearDown() override
    {
        // Destroying the window also ends the registration, while the receiver it refers to still
        // exists.
        DestroyWindow(window);
        UnregisterClass("DesktopDropTest", nullptr);
    }
    void Drop(SDL_EventType type, const char* text)
    {
        SDL_Event e {};
        e.type = type;
        // Ties the event to the test's window by the id of its display surface.
        e.drop.windowID = DisplaySurfaceOf(window);
        e.drop.file = const_cast<char*>(text);
        HeadlessDisplay()->Inject(e);
    }
    HWND window = nullptr;
    Receiver receiver;
};

} // namespace

TEST_F(DesktopDrop, AFileDropsWhereThePointerIsAsWindows1252Names)
{
    // Sent without begin and complete events, so it is a drop of its own. The two UTF-8 bytes C3
    // A9 must arrive as the single byte E9.
    Drop(SDL_DROPFILE, "/home/user/Ma photo \xC3\xA9t\xC3\xA9.jpg");
    test::DispatchPending();
    EXPECT_EQ(receiver.log, (std::vector<std::string> { "enter 1", "file /home/user/Ma photo \xE9t\xE9.jpg", "at 130,90" }));
}

// While another program drags, the window sees none of the pointer's moves: a drop lands where the
// pointer is when it arrives, whatever the window saw last or sees after it.
TEST_F(DesktopDrop, ADropLandsWhereThePointerIsWhenItArrives)
{
    for (SDL_EventType kind : { SDL_DROPFILE, SDL_DROPTEXT }) {
        receiver.log.clear();
        // Screen coordinates, set without a move event: the window is not told of the new place.
        HeadlessDisplay()->SetMousePosition({ 100 + 70, 50 + 20 });
        Drop(kind, "/tmp/x");
        // Waits in the queue behind the drop. A position read only at delivery could give 105,55
        // instead of the expected 170,70.
        test::MoveMouse(window, 5, 5);
        test::DispatchPending();
        ASSERT_FALSE(receiver.log.empty());
        EXPECT_EQ(receiver.log.back(), "at 170,70") << kind;
    }
    receiver.log.clear();
    HeadlessDisplay()->SetMousePosition({ 100 + 150, 50 + 60 });
    // The same for a batch: the position must be the one from its arrival, not from the later
    // move.
    Drop(SDL_DROPBEGIN, nullptr);
    Drop(SDL_DROPFILE, "/tmp/a");
    Drop(SDL_DROPCOMPLETE, nullptr);
    test::MoveMouse(window, 5, 5);
    test::DispatchPending();
    EXPECT_EQ(receiver.log, (std::vector<std::string> { "enter 1", "file /tmp/a", "at 250,110" }));
}

TEST_F(DesktopDrop, ANameWithoutAWindows1252FormIsLeftOutOfItsDrop)
{
    Drop(SDL_DROPBEGIN, nullptr);
    // Two ways to fail: these are valid UTF-8 characters that Windows-1252 lacks, while the FF
    // below is not UTF-8 at all.
    Drop(SDL_DROPFILE, "/tmp/\xE6\x97\xA5\xE6\x9C\xAC.txt");
    Drop(SDL_DROPFILE, "/tmp/plain.txt");
    Drop(SDL_DROPFILE, "/tmp/bad\xFF.txt");
    Drop(SDL_DROPCOMPLETE, nullptr);
    Drop(SDL_DROPFILE, "/tmp/\xE6\x97\xA5.txt");
    test::DispatchPending();
    EXPECT_EQ(receiver.log, (std::vector<std::string> { "enter 1", "file /tmp/plain.txt", "at 130,90" }))
        << "one drop for the batch, none for a drop whose only name does not convert";
}

TEST_F(DesktopDrop, ATextDropsAsTextAndARefusingTargetIsLeft)
{
    // The euro sign shows that the conversion is to Windows-1252 and not Latin-1: its three UTF-8
    // bytes become 80.
    Drop(SDL_DROPTEXT, "caf\xC3\xA9 \xE2\x82\xAC");
    test::DispatchPending();
    EXPECT_EQ(receiver.log, (std::vector<std::string> { "enter 1", "text caf\xE9 \x80", "at 130,90" }));
    receiver.log.clear();
    receiver.accepted = DROPEFFECT_NONE;
    Drop(SDL_DROPTEXT, "no");
    test::DispatchPending();
    // DragLeave takes the place of Drop, so neither text nor position is logged.
    EXPECT_EQ(receiver.log, (std::vector<std::string> { "enter 1", "leave" }));
}

// A text beyond the bound of a drop is refused, and the user hears of it.
TEST_F(DesktopDrop, ATextBeyondTheBoundIsRefusedAndTheUserTold)
{
    std::vector<std::string> told;
    // Answers at once with IDOK, so no box waits for a user. The hook refers to the local list and
    // is removed before that goes out of scope.
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        told.push_back(text);
        return IDOK;
    });
    const std::string large(kMaxDropText + 1, 'a');
    Drop(SDL_DROPTEXT, large.c_str());
    Drop(SDL_DROPTEXT, std::string(kMaxDropText, 'a').c_str());
    test::DispatchPending();
    SetMessageBoxHook(nullptr);
    // Enter, text and position of the one accepted drop.
    EXPECT_EQ(receiver.log.size(), 3u) << "the text at the bound arrives, the one beyond it does not";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(std::to_string(kMaxDropText + 1)), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("refused"), std::string::npos) << told[0];
}

// Two drops waiting at once while the target takes messages during the first: the second follows
// the first, whole, instead of running inside it.
TEST_F(DesktopDrop, DropsWaitingAtOnceArriveOneAfterAnother)
{
    // The first drop's DragEnter now dispatches messages while the second waits. A nested delivery
    // would log two enters in a row.
    receiver.pumpOnEnter = true;
    Drop(SDL_DROPTEXT, "one");
    Drop(SDL_DROPTEXT, "two");
    test::DispatchPending();
    EXPECT_EQ(receiver.log, (std::vector<std::string> { "enter 1", "text one", "at 130,90", "enter 1", "text two", "at 130,90" }));
}

// A target that throws lets go of its drop (the data object and its block), and the drop waiting
// behind it still comes.
TEST_F(DesktopDrop, ATargetThatThrowsLeavesNothingBehindAndTheNextDropComes)
{
    receiver.throwOnDrop = true;
    // Taken after registration, so it includes the references held for that; only one leaked by
    // the failed drop would change it.
    const ULONG held = receiver.refs;
    Drop(SDL_DROPTEXT, "one");
    Drop(SDL_DROPTEXT, "two");
    // The exception passes out through DispatchPending with the second drop still undelivered; the
    // call below brings it.
    EXPECT_THROW(test::DispatchPending(), std::runtime_error);
    EXPECT_EQ(receiver.refs, held);
    test::DispatchPending();
    // The first enter belongs to the drop that threw.
    EXPECT_EQ(receiver.log, (std::vector<std::string> { "enter 1", "enter 1", "text two", "at 130,90" }));
}

// Every name of a drop of 5,000 files arrives, and nobody hears of anything left out.
TEST_F(DesktopDrop, AllFiveThousandNamesOfADropArrive)
{
    std::vector<std::string> told;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        told.push_back(text);
        return IDOK;
    });
    std::vector<std::string> names;
    Drop(SDL_DROPBEGIN, nullptr);
    for (int i = 0; i < 5000; ++i) {
        names.push_back("/photos/picture" + std::to_string(i) + ".jpg");
        Drop(SDL_DROPFILE, names.back().c_str());
    }
    Drop(SDL_DROPCOMPLETE, nullptr);
    test::DispatchPending();
    SetMessageBoxHook(nullptr);
    // One enter, 5,000 files and one position: 5,002 lines. The files are therefore at 1 to 5,000,
    // and the last one's index equals names.size().
    ASSERT_EQ(receiver.log.size(), names.size() + 2);
    EXPECT_EQ(receiver.log[1], "file " + names.front());
    EXPECT_EQ(receiver.log[names.size()], "file " + names.back());
    EXPECT_TRUE(told.empty());
}

namespace {

// Goes through Add, so the bounds on count and bytes apply here as in a real drop.
DropNames NamesOf(std::initializer_list<std::string> list)
{
    DropNames names;
    for (const std::string& name : list)
        names.Add(name);
    return names;
}

} // namespace

TEST(DesktopDropBlocks, NamesAreCheckedBeforeTheyEnterTheBlock)
{
    const std::string longest(kMaxDropName, 'a');
    DropLeftOut leftOut;
    // Of five names, the empty one, the one a byte too long and the one with a zero inside are
    // left out, which makes the 3 below. The explicit length 3 is needed, or the string would end
    // at the x.
    HGLOBAL block = MakeDropFiles(NamesOf({ "", longest, longest + "b", std::string("x\0y", 3), "ok" }), POINT { 1, 2 }, &leftOut);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Names(block), (std::vector<std::string> { longest, "ok" }));
    EXPECT_EQ(leftOut.unconverted, 3u);
    EXPECT_EQ(leftOut.beyond, 0u);
    DROPFILES header;
    std::memcpy(&header, GlobalLock(block), sizeof header);
    GlobalUnlock(block);
    // Zero marks the names as single-byte text, which is how Names reads them.
    EXPECT_EQ(header.fWide, 0);
    EXPECT_EQ(header.pt.y, 2);
    GlobalFree(block);
    // When no name is left there is no block at all, rather than one with an empty list.
    EXPECT_EQ(MakeDropFiles(NamesOf({ "" }), POINT {}), nullptr);
    EXPECT_EQ(MakeDropText(std::string(kMaxDropText + 1, 'a')), nullptr);
}

// The bounds of a drop are kept as its names come; the names beyond them are counted, and the
// user is told how many of how many were left out.
TEST(DesktopDropBlocks, NamesBeyondTheBoundsAreCountedAndTold)
{
    DropNames names;
    for (size_t i = 0; i < kMaxDropNames + 3; ++i)
        names.Add("f");
    EXPECT_EQ(names.names.size(), kMaxDropNames);
    EXPECT_EQ(names.beyond, 3u);
    DropNames few;
    few.Add("kept");
    // Set by hand to check that MakeDropFiles carries the count over into leftOut.
    few.beyond = 3;
    DropLeftOut leftOut;
    HGLOBAL block = MakeDropFiles(few, POINT {}, &leftOut);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Names(block), std::vector<std::string> { "kept" });
    GlobalFree(block);
    EXPECT_EQ(leftOut.beyond, 3u) << "the names the drop could not keep are counted as left out";

    DropNames big;
    // Two names of half the bound are both kept; after them even five more bytes are too many, so
    // "small" is only counted.
    const std::string large(kMaxDropBytes / 2, 'x');
    big.Add(large);
    big.Add(large);
    big.Add("small");
    EXPECT_EQ(big.names.size(), 2u) << "the bytes of a drop are bounded too";
    EXPECT_EQ(big.beyond, 1u);

    std::vector<std::string> told;
    SetMessageBoxHook([&](HWND, const char* text, const char*, UINT) {
        told.push_back(text);
        return IDOK;
    });
    TellDropLeftOut(DropLeftOut {}, 10);
    // One unconverted and three beyond the bounds are told as a single sum, 4. The call before it
    // has nothing left out and must stay silent, hence one message in all.
    TellDropLeftOut(DropLeftOut { 1, 3 }, kMaxDropNames + 4);
    SetMessageBoxHook(nullptr);
    ASSERT_EQ(told.size(), 1u) << "nothing is said of a drop that lost nothing";
    EXPECT_NE(told[0].find("4 of the " + std::to_string(kMaxDropNames + 4) + " dropped files"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("64 MiB"), std::string::npos) << "the byte bound, which may be the one that cut: " << told[0];
}
