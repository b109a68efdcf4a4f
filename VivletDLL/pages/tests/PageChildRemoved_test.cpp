#include "ButtonFixture.h"

namespace {

using PageChildRemoved = ButtonFixture;

// A button that calls its callbacks on a child page goes back to its own page when the child goes,
// whether it is on the page or waiting for deletion.
TEST_F(PageChildRemoved, ButtonsCallingAGoneChildPageCallTheirOwnPageAgain)
{
    ButtonTestPage child, other;
    OnButton* shown = Make(10, 10);
    OnButton* queued = Make(50, 10);
    OnButton* elsewhere = Make(90, 10);
    shown->SetCallbackPage(&child);
    queued->SetCallbackPage(&child);
    elsewhere->SetCallbackPage(&other);
    page.RemoveButton(queued);

    page.NotifyChildPageRemoved(&child);
    EXPECT_EQ(shown->GetCallbackPage(), &page);
    EXPECT_NE(queued->GetCallbackPage(), &child) << "a button taken off its page calls no page";
    EXPECT_EQ(elsewhere->GetCallbackPage(), &other);
    shown->Click();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"click"});
    EXPECT_TRUE(child.calls.empty());
}

} // namespace
