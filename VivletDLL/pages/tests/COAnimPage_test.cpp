/*
 * Tests the COM face that a page hands to the component named in its description. The fixture
 * registers a class object for a fixed class id, and Start loads a project whose page names that
 * id, so creating the page reaches the fixture's FaceComponent, which keeps the face. The tests
 * then ask that one kept face for its interfaces and compare what the calls return with the state
 * of the page, the project, the event manager or the log. Registration must come before Start, and
 * Start before the first request for an interface. A test that ends the page itself must also
 * release the face and clear the pointers, because the tear-down releases whatever is still set.
 */
#include "PageProject.h"

#include "../../commonobject/tests/FilterPictureFixtures.h"

#include "ButtonFixture.h"
#include "ButtonRecords.h"
#include "DisplayInput.h"
#include "FakeTextEdit.h"
#include "FakeCommonObjects.h"
#include "ImageFiles.h"
#include "PageElementRecords.h"
#include "TextDrops.h"

#include "commonobject/COEvent.h"
#include "commonobject/CommonObjectEventManager.h"
#include "imaging/PDibPicture.h"
#include "pages/CDataXferObj.h"
#include "pages/COAnimPage.h"
#include "pages/DynaEdit.h"
#include "pages/DynaPage.h"
#include "pages/OnButton.h"
#include "pages/PageComponent.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimTime.h"
#include "runtime/Project.h"
#include "win32/Time.h"
#include "win32/Window.h"

#include "MonitorChild.h"
#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The same id is needed twice: in binary for registering the class object, and as text for the
// page description below. The two must stay equal digit for digit, or page creation would look for
// a class that nobody registered.
constexpr CLSID kFaceClass = {0x6B1E2C88, 0x52C4, 0x4A1F, {0x8D, 0x3E, 0x21, 0x88, 0x4C, 0x6F, 0x77, 0x12}};
constexpr const char kFaceClassText[] = "{6B1E2C88-52C4-4A1F-8D3E-21884C6F7712}";

