// A page with a true-colour screen of its own and no window, for the tests of page buttons: it
// records the member callbacks its buttons call, and its sequences record their runs.
#pragma once

#include "imaging/CRectWithZOrder.h"
#include "imaging/PDibPicture.h"
#include "mfc/CString.h"
#include "pages/DynaButton.h"
#include "pages/DynaSeq.h"
#include "pages/OnButton.h"
#include "pages/Page.h"
#include "pages/PageElementState.h"
#include "runtime/ActiveObject.h"
#include "runtime/LiveScreen16M.h"
#include "runtime/Project.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Tests make buttons with the fixture's Make, run the screen with Tick and compare two kinds of
// log: the page's calls, filled by the member callbacks, and a description's runs, filled by its
// sequences. The access class reaches into Page, so that SetUp can attach the fixture's screen
// before a test makes its first button. TearDown uses it to walk the page's button lists and takes
// the buttons off while their pictures still exist.
class PageButtonsTestAccess {
public:
    static void SetScreen(Page& page, LiveScreen* screen) { page.m_screen = screen; }
    static void SetProject(Page& page, Project* project) { page.m_project = project; }
    static PageButtonLists& Lists(Page& page) { return page.m_buttons; }
    static PageElementState& Elements(Page& page) { return page.Elements(); }
};

class ButtonTestPage : public Page {
public:
    void OnDown(void*) { calls.push_back("down"); }
    void OnRDown(void*) { calls.push_back("rdown"); }
    void OnClick(void*) { calls.push_back("click"); }
    void OnRClick(void*) { calls.push_back("rclick"); }
    void OnDouble(void*) { calls.push_back("double"); }
    void OnDoubleR(void*) { calls.push_back("doubler"); }
    void OnCancel(void*) { calls.push_back("cancel"); }
    void OnCancelR(void*) { calls.push_back("cancelr"); }
    void OnInto(void*) { calls.push_back("into"); }
    void OnOutof(void*) { calls.push_back("outof"); }
    void OnCancelDrag(void*) { calls.push_back("canceldrag"); }
    void OnBeginDrag(void*) { calls.push_back("begindrag"); }

    // The cast turns a pointer to a member of this class into the callback type, which no longer
    // says that the member needs a ButtonTestPage. The object a callback is called on must
    // therefore really be one.
    static OnButton::Callback C(void (ButtonTestPage::*f)(void*)) { return static_cast<OnButton::Callback>(f); }
    // With callbackThis set, the words land in that object's calls, and TakeCalls, which reads the
    // fixture's page, does not see them.
    void* GetCallbackThis() override { return callbackThis ? callbackThis : this; }

    std::vector<std::string> calls;
    // The object the callbacks are called on, when not the page itself.
    ButtonTestPage* callbackThis = nullptr;
};

