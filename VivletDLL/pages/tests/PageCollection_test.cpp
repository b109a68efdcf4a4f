#include "pages/PageCollection.h"

#include "commonobject/COEvent.h"
#include "commonobject/CommonObjectEventManager.h"

#include <gtest/gtest.h>

namespace {

TEST(PageCollection, TakesTheButtonKeyEventsEvenWithoutChildrenAndPassesTheRestOn)
{
    CommonObjectEventManager manager(nullptr);
    PageCollection root(&manager);
    CommonObjectCollection plain(&manager);
    for (unsigned code : {EVT_PAGE_BUTTON_KEY, EVT_PAGE_BUTTON_RKEY})
        EXPECT_EQ(CommonObjectEventManager::SendSimpleEvent(root.GetID(), code, 0L), root.GetID()) << code;
    for (unsigned code : {EVT_PAGE_RELEASE_PICTURES, EVT_PAGE_FLUSH_PICTURES, EVT_PAGE_DESTROYED}) {
        long asPlain = CommonObjectEventManager::SendSimpleEvent(plain.GetID(), code, 0L);
        long asRoot = CommonObjectEventManager::SendSimpleEvent(root.GetID(), code, 0L);
        EXPECT_EQ(asRoot == 0, asPlain == 0) << code;
    }
}

} // namespace