// A page component that keeps the page's COM face it is handed (with one reference of its own)
// and writes down the calls its runnable gets.
class FaceComponent : public IAnimPageHost, public IAnimRunnable {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        // Each interface is answered with a pointer to its own base part, so the casts matter: the
        // two bases have separate method tables, and storing a plain this would hand out the wrong
        // one. IUnknown is answered through the same base every time, as COM identity requires.
        if (iid == IID_IUnknown || iid == IID_IAnimPageHost)
            *out = static_cast<IAnimPageHost*>(this);
        else if (iid == IID_IAnimNamedComponent)
            *out = static_cast<IAnimRunnable*>(this);
        else
            return E_NOINTERFACE;
        // Reached only for an interface that was found; the refusal above returns with the output
        // null and the count unchanged.
        ++refs;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Counts without deleting at zero, because the component is a member of the fixture and lives
    // as long as the test does.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE SetAnimPage(IUnknown* animPage, IUnknown**) override
    {
        face = animPage;
        // This reference is the component's own and must be given back exactly once: by the
        // fixture's tear-down, or by a test that ends the page itself and then sets the pointer to
        // null.
        face->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DuringRunLoopBefore(unsigned long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DuringRunLoopAfter(unsigned long) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EventKey(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CallFunction(const char* function, const char* argument, void* data, int size,
                                           int*) override
    {
        // One call becomes one line of function, argument and data size, with a null argument
        // written as empty. Four-byte data is also read as an integer and appended, so a timer
        // value of 123 gives "TimerCallback(123) 4 123".
        std::string line = std::string(function) + "(" + (argument ? argument : "") + ") " + std::to_string(size);
        if (size == 4 && data)
            line += " " + std::to_string(*static_cast<int32_t*>(data));
        calls.push_back(line);
        return S_OK;
    }
    // Returns a borrowed pointer, or null when the face does not offer the interface. The
    // reference that QueryInterface adds is dropped at once, so the pointer is good only while
    // some other reference holds the face. A test that needs it for longer adds a reference of its
    // own.
    template <class I>
    I* Face(REFIID iid)
    {
        I* out = nullptr;
        face->QueryInterface(iid, reinterpret_cast<void**>(&out));
        if (out)
            out->Release(); // the face lives on the component's reference
        return out;
    }

    // Starts at zero because nobody holds the component until it is first asked for an interface.
    // The tear-down reads this count before it releases the face.
    ULONG refs = 0;
    IUnknown* face = nullptr;
    std::vector<std::string> calls;
};

// Creates nothing: every CreateInstance answers with the one component of the fixture, so the
// tests can look into the very object the page talks to. The constant reference counts fit a
// factory that is itself a fixture member.
class Factory : public IClassFactory {
public:
    explicit Factory(FaceComponent& made_) : made(made_) { }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** out) override
    {
        return made.QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    FaceComponent& made;
};

// A page whose description names the component, with a button, an edit field and a picture.
class PageFace : public PageProject {
protected:
    void SetUp() override
    {
        PageProject::SetUp();
        // Must succeed before Start, since creating the page looks the component up by this class.
        // The cookie is kept to take the registration back in the tear-down.
        ASSERT_EQ(CoRegisterClassObject(kFaceClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    }
    void TearDown() override
    {
        // Tests that already released the face have set it to null, which keeps this from
        // releasing it a second time. The release comes before the base tear-down.
        if (component.face && component.refs)
            component.face->Release();
        PageProject::TearDown();
        CoRevokeClassObject(cookie);
    }
    // Loads a project with this one page, adds the picture the button refers to and creates the
    // page. It returns null when the project does not load, so the tests assert on the result
    // before they use the component.
    Page* Start(const char* parameter = "")
    {
        DynaPageSpec description;
        description.name = "Face";
        description.component = kFaceClassText;
        description.xSize = 80;
        description.ySize = 60;
        description.buttons = [](ArchiveWriter& w) {
            ButtonSpec button;
            button.name = "Play";
            // With the 16 by 16 picture the button covers 10 to 25 in both directions, so the
            // later presses at (12, 14) and (20, 18) land on it while a move to (40, 30) does not.
            button.x = 10, button.y = 10, button.z = 5;
            button.inactive = "square";
            WriteDynaButton(w, button);
        };
        description.edits = [](ArchiveWriter& w) {
            DynaEditSpec edit;
            edit.name = "Name";
            edit.textName = "NameText";
            WriteDynaEdit(w, edit);
        };
        Project* project = LoadPages({description});
        if (!project)
            return nullptr;
        // The name has to match the button's inactive picture in the description. The project is
        // given the address of a fixture member, which is still there during the tear-down.
        square.SetName("square");
        project->AddPicture(&square);
        // The component is created and handed its face inside this call, so component.face can be
        // checked as soon as Start returns.
        page = Page::CreatePage(window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Face", parameter,
            project->GetCurrentPageSlot(), nullptr, true);
        return page;
    }

    FaceComponent component;
    // Holds a reference to the component, which is therefore declared first: it is built before
    // the factory and destroyed after it.
    Factory factory{component};
    DWORD cookie = 0;
    Page* page = nullptr;
    PDibPicture square{24, 16, 16, 1, 0};
};

} // namespace


TEST_F(PageFace, TheComponentGetsTheFaceAtCreationAndItsMethodsActOnThePage)
{
    ASSERT_NE(Start(), nullptr);
    ASSERT_NE(component.face, nullptr) << "handed over through the host interface";
    auto* objects = component.Face<IAnimPageObjects>(IID_IAnimPageObjects);
    auto* main = component.Face<IAnimPage>(IID_IAnimPage);
    ASSERT_TRUE(objects && main);

    // The description alone does not put the button on the page; it is found there only after
    // ShowButton, and is gone again after KillButton.
    EXPECT_EQ(page->GetOnButton("Play"), nullptr);
    EXPECT_EQ(objects->ShowButton("Play"), S_OK);
    OnButton* play = page->GetOnButton("Play");
    ASSERT_NE(play, nullptr) << "ShowButton shows the description's button";
    page->DuringRunLoop(0);
    EXPECT_NE(play->GetCurrentActObj(), nullptr) << "and the screen draws it";
    // A value that is no state, so the checks can tell an int that was written from one that was
    // left alone. For "Play" it must be replaced, for the unknown button it must survive although
    // the call still answers S_OK.
    int state = -7;
    EXPECT_EQ(objects->ButtonGetState("Play", &state), S_OK);
    EXPECT_EQ(state, int(play->GetState()));
    state = -7;
    EXPECT_EQ(objects->ButtonGetState("Nothing", &state), S_OK);
    EXPECT_EQ(state, -7) << "an unknown button leaves the int";
    EXPECT_EQ(objects->ButtonSetState("Play", OnButton::Focus), S_OK);
    EXPECT_EQ(play->GetState(), OnButton::Focus);
    // States and sets the button does not have are refused and change nothing.
    const int stateSet = play->GetStateSet();
    // The values just outside both ends of the range, and one far outside. The state set to Focus
    // above must survive all three refusals.
    for (int bad : {-1, int(OnButton::DisabledTrackedOver) + 1, 1000})
        EXPECT_EQ(objects->ButtonSetState("Play", bad), E_INVALIDARG) << bad;
    EXPECT_EQ(play->GetState(), OnButton::Focus);
    for (int bad : {-1, 3})
        EXPECT_EQ(objects->ButtonSetStateSet("Play", bad), E_INVALIDARG) << bad;
    EXPECT_EQ(play->GetStateSet(), stateSet);
    // One argument is wrong at a time: first a set of 3 with a good state, then a good set with a
    // state of 1000. Each must be refused on its own.
    EXPECT_EQ(objects->ButtonSetPicture("Play", 3, OnButton::Inactive, "Square"), E_INVALIDARG);
    EXPECT_EQ(objects->ButtonSetPicture("Play", 0, 1000, "Square"), E_INVALIDARG);
    page->DuringRunLoop(0);
    EXPECT_NE(play->GetCurrentActObj(), nullptr);
    TraceLog(0).Write(0, "before", false);
    EXPECT_EQ(objects->ButtonSetStateSet("Nothing", 1), S_OK);
    EXPECT_EQ(objects->KillButton("Play"), S_OK);
    EXPECT_EQ(page->GetOnButton("Play"), nullptr);

    // Starts at neither 0 nor 1. Unlike ButtonGetState, which leaves the int alone for an unknown
    // button, this call must write a 0 for an unknown edit field.
    int enabled = 5;
    EXPECT_EQ(objects->IsEditEnabled("Nothing", &enabled), S_OK);
    EXPECT_EQ(enabled, 0);
    // An editor of the description, as its activation would list it.
    auto* field = new FakeTextEdit;
    field->text = "Hello world";
    // Puts the editor straight into the page's list, paired with the description's edit called
    // "Name", so the face finds it by that name without a real edit control being opened.
    PageButtonsTestAccess::Elements(*page).edits.push_back({page->GetDynaPage()->SearchEdit("Name"), field});
    EXPECT_EQ(objects->IsEditEnabled("Name", &enabled), S_OK);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(objects->DisableEdit("Name"), S_OK);
    EXPECT_EQ(objects->IsEditEnabled("Name", &enabled), S_OK);
    EXPECT_EQ(enabled, 0);
    char buffer[16];
    // The filler shows where writing stops. With a size of 6 the text takes bytes 0 to 4 and the
    // zero takes byte 5, so byte 6 must still be an x.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(objects->GetEditText("Name", buffer, 6), S_OK);
    EXPECT_STREQ(buffer, "Hello") << "cut to the size given, with its zero";
    EXPECT_EQ(buffer[6], 'x');
    EXPECT_EQ(objects->GetEditText("Name", buffer, 0), E_POINTER);
    EXPECT_EQ(objects->GetEditText("Name", nullptr, 6), E_POINTER);

    // An exact fit: "U_0001_" has seven characters, and the eighth byte is for the zero.
    char name[8];
    EXPECT_EQ(main->MakeUniqueName(name, sizeof name), S_OK);
    EXPECT_STREQ(name, "U_0001_");
    EXPECT_EQ(main->MakeUniqueName(name, 0), E_POINTER);

    // The test drives the clock itself. The timer is set at 1000 with a delay of 10, one pass runs
    // at that same time and one at 1100, and both together must produce exactly one callback. The
    // clock is set back to 0 before the checks.
    animSetTime(1000);
    EXPECT_EQ(main->SetTimer(10, 0, 123), S_OK);
    page->DuringRunLoop(0);
    animSetTime(1100);
    page->DuringRunLoop(0);
    animSetTime(0);
    EXPECT_EQ(component.calls, std::vector<std::string>{"TimerCallback(123) 4 123"}) << "the value as text and as data";
    Page* got = nullptr;
    EXPECT_EQ(main->GetPage(&got), S_OK);
    EXPECT_EQ(got, page);
}

TEST_F(PageFace, NotifyCropFilterSendsOneEventToTheCropDispatcher)
{
    ASSERT_NE(Start("QXFilter.Crop.1"), nullptr);
    RecordingObject listener;
    // The listener has to be registered under the dispatcher's name before the face sends, and is
    // taken off again before this local object goes.
    listener.Request("CropFilterDispatcher");
    EXPECT_EQ(component.Face<IAnimPage>(IID_IAnimPage)->NotifyCropFilter(), S_OK);
    ASSERT_EQ(listener.seen.size(), 1u);
    EXPECT_EQ(listener.seen[0].code, 0xE03Au);
    listener.Unrequest("CropFilterDispatcher");
}

TEST_F(PageFace, EventsTravelBetweenTheDispatcherPartTheBusAndTheSink)
{
    ASSERT_NE(Start(), nullptr);
    auto* dispatcher = component.Face<IAnimMessageDispatcher>(IID_IAnimMessageDispatcher);
    ASSERT_NE(dispatcher, nullptr);
    RecordingObject widget;
    // The widget answers only this code. It still records the posted 0x7002, so both events appear
    // in its list though it takes just the first.
    widget.answers = {0x7001};
    long result = 0;
    EXPECT_EQ(dispatcher->SendEventValue(widget.GetID(), 0x7001, 42, &result), S_OK);
    EXPECT_EQ(result, widget.GetID()) << "the answer of the object that took it";
    EXPECT_EQ(dispatcher->PostEventXY(widget.GetID(), 0x7002, 3, 4), S_OK);
    // A posted event waits in the manager until it is dispatched, while the sent one was delivered
    // and answered inside its own call. That fixes the order in the list: the sent event first,
    // the posted one second.
    CommonObjectEventManager::staticDispatchEvents(0);
    ASSERT_EQ(widget.seen.size(), 2u);
    // The sender of the recorded event is how the test learns the receiver's id, which it needs
    // below to send an event back to the page's face.
    const long receiver = widget.seen[0].sender;
    EXPECT_NE(receiver, 0) << "the page's COM receiver sends";
    EXPECT_EQ(widget.seen[1].code, 0x7002u);

    // A sink hears the events sent to the receiver, and answers for it.
    struct Sink : IAnimMessageSink {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
        {
            *out = iid == IID_IAnimMessageSink || iid == IID_IUnknown ? this : nullptr;
            if (*out)
                ++refs;
            return *out ? S_OK : E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --refs; }
        HRESULT STDMETHODCALLTYPE HandleEvent(COEvent* e, bool* handled) override
        {
            codes.push_back(e->code);
            *handled = true;
            return S_OK;
        }
        // Starts at zero, so the count of 1 after SetMessageSink means that exactly one reference
        // was kept, and the 0 at the end means that it was given back.
        ULONG refs = 0;
        std::vector<unsigned> codes;
    } sink;
    EXPECT_EQ(dispatcher->SetMessageSink(&sink), S_OK);
    EXPECT_EQ(sink.refs, 1u);
    EXPECT_EQ(CommonObjectEventManager::staticSendEvent(0, receiver, 0x7003, nullptr, 0, 0), receiver)
        << "taken by the receiver, as the sink answered";
    EXPECT_EQ(sink.codes, std::vector<unsigned>{0x7003});
    // The sink lives on the stack, so it must be taken off before the test returns.
    EXPECT_EQ(dispatcher->SetMessageSink(nullptr), S_OK);
    EXPECT_EQ(sink.refs, 0u) << "a sink replaced is released";
}

// A sink that unsubscribes itself while it handles an event, its last reference with it, goes
// only once that call is over.
TEST_F(PageFace, ASinkThatUnsubscribesInItsEventGoesAfterItsCall)
{
    ASSERT_NE(Start(), nullptr);
    auto* dispatcher = component.Face<IAnimMessageDispatcher>(IID_IAnimMessageDispatcher);
    ASSERT_NE(dispatcher, nullptr);
    RecordingObject widget;
    long result = 0;
    ASSERT_EQ(dispatcher->SendEventValue(widget.GetID(), 0x7001, 42, &result), S_OK);
    ASSERT_EQ(widget.seen.size(), 1u);
    const long receiver = widget.seen[0].sender;

    // Unlike the sink of the test before, this one deletes itself with its last reference. It logs
    // into a vector owned by the test, which can still be read once the sink is gone.
    struct LeavingSink final : IAnimMessageSink {
        LeavingSink(IAnimMessageDispatcher* d, std::vector<std::string>* l) : dispatcher(d), log(l) {}
        ~LeavingSink() { log->push_back("deleted"); }
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
        {
            *out = iid == IID_IAnimMessageSink || iid == IID_IUnknown ? this : nullptr;
            if (*out)
                AddRef();
            return *out ? S_OK : E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            if (--refs)
                return refs;
            delete this;
            return 0;
        }
        HRESULT STDMETHODCALLTYPE HandleEvent(COEvent*, bool* handled) override
        {
            // This drops the reference the receiver keeps, which is the last one once the test has
            // released its own. The next line still reads a member, so the caller has to hold the
            // sink through the call. If it did not, "deleted" would be logged before
            // "unsubscribed" and the member read after its object was freed.
            dispatcher->SetMessageSink(nullptr);
            log->push_back("unsubscribed");
            *handled = true;
            return S_OK;
        }
        IAnimMessageDispatcher* dispatcher;
        std::vector<std::string>* log;
        ULONG refs = 0;
    };
    std::vector<std::string> log;
    auto* sink = new LeavingSink(dispatcher, &log);
    // The count starts at zero, so the test takes a reference first. Without it, a passing AddRef
    // and Release inside SetMessageSink could already delete the sink.
    sink->AddRef();
    EXPECT_EQ(dispatcher->SetMessageSink(sink), S_OK);
    sink->Release(); // the receiver holds the only reference
    EXPECT_EQ(CommonObjectEventManager::staticSendEvent(0, receiver, 0x7003, nullptr, 0, 0), receiver);
    EXPECT_EQ(log, (std::vector<std::string>{"unsubscribed", "deleted"}));
}

// The face reads the mouse as the page took it: the position of the last move, and the place and
// time of the last left and right press on a button.
TEST_F(PageFace, TheMouseAndTheLastPressesReachTheFace)
{
    ASSERT_NE(Start(), nullptr);
    auto* objects = component.Face<IAnimPageObjects>(IID_IAnimPageObjects);
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->ShowButton("Play"), S_OK);
    ShowWindow(frame, SW_SHOW);
    page->DuringRunLoop(0);
    HWND window = page->GetPageWindow();
    // Page coordinates count upward from the bottom of its 60 rows.
    auto at = [window](int x, int y) { vivlet::test::MoveMouse(window, x, 59 - y); };
    // Moves, presses or releases, then runs one pass so that the page has taken the input before
    // the next step. Page row 14 is window row 59 - 14 = 45.
    auto press = [&](int x, int y, Uint8 button, bool down) {
        at(x, y);
        vivlet::test::PressMouse(window, x, 59 - y, button, down);
        page->DuringRunLoop(0);
    };
    at(40, 30);
    page->DuringRunLoop(0);
    int x = -1, y = -1;
    EXPECT_EQ(objects->GetMousePos(&x, &y), S_OK);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(40, 30));

    // Taken before the presses, so a reported time that is not earlier shows that the face reports
    // the time of these presses on the timeGetTime clock.
    const DWORD before = timeGetTime();
    press(12, 14, SDL_BUTTON_LEFT, true);
    press(12, 14, SDL_BUTTON_LEFT, false);
    // The right press lands on the same button but at another point, so a mix-up of the left and
    // right records would show in the positions.
    press(20, 18, SDL_BUTTON_RIGHT, true);
    press(20, 18, SDL_BUTTON_RIGHT, false);
    DWORD time = 0;
    EXPECT_EQ(objects->GetLastClick(&x, &y, &time), S_OK);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(12, 14));
    EXPECT_GE(time, before);
    EXPECT_EQ(objects->GetLastRClick(&x, &y, &time), S_OK);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(20, 18));
    EXPECT_GE(time, before);
    EXPECT_EQ(objects->GetLastClick(nullptr, nullptr, nullptr), S_OK) << "each out-argument may be left out";
}