// A sequence that records each run as "<name>/<kind>".
class RecordingSeq : public DynaSeq {
public:
    // The log is borrowed and must outlive the sequence; the name is copied.
    RecordingSeq(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}
    void Execute(Page*, DynaCloneHandler*, SeqKind kind) override
    {
        // The kind is written as its number: a sequence "click" run with kind 2 adds "click/2".
        m_log->push_back(m_name + "/" + std::to_string(int(kind)));
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A description whose sequences record their runs in runs.
class TestDescription : public DynaButton_Scripted {
public:
    explicit TestDescription(const char* name) : DynaButton_Scripted(name) {}
    ~TestDescription() override
    {
        // The sequences are owned through m_sequences, where each stands once however many of the
        // base's fields point to it. The base must not delete them as well.
        for (DynaSeq* s : m_sequences)
            delete s;
    }
    DynaSeq* Seq(const char* name)
    {
        // The sequence keeps the address of runs, so a description has to stay where it was built;
        // a copy's sequences would still write to the first one's log.
        m_sequences.push_back(new RecordingSeq(&runs, name));
        return m_sequences.back();
    }
    // Gives the description every sequence of a button's events.
    void AllSequences()
    {
        // The names match the words of the page's callbacks except for entering and leaving, which
        // are "in" and "out" here but "into" and "outof" there.
        m_downSeq = Seq("down"), m_rDownSeq = Seq("rdown"), m_clickSeq = Seq("click"), m_rClickSeq = Seq("rclick");
        m_doubleClickSeq = Seq("double"), m_rDoubleClickSeq = Seq("doubler");
        m_cancelClickSeq = Seq("cancel"), m_cancelRClickSeq = Seq("cancelr");
        m_inSeq = Seq("in"), m_outSeq = Seq("out"), m_cancelDragSeq = Seq("canceldrag");
        m_beginDragSeq = Seq("begindrag"), m_rBeginDragSeq = Seq("rbegindrag"), m_killSeq = Seq("kill");
    }
    void SetDelays(short initial, short repeat) { m_downInitialDelay = initial, m_downDelay = repeat; }
    std::vector<std::string> runs;

private:
    std::vector<DynaSeq*> m_sequences;
};

class ButtonFixture : public testing::Test {
protected:
    static constexpr int W = 200, H = 150;

    void SetUp() override
    {
        screen.Activate(nullptr, "", nullptr);
        PageButtonsTestAccess::SetScreen(page, &screen);
    }
    void TearDown() override
    {
        auto& lists = PageButtonsTestAccess::Lists(page);
        // The pointers are gathered first, so that the removing loop does not walk a list that
        // RemoveButton may be changing.
        std::vector<OnButton*> left;
        for (auto& [z, button] : lists.byZOrder)
            left.push_back(button);
        for (OnButton* button : left)
            page.RemoveButton(button);
        // Removal is followed by both flushes with a screen update between them. All of it runs in
        // the body of TearDown because the pictures, the screen and the page are destroyed only
        // afterwards.
        page.FlushKilledButtons();
        Tick();
        ActiveObject::FlushDeferredDeletes();
    }

    Picture* Square(int side = 20)
    {
        // The fixture owns the picture and the caller borrows it. The pointer stays good when the
        // vector grows, since only the unique_ptr moves.
        pictures.push_back(std::make_unique<PDibPicture>(24, side, side, 1, 0));
        return pictures.back().get();
    }
    // A button at (x, y) with the given set-0 pictures, callbacks recorded by the page.
    OnButton* Make(int x, int y, std::vector<Picture*> set = {}, short z = 1)
    {
        // Entries without a picture stay null, and pictures beyond kEntries are ignored: a set of
        // two fills p[0] and p[1] and leaves the rest null.
        Picture* p[OnButton::kEntries] = {};
        for (size_t i = 0; i < set.size() && i < OnButton::kEntries; ++i)
            p[i] = set[i];
        OnButton::Callbacks c;
        c.down = ButtonTestPage::C(&ButtonTestPage::OnDown);
        c.rDown = ButtonTestPage::C(&ButtonTestPage::OnRDown);
        c.click = ButtonTestPage::C(&ButtonTestPage::OnClick);
        c.rClick = ButtonTestPage::C(&ButtonTestPage::OnRClick);
        c.doubleClick = ButtonTestPage::C(&ButtonTestPage::OnDouble);
        c.doubleRClick = ButtonTestPage::C(&ButtonTestPage::OnDoubleR);
        c.cancelClick = ButtonTestPage::C(&ButtonTestPage::OnCancel);
        c.cancelRClick = ButtonTestPage::C(&ButtonTestPage::OnCancelR);
        c.into = ButtonTestPage::C(&ButtonTestPage::OnInto);
        c.outof = ButtonTestPage::C(&ButtonTestPage::OnOutof);
        c.cancelDrag = ButtonTestPage::C(&ButtonTestPage::OnCancelDrag);
        return page.SetOnButton(new OnButton(&page, x, y, z, nullptr, nullptr, p, nullptr, c, false));
    }
    // One screen update; the visible buttons register.
    void Tick()
    {
        // Clearing comes before the update, so the visible buttons are those this update
        // registers, with none left over from the one before.
        page.ClearVisibleButtons();
        UpdateRectList list;
        // The time goes up before it is passed: it starts at 1, so the first Tick hands over 2 and
        // the second 3.
        screen.UpdateObjects(&list, screen.GetPicture(), ++time);
        CRectWithZOrder::KillAll(&list);
    }
    // A description that lives as long as the test's buttons.
    TestDescription& Describe(const char* name)
    {
        // Held by pointer, so the returned reference survives later calls of Describe.
        descriptions.push_back(std::make_unique<TestDescription>(name));
        descriptions.back()->AllSequences();
        return *descriptions.back();
    }
    void MouseAt(int x, int y)
    {
        page.SetMousePosX(short(x));
        page.SetMousePosY(short(y));
    }
    std::vector<std::string> TakeCalls()
    {
        // The swap leaves the page's list empty: after a down and a click the first call returns
        // both words, and a second call at once returns none.
        std::vector<std::string> calls;
        calls.swap(page.calls);
        return calls;
    }

    // Declared before the page, hence destroyed after it, so buttons still on the page never
    // outlive their descriptions.
    std::vector<std::unique_ptr<TestDescription>> descriptions;
    // An empty project for the widgets that need one; the page does not own it.
    Project project;
    ButtonTestPage page;
    // The screen takes the page's address, so it is declared after the page and is destroyed
    // before it.
    LiveScreen16M screen{nullptr, W, H, &page};
    std::vector<std::unique_ptr<PDibPicture>> pictures;
    unsigned long time = 1;
};
