// A running page for the list tests: a standard or tree list control at (10, 10), 100 x 60, lines
// 20 high (three visible), normal lines blue, selected lines red; a recording listener; the keys
// delivered as the page delivers them to its focused field.
#pragma once

#include "WidgetPage.h"

#include "commonobject/COStandardList.h"
#include "commonobject/CommonObjectList.h"
#include "commonobject/ListElementStandardFactory.h"
#include "commonobject/ListElementTreeViewFactory.h"
#include "win32/Input.h"
#include "win32/LogSink.h"
#include "win32/Messages.h"

#include <string>
#include <vector>

class ListPage : public WidgetPage {
protected:
    static constexpr long kNormal = 0x000000FF, kSelected = 0x00FF0000;
    static constexpr Rgb kBlue{0, 0, 255}, kRed{255, 0, 0};

    std::vector<ButtonAt> Buttons() override { return {}; }

    void SetUp() override
    {
        WidgetPage::SetUp();
        for (const char* name : {"icon_treeplus", "icon_treeminus"})
            AddPicture(name, 8, 8, {0, 255, 0});
        for (const char* name : {"icon_treeangle", "icon_treeline", "icon_treecircle", "doc"})
            AddPicture(name, 4, 4, {255, 255, 0});
        listener = Keep(new RecordingObject);
    }

    template <class List = COStandardList> List* MakeList(const std::vector<const char*>& texts, bool multiple = false)
    {
        auto* made = Keep(new List(manager));
        made->Init(10, 10, 100, 60, "Line", 20, kNormal, kSelected, -1, -1, multiple, -1, -1);
        made->RequestListEvents(listener->GetID());
        for (const char* text : texts)
            made->AddData(text, "", 0, true, false);
        made->ArrangeList();
        Tick();
        return made;
    }

public:
    // The line texts in chain order.
    static std::vector<std::string> Texts(ListElementFactory* factory)
    {
        std::vector<std::string> texts;
        for (ListElementData* data = factory->GetFirstElement(); data; data = data->GetNext())
            texts.push_back(data->GetText());
        return texts;
    }
    // The indices of the checked lines.
    static std::vector<int> Checked(ListElementFactory* factory)
    {
        std::vector<int> lines;
        int index = 0;
        for (ListElementData* data = factory->GetFirstElement(); data; data = data->GetNext()) {
            ++index;
            if (data->GetChecked())
                lines.push_back(index);
        }
        return lines;
    }
protected:
    // The data words of the listener's events of one code.
    std::vector<long> Events(unsigned code)
    {
        std::vector<long> values;
        for (const SeenEvent& e : listener->seen)
            if (e.code == code)
                values.push_back(long(e.data));
        return values;
    }

    static void Key(TextEdit* field, unsigned key, long data = 0)
    {
        bool handled = false;
        field->DispatchKeyboardMessage(WM_KEYDOWN, key, data, handled);
    }
    static void Char(TextEdit* field, char c, long data = 0)
    {
        bool handled = false;
        field->DispatchKeyboardMessage(WM_CHAR, static_cast<unsigned char>(c), data, handled);
    }
    // A modifier held or let go through the headless display, as the keyboard would.
    void Hold(SDL_Keycode key, bool down)
    {
        vivlet::test::PressKey(page->GetPageWindow(), key, down);
        Tick();
    }
    // A click on a line's mask as the page delivers it.
    static void ClickLine(ListElementData* data)
    {
        CommonObjectEventManager::staticSendEvent(0, data->GetMaskID(), EVT_CO_CLICKED, nullptr, 0, 0);
    }

    RecordingObject* listener = nullptr;
};