// A picture read from files through the image library, with its mask, joins the project's
// pictures under its name and goes with the page; files that do not read add nothing.
TEST_F(PageFace, APictureFromFilesJoinsTheProjectAndGoesWithThePage)
{
    ASSERT_NE(Start(), nullptr);
    auto* main = component.Face<IAnimPage>(IID_IAnimPage);
    ASSERT_NE(main, nullptr);
    // The picture is a bitmap and its mask a PNG, both 8 by 6, so two file formats are read in a
    // single call.
    const std::string photo = Write(ImageFiles::Bmp24(ImageFiles::Pattern(8, 6, 7)), "photo.bmp");
    const std::string mask = Write(ImageFiles::Png(ImageFiles::Pattern(8, 6, 9)), "mask.png");
    Project* project = page->GetProject();
    EXPECT_EQ(main->AddPictureFromFiles("FacePhoto", photo.c_str(), mask.c_str(), 2, 3), S_OK);
    Picture* picture = project->Pic("FacePhoto", page->GetScreen(), 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetOrigXSize(), 8);
    EXPECT_EQ(picture->GetOrigYSize(), 6);
    EXPECT_EQ(std::make_pair(picture->GetHotX(), picture->GetHotY()), std::make_pair(2, 3));
    // A file that cannot be read is still answered with S_OK; a caller learns of the failure only
    // by looking the name up.
    EXPECT_EQ(main->AddPictureFromFiles("FaceNothing", "missing.bmp", nullptr, 0, 0), S_OK);
    EXPECT_EQ(project->Pic("FaceNothing", page->GetScreen(), 0), nullptr);

    page->Delete();
    page = nullptr;
    EXPECT_EQ(project->Pic("FacePhoto", nullptr, 0), nullptr) << "the picture went with the page";
    // The page was deleted here and not by the tear-down, so the component's reference on the face
    // is given back here too. Setting the pointer to null stops the tear-down from doing it again.
    component.face->Release();
    component.face = nullptr;
}

