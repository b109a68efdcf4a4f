// Where a list puts its lines: line n lies n line heights below the top of the content, also for
// lists far longer than int arithmetic of places could hold.
#include "FakeCommonObjects.h"

#include "commonobject/CommonObjectCollection.h"
#include "commonobject/CommonObjectEventManager.h"
#include "commonobject/CommonObjectList.h"
#include "commonobject/ListElementData.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Lines of one plain widget each, the size the list asks for.
class WidgetLineFactory : public ListElementFactory {
public:
    using ListElementFactory::ListElementFactory;
    ICommonObjectCollection* CreateElement(ListElementData* data, int x, int y, int width, int height,
                                           ICommonObjectCollection* collection, CommonObjectMask*) override
    {
        if (!collection)
            collection = new CommonObjectCollection(GetManager());
        collection->AddObject(new FakeWidget(GetManager(), x, y, width, height));
        data->SetCollection(collection);
        return collection;
    }
};

// The lines' places from the top down never rise again, and the first ones lie a line height
// apart.
void ExpectPlacesInOrder(ListElementFactory* factory, int lineHeight, const char* where)
{
    SCOPED_TRACE(where);
    long long previous = LLONG_MAX;
    int n = 0, disorders = 0;
    for (ListElementData* data = factory->GetFirstElement(); data; data = data->GetNext(), ++n) {
        ICommonObjectCollection* line = data->GetCollection();
        ASSERT_NE(line, nullptr) << "line " << n + 1;
        const long long y = line->GetPos().y;
        if (n == 1) {
            EXPECT_EQ(previous - y, lineHeight);
        }
        if (y > previous)
            ++disorders;
        previous = y;
    }
    EXPECT_EQ(disorders, 0) << "lines placed above the ones before them";
}

TEST(ListPlaces, SeventyThousandLinesOfTheLargestSpacingStayInOrder)
{
    // The spacing a description can give at most, and more lines than int places could number.
    constexpr int kSpacing = 32767, kLines = 70000;
    CommonObjectEventManager manager{nullptr};
    auto* factory = new WidgetLineFactory(&manager, "Line");
    CommonObjectList list(&manager, factory, kSpacing, 0, 0, 100, 100);
    ListElementData* after = nullptr;
    for (int i = 0; i < kLines; ++i)
        after = factory->AddData(new ListElementData("line", "", false), after);
    list.ArrangeList();
    ExpectPlacesInOrder(factory, kSpacing, "placed whole");
    EXPECT_GT(list.GetViewHeight(), 0);

    // A line going near the top is placed partially: the head moves, the tail stands, and line 1's
    // place is found from a tail line's.
    list.NoteLines(2, 1, 0);
    factory->RemoveElement(factory->GetNthElement(2));
    list.ArrangeList();
    ExpectPlacesInOrder(factory, kSpacing, "placed partially");
    list.ScrollTo(kLines);
    EXPECT_GE(list.GetScrollPosY(), 0);
}

} // namespace
