/*
 * Checks, without a page, that a hook on a root collection gathers the picture names sent to it as
 * events, and what such events return before and after it is installed.
 */
#include "FakeCommonObjects.h"

#include "commonobject/CommonObjectCollection.h"
#include "commonobject/PictureReleaseHook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const PictureReleaseHook& hook)
{
    std::vector<std::string> names;
    // GetNext returns the current entry and moves pos on; pos becomes null after the last entry,
    // which ends the loop.
    for (POSITION pos = hook.GetNames().GetHeadPosition(); pos;)
        names.emplace_back(static_cast<const char*>(hook.GetNames().GetNext(pos)));
    return names;
}

TEST(PictureReleaseHook, IsInstalledWhenTheFirstNameFindsNoHookAndGathersLatestFirst)
{
    CommonObjectEventManager manager(nullptr);
    CommonObjectCollection root(&manager);
    char a[] = "a";
    EXPECT_EQ(CommonObjectEventManager::SendSimpleEvent(root.GetID(), EVT_PAGE_ADD_RELEASE_PICTURE,
                  reinterpret_cast<long>(a)),
        0);
    auto* hook = static_cast<PictureReleaseHook*>(root.AddHook(new PictureReleaseHook));
    ASSERT_NE(hook, nullptr);
    // A new name goes to the front of the list, so a, b, c reads back as c, b, a.
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(root.SendEvent(root.GetID(), EVT_PAGE_ADD_RELEASE_PICTURE, const_cast<char*>(name), 0), root.GetID());
    EXPECT_EQ(Names(*hook), (std::vector<std::string>{"c", "b", "a"}));

    // Without a page nothing is released, and other events pass the hook.
    EXPECT_NE(CommonObjectEventManager::SendSimpleEvent(root.GetID(), EVT_PAGE_RELEASE_PICTURES, 0L), 0);
    EXPECT_EQ(Names(*hook).size(), 3u);
    EXPECT_EQ(CommonObjectEventManager::SendSimpleEvent(root.GetID(), EVT_PAGE_BUTTON_KEY, 0L), 0);
}

} // namespace