// A filtered picture made through the face starts from the project's picture named as its source;
// it is calculated when the face asks, through the chain the component gave it once it has one,
// and goes with the page, leaving its source to the project.
TEST_F(PageFace, AFilterPictureIsCalculatedWhenAskedAndGoesWithThePageLeavingItsSource)
{
    // Every calculation here is the face's own, on the test's thread.
    ComFilterPicture::LockThread();
    struct Unlock {
        ~Unlock() { ComFilterPicture::UnlockThread(); }
    } unlock;
    // The component's chain stage and the COM picture handler; the page, whose pictures hold
    // them, ends before they go, however the test ends.
    FakeStage stage;
    RecordingObject handler;
    // Locals are destroyed in reverse order, so the page ends first, then the handler and the
    // stage, and the thread is unlocked last. The struct refers to the fixture's own pointer: when
    // the test has already deleted the page and cleared it, nothing is left to do here.
    struct EndPage {
        Page*& page;
        ~EndPage()
        {
            if (page)
                page->Delete();
            page = nullptr;
        }
    } ending{page};
    ASSERT_NE(Start(), nullptr);
    auto* objects = component.Face<IAnimPageObjects>(IID_IAnimPageObjects);
    ASSERT_NE(objects, nullptr);
    Project* project = page->GetProject();
    // Reports its own destruction through the flag, so the test can tell whether deleting the page
    // also deleted the source.
    struct Source : PDibPicture {
        explicit Source(bool* gone_) : PDibPicture(24, 6, 4, 1, 1), gone(gone_) { }
        ~Source() override { *gone = true; }
        bool* gone;
    };
    bool sourceGone = false;
    auto source = std::make_unique<Source>(&sourceGone);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // Gives each pixel its own bytes, so a shifted or mirrored copy would not compare
            // equal. The largest values, at x 5 and y 3, are 200, 180 and 9, which all fit a byte.
            uint8_t* pixel = source->GetDataRow(y, x);
            pixel[0] = uint8_t(40 * x), pixel[1] = uint8_t(60 * y), pixel[2] = uint8_t(x + y + 1);
            *source->GetMaskRow(y, x) = 0;
        }
    source->SetName("photo");
    // The project gets a plain pointer while the test keeps the ownership. That is why the picture
    // is taken out of the project again at the end, before it is destroyed.
    project->AddPicture(source.get());

    IUnknown* face = nullptr;
    EXPECT_EQ(objects->CreateFilterPicture("Filtered", "photo", &face), S_OK);
    auto* filtered = dynamic_cast<ComFilterPicture*>(project->Pic("Filtered", page->GetScreen(), 0));
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(face, static_cast<IUnknown*>(static_cast<IAnimFilterPicture*>(filtered))) << "the picture's own face";
    EXPECT_EQ(filtered->GetSrcPicPtr(), source.get());
    EXPECT_EQ(filtered->GetXSize(), 1) << "nothing calculated yet";

    EXPECT_EQ(objects->RecalcFilterPicture("Filtered"), S_OK);
    ASSERT_EQ(std::make_pair(filtered->GetXSize(), filtered->GetYSize()), std::make_pair(6, 4));
    EXPECT_TRUE(SamePixels(*filtered, 0, 0, *source, 6, 4)) << "the source, as no chain filters it";

    // The component's chain: its last stage renders the picture from now on.
    stage.colour = 0x5A;
    IAnimFilterPicture* picture = nullptr;
    ASSERT_EQ(face->QueryInterface(IID_IAnimFilterPicture, reinterpret_cast<void**>(&picture)), S_OK);
    // The cast picks the source interface of the stage. From here on a calculation goes through
    // the stage, which must give 0x5A in all three colours in place of the source's pixels.
    picture->SetSource(static_cast<IAnimFilterSource*>(&stage));
    EXPECT_EQ(objects->RecalcFilterPicture("Filtered"), S_OK);
    EXPECT_EQ(stage.renders, 1);
    EXPECT_EQ(PixelAt(*filtered, 3, 2), (Pixel{0x5A, 0x5A, 0x5A, 0}));
    // Names of no filtered picture calculate nothing.
    for (const char* name : {"square", "Nothing", ""})
        EXPECT_EQ(objects->RecalcFilterPicture(name), S_OK) << name;
    EXPECT_EQ(stage.renders, 1);

    // Without a source the picture asks the COM picture handler for one, by its name.
    IUnknown* bare = nullptr;
    EXPECT_EQ(objects->CreateFilterPicture("Bare", "", &bare), S_OK);
    auto* sourceless = dynamic_cast<ComFilterPicture*>(project->Pic("Bare", nullptr, 0));
    ASSERT_NE(sourceless, nullptr);
    EXPECT_EQ(sourceless->GetSrcPicPtr(), nullptr) << "an empty source name gives none";
    handler.Request("COMPictureHandler");
    std::vector<std::string> asked;
    // Answers only events with code 0 and returns false for others, leaving them unhandled. The
    // name is logged on each request, so a second question for the same picture would show.
    handler.handler = [&](COEvent* e) {
        if (e->code != 0)
            return false;
        auto* request = static_cast<ComFilterReloadRequest*>(e->Pointer());
        asked.push_back(request->name);
        auto delivered = std::make_unique<PDibPicture>(24, 3, 2, 1, 1);
        delivered->BitmapPicture::Clear(0x21, 0x22, 0x23, 0);
        *request->answer = delivered.release(); // the filtered picture's from now on
        return true;
    };
    EXPECT_EQ(objects->RecalcFilterPicture("Bare"), S_OK);
    EXPECT_EQ(asked, std::vector<std::string>{"Bare"});
    // The next calculation takes the delivered source's size and pixels, without asking again.
    EXPECT_EQ(objects->RecalcFilterPicture("Bare"), S_OK);
    handler.Unrequest("COMPictureHandler");
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::make_pair(sourceless->GetXSize(), sourceless->GetYSize()), std::make_pair(3, 2));
    // PixelAt lists the colours in the opposite order to Clear's arguments, so 0x21, 0x22, 0x23
    // comes back as 0x23, 0x22, 0x21.
    EXPECT_EQ(PixelAt(*sourceless, 2, 1), (Pixel{0x23, 0x22, 0x21, 0}));

    page->Delete();
    page = nullptr;
    EXPECT_EQ(project->Pic("Filtered", nullptr, 0), nullptr) << "the picture went with the page";
    EXPECT_EQ(project->Pic("Bare", nullptr, 0), nullptr);
    EXPECT_FALSE(sourceGone) << "its source stays the project's";
    EXPECT_EQ(project->Pic("photo", nullptr, 0), source.get());
    project->RemovePicture(source.get());
    component.face->Release();
    component.face = nullptr;
}

// A drag the component starts through the face runs while the left button is down, drops on the
// button under the mouse, hands the drop's effect back and ends with the page's release; without
// a button down no drag runs.
TEST_F(PageFace, ADragThroughTheFaceDropsOnThePageAndEndsWithTheRelease)
{
    ASSERT_NE(Start(), nullptr);
    auto* main = component.Face<IAnimPage>(IID_IAnimPage);
    auto* objects = component.Face<IAnimPageObjects>(IID_IAnimPageObjects);
    ASSERT_TRUE(main && objects);
    // A button that accepts any drag offered to it as a copy. It notes whether the page counts
    // itself in a drag while the effect is being asked for, and keeps the dropped text for the
    // checks.
    struct Catcher : OnButton {
        Catcher(Page* page, Picture* const pictures[kEntries])
            : OnButton(page, 40, 10, 5, nullptr, nullptr, pictures, nullptr, Callbacks{}, false)
        {
        }
        int ExecCheckDragDropFunc(IDataObject*, DWORD, POINTL, DWORD* effect) override
        {
            inDrag = GetPage()->IsInDrag();
            *effect = DROPEFFECT_COPY;
            return 1;
        }
        int ExecDoDragDropFunc(IDataObject* data, DWORD, POINTL, DWORD* effect) override
        {
            dropped = TextIn(data);
            *effect = DROPEFFECT_COPY;
            return 1;
        }
        bool inDrag = false;
        std::string dropped;
    };
    // Only the inactive entry gets a picture and the others stay null. At (40, 10) with the 16 by
    // 16 square the catcher covers 40 to 55 across, clear of "Play", which ends at 25; the moves
    // to 45 and 46 are therefore over it.
    Picture* set[OnButton::kEntries] = {};
    set[OnButton::EInactive] = &square;
    auto* catcher = static_cast<Catcher*>(page->SetOnButton(new Catcher(page, set)));
    ASSERT_EQ(objects->ShowButton("Play"), S_OK);
    ShowWindow(frame, SW_SHOW);
    page->EnableDragAndDrop();
    page->DuringRunLoop(0);
    HWND window = page->GetPageWindow();
    // Page coordinates count upward from the bottom of its 60 rows.
    vivlet::test::MoveMouse(window, 12, 59 - 14);
    vivlet::test::PressMouse(window, 12, 59 - 14, SDL_BUTTON_LEFT, true);
    page->DuringRunLoop(0);
    ASSERT_EQ(page->GetLPressedButton(), page->GetOnButton("Play"));
    vivlet::test::MoveMouse(window, 45, 59 - 15);
    page->DuringRunLoop(0);
    // What the drag meets: a move over the catcher, then the release there.
    vivlet::test::MoveMouse(window, 46, 59 - 15);
    // No pass of the run loop follows, on purpose: the move and the release must still be waiting
    // when DoDragDrop runs, as it returns only when the drag is over. A pass here would use up the
    // release, and the drag would find no button down.
    vivlet::test::PressMouse(window, 46, 59 - 15, SDL_BUTTON_LEFT, false);

    CDataXferObj* data = TextData("hello");
    DWORD effect = 99;
    // The source allows copy and move, and the target chooses copy. The 99 set before the call is
    // no drop effect, so the check after it shows that the choice was really written.
    EXPECT_EQ(main->DoDragDrop(data, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), HRESULT(DRAGDROP_S_DROP));
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    EXPECT_TRUE(catcher->inDrag) << "the page is in a drag while it runs";
    EXPECT_EQ(catcher->dropped, "hello");
    EXPECT_FALSE(page->IsInDrag());
    EXPECT_EQ(page->GetLPressedButton(), nullptr) << "the page had the release";

    effect = 99;
    // The first drag used up the release, so the button is up now. The call must return as
    // cancelled and overwrite the 99 with no effect.
    EXPECT_EQ(main->DoDragDrop(data, DROPEFFECT_COPY, &effect), HRESULT(DRAGDROP_S_CANCEL));
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE)) << "no button down, no drag";
    EXPECT_FALSE(page->IsInDrag());
    data->Release();
}

TEST_F(PageFace, AnAggregatedFaceDelegatesItsPartsToTheOuterObject)
{
    ASSERT_NE(Start(), nullptr);
    // Refuses every interface and only counts references, starting at 1 for the test's own hold,
    // so each change in the count comes from the aggregated face.
    struct Outer : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --refs; }
        ULONG refs = 1;
    } outer;
    auto* inner = new COAnimPage(&outer, page, false);
    // This counts on the inner object alone. If it were passed on, the outer count would be 3 and
    // not 2 after the QueryInterface below.
    inner->AddRef();
    IAnimPageObjects* objects = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IAnimPageObjects, reinterpret_cast<void**>(&objects)), S_OK);
    EXPECT_EQ(outer.refs, 2u) << "the part's reference is the outer object's";
    objects->Release();
    EXPECT_EQ(outer.refs, 1u);
    // Starts as a non-null pointer, so the later check proves that a refused request clears the
    // output.
    void* none = &none;
    EXPECT_EQ(inner->QueryInterface(IID_IDropTarget, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    inner->Release();
}

TEST_F(PageFace, AFaceOutlivingItsPageAnswersErrorsAndAFaceReleasedFirstIsForgotten)
{
    ASSERT_NE(Start(), nullptr);
    // Released before the page ends: the page forgets it.
    auto* early = new COAnimPage(nullptr, page, false);
    // Taking and giving back the only reference ends this face while the page is still running.
    // The page must drop it from its records then, or deleting the page below would reach a face
    // that is gone.
    early->AddRef();
    early->Release();

    auto* objects = component.Face<IAnimPageObjects>(IID_IAnimPageObjects);
    // A second reference besides the component's, so the face surely outlives the page. From the
    // deletion on, its calls must answer E_UNEXPECTED without touching the page.
    objects->AddRef();
    page->Delete();
    page = nullptr;
    EXPECT_EQ(objects->ShowButton("Play"), E_UNEXPECTED);
    auto* dispatcher = component.Face<IAnimMessageDispatcher>(IID_IAnimMessageDispatcher);
    long id = 0;
    EXPECT_EQ(dispatcher->GetDispatcher("Any", &id), E_UNEXPECTED);
    objects->Release();
    component.face->Release();
    component.face = nullptr;
}

TEST_F(PageFace, ARemovedPictureLeavesTheNamesAtOnceAndItsSpritesKeepDrawing)
{
    ASSERT_NE(Start(), nullptr);
    auto* main = component.Face<IAnimPage>(IID_IAnimPage);
    auto* objects = component.Face<IAnimPageObjects>(IID_IAnimPageObjects);
    PDibPicture source(24, 8, 8, 1, 0);
    EXPECT_EQ(main->AddPictureFromDIB("made", source.GetPic(), nullptr, 1, 2), S_OK);
    Picture* made = page->GetProject()->Pic("made", nullptr, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetHotX(), 1);
    ActiveObject* sprite = page->CreateObjectOf("made", 5, 5, 3);
    ASSERT_NE(sprite, nullptr);
    page->DuringRunLoop(0);
    EXPECT_EQ(objects->RemovePicture("made"), S_OK);
    EXPECT_EQ(page->GetProject()->Pic("made", nullptr, 0), nullptr);
    // The sprite still draws from the picture whose name was just removed. If the removal freed
    // the picture at once, these passes would draw from freed memory.
    for (int i = 0; i < 3; ++i)
        page->DuringRunLoop(0);
}

TEST_F(PageFace, NullNamesAndBuffersChangeNothingAndCrashNothing)
{
    ASSERT_NE(Start(), nullptr);
    auto* main = component.Face<IAnimPage>(IID_IAnimPage);
    auto* objects = component.Face<IAnimPageObjects>(IID_IAnimPageObjects);
    auto* dispatcher = component.Face<IAnimMessageDispatcher>(IID_IAnimMessageDispatcher);
    ASSERT_TRUE(main && objects && dispatcher);
    int x = 0, y = 0, state = 0;
    bool has = false;
    char buffer[8] = {};
    KwString text;
    // The results are not compared: what counts is that each call returns and changes nothing. The
    // outputs are real variables, so the null name or text is what is tested.
    objects->ShowObject(nullptr);
    objects->KillObject(nullptr);
    objects->MoveObjectTo(nullptr, 1, 2);
    objects->MenuOn(nullptr);
    objects->MenuOff(nullptr);
    objects->ShowButton(nullptr);
    objects->KillButton(nullptr);
    objects->MoveButtonTo(nullptr, 1, 2);
    objects->DisableButton(nullptr);
    objects->EnableButton(nullptr);
    objects->GetDragRegionOfButton(nullptr, &has, &x, &y, &x, &y);
    objects->GetRDragRegionOfButton(nullptr, &has, &x, &y, &x, &y);
    objects->ButtonSetState(nullptr, OnButton::Inactive);
    objects->ButtonGetState(nullptr, &state);
    objects->ButtonSetStateSet(nullptr, 0);
    objects->ButtonGetStateSet(nullptr, &state);
    objects->ButtonSetPicture(nullptr, 0, OnButton::Inactive, nullptr);
    objects->Text(nullptr, nullptr);
    objects->ShowEdit(nullptr);
    objects->KillEdit(nullptr);
    objects->SetEditText(nullptr, nullptr);
    objects->SetEditRange(nullptr, 0, 1);
    objects->GetEditText(nullptr, buffer, int(sizeof buffer));
    objects->PasteEditText(nullptr, nullptr);
    objects->EnableEdit(nullptr);
    objects->DisableEdit(nullptr);
    objects->IsEditEnabled(nullptr, &state);
    objects->ShowDialog(nullptr);
    objects->KillDialog(nullptr);
    objects->GetGroupPosition(nullptr, &x, &y);
    objects->SetGroupPosition(nullptr, 1, 2);
    objects->RemovePicture(nullptr);
    objects->RecalcFilterPicture(nullptr);
    objects->GetLocalizedText(nullptr, &text);
    objects->ShowRadio(nullptr);
    objects->KillRadio(nullptr);
    main->AddRunnable(nullptr, nullptr);
    main->RemoveRunnable(nullptr);
    long id = 0;
    dispatcher->GetDispatcher(nullptr, &id);
    dispatcher->RequestDispatcher(nullptr, &id);
    dispatcher->UnrequestDispatcher(nullptr, &has);
    // Further passes give anything a null name might have left in the page the chance to fail. The
    // button is still not shown afterwards, so no null name was taken for "Play".
    for (int i = 0; i < 3; ++i)
        page->DuringRunLoop(0);
    EXPECT_EQ(page->GetOnButton("Play"), nullptr);
}

TEST_F(PageFace, MissingButtonsThePagesIUnknownAndTheDataObjectLogTheirLines)
{
    // The test runs twice. The parent skips this branch and starts a child process on the same
    // test; the child makes the calls that log, and the parent then searches the child's output.
    if (InMonitorChild()) {
        // The child ends as a test does, through the fixture's tear-down: leaving the process in
        // the middle of the page's life could stop in the exit handlers while the page still runs.
        ASSERT_NE(Start(), nullptr);
        auto* objects = component.Face<IAnimPageObjects>(IID_IAnimPageObjects);
        int value = 0;
        objects->ButtonSetState("Nowhere", OnButton::Inactive);
        objects->ButtonGetState("Nowhere", &value);
        objects->ButtonSetStateSet("Nowhere", 1);
        objects->ButtonGetStateSet("Nowhere", &value);
        objects->ButtonSetPicture("Nowhere", 0, OnButton::Inactive, "Square");
        void* target = nullptr;
        page->QueryInterface(IID_IDropTarget, &target);
        // Gives back the reference taken by the QueryInterface before it, and produces the Release
        // line the parent looks for.
        page->Release();
        CDataXferObj* data = CDataXferObj::Create();
        data->AddRef();
        FORMATETC in {}, out {};
        DWORD connection = 0;
        data->GetCanonicalFormatEtc(&in, &out);
        data->DAdvise(&in, 0, nullptr, &connection);
        data->DUnadvise(0);
        data->EnumDAdvise(nullptr);
        data->Release();
        EXPECT_NE(target, nullptr);
        return;
    }
    std::string out;
    // The first string names the three logs to be captured. The second is this test's own full
    // name and must be changed along with it, or the child would not run the branch above.
    ASSERT_TRUE(RunInMonitorChild("VivletDLL_Error VivletDLL_Page_IUNK DataObject",
        "PageFace.MissingButtonsThePagesIUnknownAndTheDataObjectLogTheirLines", out)) << out;
    for (const char* method : {"ButtonSetState", "ButtonSetStateSet", "ButtonGetStateSet", "ButtonSetPicture"}) {
        const std::string line =
            std::string("VivletDLL_Error: COAnimPage::CImpIAnimPageObjects::") + method + ": Nowhere not found!";
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // The colon and space after the name matter: without them the search could also match the
    // expected lines of ButtonGetStateSet.
    EXPECT_EQ(out.find("ButtonGetState: "), std::string::npos) << "reading a state logs nothing";
    // The class prefix keeps DAdvise and EnumDAdvise apart; the bare word DAdvise would be found
    // in either line.
    for (const char* line : {"VivletDLL_Page_IUNK: In Page::QueryInterface", "VivletDLL_Page_IUNK: In Page::AddRef",
             "VivletDLL_Page_IUNK: In Page::Release", "DataObject: In CDataXferObj::GetCanonicalFormatEtc",
             "DataObject: In CDataXferObj::DAdvise", "DataObject: In CDataXferObj::EnumDAdvise"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(out.find("DUnadvise"), std::string::npos) << "unadvising logs nothing";
}
