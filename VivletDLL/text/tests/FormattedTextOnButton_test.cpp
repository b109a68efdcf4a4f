// The button over an edited text on a shown page: clicks through the headless display place the
// caret and select words and paragraphs, a press inside the selection runs the OLE drag loop in
// which the page's drop target calls back into the same button, text moves within a document
// and between documents, and foreign data objects drop variables, colours, fonts and links.
#include "EditorKeys.h"
#include "FormattedEditPage.h"

#include "core/KwClipboard.h"
#include "core/Parameter.h"
#include "pages/PageDropTarget.h"

#include "com/DataObject.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vivlet::test;

namespace {

// A data object of another program: it hands out a fresh block for each GetData, owned by a
// counting release owner, and takes nothing back.
class ForeignData : public IDataObject {
public:
    struct Owner : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            ++released;
            return --refs;
        }
        ULONG refs = 0;
        int released = 0;
    };

    void Offer(const char* formatName, const std::string& content)
    {
        blocks[formatName ? RegisterClipboardFormatA(formatName) : CF_TEXT] = content;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        auto it = blocks.find(format->cfFormat);
        if (it == blocks.end())
            return DV_E_FORMATETC;
        ++handedOut;
        KwClipboard::SetMediumDataHGlobal(medium, static_cast<unsigned>(it->second.size() + 1),
                                          const_cast<char*>(it->second.c_str()));
        // The block itself: freed with the owner's release by whoever took it.
        blocksHandedOut.push_back(medium->hGlobal);
        owner.AddRef();
        medium->pUnkForRelease = &owner;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return blocks.count(format->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override
    {
        ++givenBack;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    ~ForeignData()
    {
        for (HGLOBAL block : blocksHandedOut)
            GlobalFree(block);
    }

    std::map<UINT, std::string> blocks;
    std::vector<HGLOBAL> blocksHandedOut;
    Owner owner;
    int handedOut = 0;
    int givenBack = 0;
};

std::string Quoted(const char* text)
{
    return static_cast<const char*>(Parameter::Quote(text));
}

std::string Params(std::initializer_list<std::pair<const char*, std::string>> values)
{
    std::string text;
    for (const auto& [tag, value] : values)
        text += std::string(tag) + "=" + value + ";";
    return text;
}

class FormattedButton : public FormattedEditPage {
public:
    // Drops the data on the point of the field through the page's drop target: enter, one drag
    // over, then the drop (or a leave when the check offered nothing). The check's effect. The
    // page's mouse rests on the drop point, or where pointer says.
    DWORD Drop(FormattedTextEdit* editor, FormattedText::Position at, IDataObject* data, DWORD& dropped,
               const POINT* pointer = nullptr)
    {
        const POINT p = PagePoint(editor, at);
        MoveTo(pointer ? *pointer : p);
        PageDropTarget& target = page->GetDropTarget();
        // A drop's point is on the screen, as another program hands it in.
        POINT screen{p.x, H - 1 - p.y};
        ClientToScreen(page->GetPageWindow(), &screen);
        POINTL point{screen.x, screen.y};
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        target.DragEnter(data, MK_LBUTTON, point, &effect);
        DWORD checked = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        target.DragOver(MK_LBUTTON, point, &checked);
        dropped = checked;
        // The drag loop drops only where the last check offered an effect.
        if (checked != DROPEFFECT_NONE)
            target.Drop(data, 0, point, &dropped);
        else
            target.DragLeave();
        return checked;
    }
    // Presses inside the field's selection at the position; the drag loop then runs the steps
    // the hook's BeginDrag injects.
    void PressToDrag(FormattedTextEdit* editor, FormattedText::Position at)
    {
        // Never twice on one pixel: a press there again in time would be a double click.
        const POINT p = PagePoint(editor, at, 1 + presses++ % 2);
        MoveTo(p);
        Press(p, true);
    }
    // Injected from inside the drag loop: no tick, the loop takes the events.
    void InjectMove(POINT p) { MoveMouse(page->GetPageWindow(), p.x, H - 1 - p.y); }
    int presses = 0;
    void InjectRelease(POINT p) { PressMouse(page->GetPageWindow(), p.x, H - 1 - p.y, SDL_BUTTON_LEFT, false); }
    // After a drag that the field's text or the field itself did not live through: the field
    // "Field", opened again, is idle and takes keys, and both fields keep their final paragraph.
    void FieldGoesOn(FormattedTextEdit* aside, const std::string& name)
    {
        auto* again = static_cast<FormattedTextEdit*>(page->Edit("Field"));
        ASSERT_NE(again, nullptr) << name;
        Doc(again)->SetReplaceTextExit(&hooks["Field"]);
        EXPECT_FALSE(again->GetOnButton()->IsDraggingSelection()) << name;
        EXPECT_EQ(Doc(again)->GetNumOfMarkers(), 1) << name;
        Do("C-End 'z'");
        EXPECT_EQ(FinalParagraphBroken(*Doc(again)), "") << name;
        EXPECT_EQ(FinalParagraphBroken(*Doc(aside)), "") << name;
    }
    // Presses inside the field's selection at the position and drags it to the point, where it
    // lets go, with Shift held from the drag's start on when shift is set; onBeginDrag is that of
    // the field's hook.
    void DragTo(std::function<void()>& onBeginDrag, FormattedTextEdit* editor, FormattedText::Position press, POINT to,
                bool shift)
    {
        onBeginDrag = [this, to, shift] {
            if (shift)
                PressKey(page->GetPageWindow(), SDLK_LSHIFT, true);
            InjectMove(to);
            InjectRelease(to);
        };
        PressToDrag(editor, press);
        PressKey(page->GetPageWindow(), SDLK_LSHIFT, false);
        Tick();
        onBeginDrag = nullptr;
    }
};

} // namespace

TEST_F(FormattedButton, ClicksPlaceTheCaretAndRepeatedClicksSelectWordsThenParagraphs)
{
    FormattedTextEdit* editor = Open("Field", "one two\nzz");
    FormattedTextEdit* aside = Open("Aside", "aside");
    ASSERT_EQ(page->GetKeyboardEditor(), aside);
    const POINT p = PagePoint(editor, FormattedText::Position(0, 5));
    ClickAt(p);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.5-0.5");
    EXPECT_EQ(page->GetKeyboardEditor(), editor) << "a click gives the field the focus";
    Press(p, true);
    Press(p, false);
    EXPECT_EQ(editor->GetOnButton()->GetClickCount(), 1);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.4-0.7") << "the word";
    Press(p, true);
    Press(p, false);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.0-0.8") << "the paragraph";
    Press(p, true);
    Press(p, false);
    EXPECT_EQ(editor->GetOnButton()->GetClickCount(), 2) << "further clicks stay with paragraphs";
    EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1);
}

TEST_F(FormattedButton, HoldingTheButtonSelectsAndKeepsTheMouse)
{
    FormattedTextEdit* editor = Open("Field", "one two three");
    FormattedTextOnButton* button = editor->GetOnButton();
    const POINT from = PagePoint(editor, FormattedText::Position(0, 1));
    MoveTo(from);
    Press(from, true);
    EXPECT_EQ(button->GetState(), OnButton::Active);
    EXPECT_EQ(button->IsAt(-500, -500), 1) << "the held button keeps the pointer";
    EXPECT_FALSE(button->CheckOut(-500, -500));
    MoveTo(PagePoint(editor, FormattedText::Position(0, 9)));
    // The page repeats the press of a held button once it has been held a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Tick();
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.1-0.9") << "the selection follows the pointer";
    Press(PagePoint(editor, FormattedText::Position(0, 9)), false);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.1-0.9");
    EXPECT_NE(button->GetState(), OnButton::Active);
    EXPECT_EQ(button->IsAt(-500, -500), 0);
}

TEST_F(FormattedButton, ShiftExtendsAndCtrlSelectsByWords)
{
    FormattedTextEdit* editor = Open("Field", "one two three");
    ClickAt(PagePoint(editor, FormattedText::Position(0, 1)));
    Modifiers(false, true, true);
    ClickAt(PagePoint(editor, FormattedText::Position(0, 9)));
    Modifiers(false, true, false);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.1-0.9");
    Modifiers(true, false, true);
    ClickAt(PagePoint(editor, FormattedText::Position(0, 11)));
    Modifiers(true, false, false);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.8-0.13") << "the word at the click";
}

TEST_F(FormattedButton, ARightClickMovesTheCaretOutsideTheSelectionAndReachesTheHook)
{
    FormattedTextEdit* editor = Open("Field", "one two three");
    RecordingHook& hook = hooks["Field"];
    Doc(editor)->SetMarker(Range(0, 4, 0, 7), 0);
    ClickAt(PagePoint(editor, FormattedText::Position(0, 5)), SDL_BUTTON_RIGHT);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.4-0.7") << "inside, the selection stays";
    EXPECT_EQ(hook.rClicks, 1);
    ClickAt(PagePoint(editor, FormattedText::Position(0, 10)), SDL_BUTTON_RIGHT);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.10-0.10");
    EXPECT_EQ(hook.rClicks, 2);
    EXPECT_EQ(page->GetKeyboardEditor(), editor);
}

TEST_F(FormattedButton, APressInsideTheSelectionRunsTheDragLoopAndAReleaseThereLeavesACaret)
{
    FormattedTextEdit* editor = Open("Field", "one two three");
    RecordingHook& hook = hooks["Field"];
    Doc(editor)->SetMarker(Range(0, 4, 0, 7), 0);
    static FormattedButton* self;
    static POINT at;
    self = this;
    at = PagePoint(editor, FormattedText::Position(0, 5));
    hook.onBeginDrag = [&] {
        EXPECT_TRUE(editor->GetOnButton()->IsDraggingSelection());
        EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 2);
        EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(1)), "0.4-0.7");
        // The pointer rests a moment (the loop asks the target again meanwhile), then lets go.
        page->SetTimerDirect(120, [](unsigned long) { self->InjectRelease(at); }, 0, nullptr);
    };
    PressToDrag(editor, FormattedText::Position(0, 5));
    EXPECT_GT(hook.markerMovesInDrag, 0) << "the drop target called back into this button inside the loop";
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.5-0.5");
    EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1);
    EXPECT_EQ(Shown(*Doc(editor)), "one two three/|");
    EXPECT_EQ(hook.log, "") << "nothing replaced";
    EXPECT_FALSE(editor->GetOnButton()->IsDraggingSelection());
}

namespace {

struct MoveRow {
    const char* name;
    const char* text;
    FormattedText::Marker selection;
    int press;   // index inside the selection
    int dropAt;  // index of the drop point
    bool ctrl;
    const char* shown;
    const char* marker;
    const char* hook;
    int keys;
};

void PrintTo(const MoveRow& row, std::ostream* out)
{
    *out << row.name;
}

const MoveRow kMoveRows[] = {
    {"forward inserts then removes the source", "ab cd ef", Range(0, 0, 0, 2), 1, 6, false, " cd abef/|", "0.6-0.6",
     "2@0.6-0.6 2@0.0-0.2 ", 1},
    {"backward inserts then removes the source", "ab cd ef", Range(0, 6, 0, 8), 7, 0, false, "efab cd /|", "0.2-0.2",
     "2@0.0-0.0 2@0.8-0.10 ", 1},
    {"with ctrl the text is copied", "ab cd ef", Range(0, 0, 0, 2), 1, 6, true, "ab cd abef/|", "0.8-0.8",
     "2@0.6-0.6 ", 1},
    {"inside the dragged selection only the caret moves", "ab cd ef", Range(0, 0, 0, 5), 1, 4, false,
     "ab cd ef/|", "0.4-0.4", "", 0},
};

class FormattedMoves : public FormattedButton, public testing::WithParamInterface<MoveRow> { };

} // namespace

TEST_P(FormattedMoves, Row)
{
    const MoveRow& row = GetParam();
    FormattedTextEdit* editor = Open("Field", row.text);
    RecordingHook& hook = hooks["Field"];
    Doc(editor)->SetMarker(row.selection, 0);
    const POINT drop = PagePoint(editor, FormattedText::Position(0, row.dropAt));
    hook.onBeginDrag = [&] {
        if (row.ctrl)
            PressKey(page->GetPageWindow(), SDLK_LCTRL, true);
        InjectMove(drop);
        InjectRelease(drop);
    };
    PressToDrag(editor, FormattedText::Position(0, row.press));
    PressKey(page->GetPageWindow(), SDLK_LCTRL, false);
    Tick();
    EXPECT_EQ(Shown(*Doc(editor)), row.shown);
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), row.marker);
    EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1);
    EXPECT_EQ(hook.log, row.hook);
    EXPECT_EQ(editor->GetKeysEntered(), row.keys) << "a drop that inserts counts a stroke";
}

INSTANTIATE_TEST_SUITE_P(Table, FormattedMoves, testing::ValuesIn(kMoveRows),
                         [](const testing::TestParamInfo<MoveRow>& info) { return RowName(info.param.name); });

TEST_F(FormattedButton, ADragIntoAnotherTextCopiesItAndWithShiftMovesIt)
{
    FormattedTextEdit* aside = Open("Aside", "zz");
    FormattedTextEdit* editor = Open("Field", "ab cd");
    Doc(editor)->SetMarker(Range(0, 0, 0, 2), 0);
    const POINT target = PagePoint(aside, FormattedText::Position(0, 1));
    hooks["Field"].onBeginDrag = [&] {
        InjectMove(target);
        InjectRelease(target);
    };
    PressToDrag(editor, FormattedText::Position(0, 1));
    EXPECT_EQ(Shown(*Doc(aside)), "zabz/|");
    EXPECT_EQ(hooks["Aside"].log, "2@0.1-0.1 ");
    EXPECT_EQ(Shown(*Doc(editor)), "ab cd/|") << "a copy";
    EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1);
    EXPECT_EQ(aside->GetKeysEntered(), 1);

    Doc(editor)->SetMarker(Range(0, 3, 0, 5), 0);
    hooks["Field"].onBeginDrag = [&] {
        PressKey(page->GetPageWindow(), SDLK_LSHIFT, true);
        InjectMove(target);
        InjectRelease(target);
    };
    PressToDrag(editor, FormattedText::Position(0, 4));
    PressKey(page->GetPageWindow(), SDLK_LSHIFT, false);
    Tick();
    EXPECT_EQ(Shown(*Doc(aside)), "zcdabz/|");
    EXPECT_EQ(Shown(*Doc(editor)), "ab /|") << "the source removes what moved";
    EXPECT_EQ(hooks["Field"].log, "2@0.3-0.5 ");
}

// A host that keeps its field to a length refuses what would make it longer: a move's text goes
// in first, in either direction, so a move in a full field leaves its source where it was.
TEST_F(FormattedButton, AMoveWithinATextThatTheHostRefusesLosesNothing)
{
    struct Row {
        const char* name;
        FormattedText::Marker selection;
        int press, dropAt;
        int refuseInsertions; // besides those past the limit
        const char* shown;
        const char* marker;
        int refused;
    } rows[] = {
        {"forward, the insertion refused", Range(0, 0, 0, 2), 1, 8, 0, "ab cd ef/|", "0.0-0.2", 1},
        {"backward, no room for the insertion", Range(0, 6, 0, 8), 7, 0, 0, "ab cd ef/|", "0.6-0.8", 1},
        {"backward, the insertion refused", Range(0, 6, 0, 8), 7, 0, 1, "ab cd ef/|", "0.6-0.8", 1},
    };
    for (const Row& row : rows) {
        FormattedTextEdit* editor = Open("Field", "ab cd ef");
        FormattedText* text = Doc(editor);
        LimitedHost host(*text, 8);
        host.refuseInsertions = row.refuseInsertions;
        text->SetReplaceTextExit(&host);
        text->SetMarker(row.selection, 0);
        const POINT drop = PagePoint(editor, FormattedText::Position(0, row.dropAt));
        host.onBeginDrag = [&] {
            InjectMove(drop);
            InjectRelease(drop);
        };
        PressToDrag(editor, FormattedText::Position(0, row.press));
        Tick();
        EXPECT_EQ(Shown(*text), row.shown) << row.name;
        EXPECT_EQ(MarkerText(text->GetMarker(0)), row.marker) << row.name;
        EXPECT_EQ(text->GetNumOfMarkers(), 1) << row.name;
        EXPECT_EQ(host.refused, row.refused) << row.name;
        EXPECT_EQ(FinalParagraphBroken(*text), "") << row.name;
        text->SetReplaceTextExit(&hooks["Field"]);
    }
}

// A full field refuses a Shift drop: a drag from another field keeps its text there, and
// another program is told that nothing moved.
TEST_F(FormattedButton, AMoveIntoAFullFieldLeavesTheSourceAndTheDropSaysSo)
{
    FormattedTextEdit* aside = Open("Aside", "zz");
    LimitedHost full(*Doc(aside), 2);
    Doc(aside)->SetReplaceTextExit(&full);
    FormattedTextEdit* editor = Open("Field", "ab cd");
    Doc(editor)->SetMarker(Range(0, 0, 0, 2), 0);
    const POINT target = PagePoint(aside, FormattedText::Position(0, 1));
    hooks["Field"].onBeginDrag = [&] {
        PressKey(page->GetPageWindow(), SDLK_LSHIFT, true);
        InjectMove(target);
        InjectRelease(target);
    };
    PressToDrag(editor, FormattedText::Position(0, 1));
    PressKey(page->GetPageWindow(), SDLK_LSHIFT, false);
    Tick();
    EXPECT_EQ(Shown(*Doc(aside)), "zz/|");
    EXPECT_EQ(full.refused, 1);
    EXPECT_EQ(Shown(*Doc(editor)), "ab cd/|") << "nothing arrived, so nothing leaves";
    EXPECT_EQ(hooks["Field"].log, "");
    EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1);

    ForeignData words;
    words.Offer(nullptr, "moved words");
    Modifiers(false, true, true);
    DWORD dropped = 0;
    EXPECT_EQ(Drop(aside, FormattedText::Position(0, 1), &words, dropped), DWORD(DROPEFFECT_MOVE));
    Modifiers(false, true, false);
    EXPECT_EQ(dropped, DWORD(DROPEFFECT_NONE)) << "the other program must not delete what never arrived";
    EXPECT_EQ(Shown(*Doc(aside)), "zz/|");
    full.limit = 20;
    Modifiers(false, true, true);
    Drop(aside, FormattedText::Position(0, 1), &words, dropped);
    Modifiers(false, true, false);
    EXPECT_EQ(dropped, DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(Shown(*Doc(aside)), "zmoved wordsz/|");
    Doc(aside)->SetReplaceTextExit(&hooks["Aside"]);
}

// The pointer reaches the other text and lets go before the drag loop's first turn, so the
// source never hears a drag over it: after the move its caret stands where the removal left it.
TEST_F(FormattedButton, AfterAQuickMoveIntoAnotherTextTheCaretStandsWhereTheTextWent)
{
    struct Row {
        FormattedText::Marker selection;
        int press;
        const char* typed;
    } rows[] = {
        {Range(0, 3, 0, 5), 4, "ab X ef/|"},
        {Range(0, 0, 0, 8), 4, "X/|"},
        {Range(0, 6, 0, 8), 7, "ab cd X/|"},
        {Range(0, 0, 1, 0), 1, "X/|"},
    };
    for (const Row& row : rows) {
        FormattedTextEdit* aside = Open("Aside", "zz");
        FormattedTextEdit* editor = Open("Field", "ab cd ef");
        Doc(editor)->SetMarker(row.selection, 0);
        const POINT target = PagePoint(aside, FormattedText::Position(0, 1));
        hooks["Field"].onBeginDrag = [&] {
            PressKey(page->GetPageWindow(), SDLK_LSHIFT, true);
            InjectMove(target);
            InjectRelease(target);
        };
        PressToDrag(editor, FormattedText::Position(0, row.press));
        PressKey(page->GetPageWindow(), SDLK_LSHIFT, false);
        Tick();
        const std::string name = MarkerText(row.selection);
        EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1) << name;
        EXPECT_EQ(FinalParagraphBroken(*Doc(editor)), "") << name;
        ASSERT_EQ(page->GetKeyboardEditor(), editor) << name;
        Do("'X'");
        EXPECT_EQ(Shown(*Doc(editor)), row.typed) << name;
        EXPECT_EQ(FinalParagraphBroken(*Doc(editor)), "") << name;
        hooks["Field"].onBeginDrag = nullptr;
    }
}

TEST_F(FormattedButton, ADragThatLeavesItsTextAndComesBackInsertsNothing)
{
    static FormattedButton* self;
    static POINT back;
    self = this;
    FormattedTextEdit* editor = Open("Field", "ab cd ef");
    Doc(editor)->SetMarker(Range(0, 0, 0, 2), 0);
    back = PagePoint(editor, FormattedText::Position(0, 6));
    // Over the text, away beside it, back over it, and the release there; each step once the
    // loop has asked the target about the one before.
    hooks["Field"].onBeginDrag = [&] {
        InjectMove(PagePoint(editor, FormattedText::Position(0, 4)));
        page->SetTimerDirect(150, [](unsigned long) {
            self->InjectMove(POINT{230, 150});
            self->page->SetTimerDirect(150, [](unsigned long) {
                self->InjectMove(back);
                self->page->SetTimerDirect(150, [](unsigned long) { self->InjectRelease(back); }, 0, nullptr);
            }, 0, nullptr);
        }, 0, nullptr);
    };
    PressToDrag(editor, FormattedText::Position(0, 1));
    EXPECT_EQ(Shown(*Doc(editor)), "ab cd ef/|");
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.6-0.6") << "the caret at the drop point";
    EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1);
    EXPECT_EQ(hooks["Field"].log, "");
}

TEST_F(FormattedButton, VariableFieldsDropTheirValueOrWithShiftTheirPlaceholder)
{
    FormattedTextEdit* editor = Open("Field", "ab");
    Doc(editor)->SetMarker(Range(0, 1, 0, 1), 0);
    ForeignData one;
    one.Offer("KwVariableField", Params({{"VarCount", "1"}, {"VarName_0", Quoted("City")}, {"VarContent_0", Quoted("Rome")}}));
    DWORD dropped = 0;
    EXPECT_EQ(Drop(editor, FormattedText::Position(0, 1), &one, dropped), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(dropped, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(Shown(*Doc(editor)), "aRomeb/|");
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.5-0.5");

    Modifiers(false, true, true);
    EXPECT_EQ(Drop(editor, FormattedText::Position(0, 0), &one, dropped), DWORD(DROPEFFECT_LINK))
        << "the drop goes to the caret, wherever the pointer is";
    Modifiers(false, true, false);
    EXPECT_EQ(dropped, DWORD(DROPEFFECT_LINK));
    EXPECT_EQ(Shown(*Doc(editor)), "aRome%%City%%b/|");
    EXPECT_EQ(hooks["Field"].log, "2@0.1-0.1 2@0.5-0.5 ");
    EXPECT_EQ(editor->GetKeysEntered(), 2);

    ForeignData two;
    two.Offer("KwVariableField", Params({{"VarCount", "2"}, {"VarName_0", Quoted("City")}, {"VarContent_0", Quoted("Rome")}}));
    Drop(editor, FormattedText::Position(0, 0), &two, dropped);
    EXPECT_EQ(Shown(*Doc(editor)), "aRome%%City%%b/|") << "only one variable is taken";
    for (ForeignData* data : {&one, &two}) {
        EXPECT_EQ(data->owner.released, data->handedOut) << "every medium is released";
        EXPECT_EQ(data->givenBack, 0) << "none is handed back";
    }
}

TEST_F(FormattedButton, ColourFontAndLinkChoicesFormatTheSelectionOrTheCaret)
{
    FormattedTextEdit* editor = Open("Field", "abc");
    ForeignData colour;
    colour.Offer("KwFarbwahl", Params({{"COLOR", std::to_string(0x00FF00)}, {"COLVAL", "true"}}));
    Doc(editor)->SetMarker(Range(0, 1, 0, 1), 0);
    DWORD dropped = 0;
    EXPECT_EQ(Drop(editor, FormattedText::Position(0, 2), &colour, dropped), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(Doc(editor)->GetCursor().color, 0x00FF00u) << "a caret takes the colour";
    EXPECT_NE(Doc(editor)->GetFont(FormattedText::Position(0, 1)).color, 0x00FF00u) << "the text does not";
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.1-0.1") << "the drop point does not matter";

    ForeignData font;
    font.Offer("KwFontauswahl", Params({{"BOLD", "700"}, {"BOLDVAL", "true"}, {"FONT", Quoted("Courier New")}}));
    Doc(editor)->SetMarker(Range(0, 0, 0, 2), 0);
    Drop(editor, FormattedText::Position(0, 2), &font, dropped);
    FormattedText::Font made = Doc(editor)->GetFont(FormattedText::Position(0, 1));
    EXPECT_EQ(made.logFont.lfWeight, 700);
    EXPECT_STREQ(made.logFont.lfFaceName, "Arial") << "without FONTVAL the face stays";
    EXPECT_EQ(Doc(editor)->GetFont(FormattedText::Position(0, 2)).logFont.lfWeight, 400);

    ForeignData link;
    link.Offer("KwHyperlink", "\"https://example.org/\"");
    link.Offer("KwFarbwahl", Params({{"COLOR", "255"}, {"COLVAL", "true"}}));
    Drop(editor, FormattedText::Position(0, 2), &link, dropped);
    FormattedText::Font linked = Doc(editor)->GetFont(FormattedText::Position(0, 0));
    ASSERT_NE(linked.link, nullptr) << "the link decides over the colour";
    EXPECT_STREQ(linked.link->GetLink(), "https://example.org/");
    EXPECT_NE(linked.color, 255u);
    EXPECT_EQ(hooks["Field"].log, "0@0.0-0.2 0@0.0-0.2 ");
    for (ForeignData* data : {&colour, &font, &link})
        EXPECT_EQ(data->owner.released, data->handedOut);
}

// A colour, font or link choice is a character format: dropped at a caret on an empty line, or on
// a selection that ends at the next line's start, it leaves every line's alignment and bullet.
TEST_F(FormattedButton, CharacterChoicesLeaveTheParagraphFormats)
{
    const std::pair<const char*, std::string> choices[] = {
        {"KwFarbwahl", Params({{"COLOR", "255"}, {"COLVAL", "true"}})},
        {"KwFontauswahl", Params({{"BOLD", "700"}, {"BOLDVAL", "true"}, {"FONT", Quoted("Courier New")}, {"FONTVAL", "true"}})},
        {"KwHyperlink", "\"https://example.org/\""},
    };
    const FormattedText::Marker selections[] = {Range(1, 0, 1, 0), Range(0, 0, 1, 0), Range(2, 1, 3, 0)};
    for (const auto& [format, block] : choices)
        for (const FormattedText::Marker& selection : selections) {
            FormattedTextEdit* editor = Open("Memo", "{\\rtf1\\pard\\qc one\\par\\pard\\ql\\par two\\par{\\pntext\\'b7\\tab}"
                                                     "{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li360 three\\par}");
            ASSERT_NE(editor, nullptr);
            FormattedText* text = Doc(editor);
            const std::string formats = ParagraphFormats(*text);
            text->SetMarker(selection, 0);
            ForeignData choice;
            choice.Offer(format, block);
            DWORD dropped = 0;
            Drop(editor, FormattedText::Position(0, 1), &choice, dropped);
            EXPECT_EQ(ParagraphFormats(*text), formats) << format << " " << MarkerText(selection);
        }
}

// A host that undoes and steers the drag loop from its BeginDrag.
// Drops of each choice on a selection that reaches into the final paragraph (as select all
// makes it), in plain and RTF fields: the lines stay as they were, and the host's undo gives
// back the text before.
TEST_F(FormattedButton, ChoicesDroppedOnASelectionIntoTheFinalParagraphAddNoLineAndAreUndone)
{
    const std::pair<const char*, std::string> choices[] = {
        {"KwFarbwahl", Params({{"COLOR", "255"}, {"COLVAL", "true"}})},
        {"KwFontauswahl", Params({{"BOLD", "700"}, {"BOLDVAL", "true"}, {"FONT", Quoted("Courier New")}, {"FONTVAL", "true"}})},
        {"KwHyperlink", "\"https://example.org/\""},
    };
    for (const char* field : {"Field", "Memo"}) {
        FormattedTextEdit* editor = Open(field, std::string(field) == "Field" ? "ab" : "{\\rtf1 ab}");
        ASSERT_NE(editor, nullptr);
        FormattedText* text = Doc(editor);
        UndoingHost host(*text);
        text->SetReplaceTextExit(&host);
        const std::string shown = Shown(*text), formats = ParagraphFormats(*text);
        for (const auto& [format, block] : choices) {
            text->MarkAll();
            ForeignData choice;
            choice.Offer(format, block);
            DWORD dropped = 0;
            Drop(editor, FormattedText::Position(0, 1), &choice, dropped);
            EXPECT_EQ(Shown(*text), shown) << field << " " << format;
            EXPECT_EQ(FinalParagraphBroken(*text), "") << field << " " << format;
            host.NextKey();
        }
        for (const auto& [format, block] : choices) {
            host.Undo();
            EXPECT_EQ(Shown(*text), shown) << field << " " << format << " undone";
            EXPECT_EQ(ParagraphFormats(*text), formats) << field << " " << format << " undone";
        }
        EXPECT_EQ(host.Steps(), 0u);
        text->SetReplaceTextExit(&hooks[field]);
    }
}

// A selection that reaches into the final paragraph, dragged within its text, moves what a cut
// and a paste would move; the host's undo gives back the text before.
TEST_F(FormattedButton, ADragOfASelectionIntoTheFinalParagraphMovesItsTextAloneAndIsUndone)
{
    struct Row {
        const char* field;
        const char* text;
        FormattedText::Marker selection;
        FormattedText::Position press, drop;
        const char* moved;
    } rows[] = {
        {"Field", "ab\ncd", Range(1, 0, 2, 0), {1, 1}, {0, 0}, "cdab/|/|"},
        {"Memo", "{\\rtf1 ab\\par cd}", Range(1, 0, 2, 0), {1, 1}, {0, 1}, "acdb/|/|"},
    };
    for (const Row& row : rows) {
        FormattedTextEdit* editor = Open(row.field, row.text);
        ASSERT_NE(editor, nullptr);
        FormattedText* text = Doc(editor);
        const std::string shown = Shown(*text);
        UndoingHost host(*text);
        text->SetReplaceTextExit(&host);
        text->SetMarker(row.selection, 0);
        const POINT drop = PagePoint(editor, row.drop);
        host.onBeginDrag = [&] {
            InjectMove(drop);
            InjectRelease(drop);
        };
        PressToDrag(editor, row.press);
        Tick();
        EXPECT_EQ(Shown(*text), row.moved) << row.text;
        EXPECT_EQ(FinalParagraphBroken(*text), "") << row.text;
        host.Undo();
        EXPECT_EQ(Shown(*text), shown) << row.text << " undone";
        text->SetReplaceTextExit(&hooks[row.field]);
    }
}

TEST_F(FormattedButton, ReadOnlyTextsAndUnknownFormatsAreNotOffered)
{
    FormattedTextEdit* editor = Open("Field", "abc");
    ForeignData text;
    text.Offer(nullptr, "plain");
    Doc(editor)->SetReadOnly(true);
    DWORD dropped = 0;
    EXPECT_EQ(Drop(editor, FormattedText::Position(0, 1), &text, dropped), DWORD(DROPEFFECT_NONE));
    Doc(editor)->SetReadOnly(false);
    ForeignData unknown;
    unknown.Offer("SomethingElse", "x");
    EXPECT_EQ(Drop(editor, FormattedText::Position(0, 1), &unknown, dropped), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(Shown(*Doc(editor)), "abc/|");
    EXPECT_EQ(Drop(editor, FormattedText::Position(0, 1), &text, dropped), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(Shown(*Doc(editor)), "aplainbc/|") << "plain text from outside, a copy";
    EXPECT_EQ(text.owner.released, text.handedOut);
}

TEST_F(FormattedButton, ADroppedRtfBlockArrivesWholePastZeroBytesInItsData)
{
    using namespace std::string_literals;
    for (const char* format : {"KwQXRtfText", "Rich Text Format"}) {
        FormattedTextEdit* memo = Open("Memo", "");
        ForeignData rtf;
        rtf.Offer(format, "{\\rtf1 ab{\\*\\pict\\bin3 x\0y}cd\\par ef}"s);
        DWORD dropped = 0;
        EXPECT_EQ(Drop(memo, FormattedText::Position(0, 0), &rtf, dropped), DWORD(DROPEFFECT_COPY)) << format;
        EXPECT_EQ(Shown(*Doc(memo)), "abcd/|ef/|") << format;
    }
    // Zero bytes end plain text.
    FormattedTextEdit* field = Open("Field", "");
    ForeignData text;
    text.Offer(nullptr, "ab\0cd"s);
    DWORD dropped = 0;
    Drop(field, FormattedText::Position(0, 0), &text, dropped);
    EXPECT_EQ(Shown(*Doc(field)), "ab/|");
}

TEST_F(FormattedButton, ADragHeldLongerThanThePagesRepeatDelayStillDropsOnTheOtherText)
{
    static FormattedButton* self;
    static POINT target;
    self = this;
    FormattedTextEdit* aside = Open("Aside", "zz");
    FormattedTextEdit* editor = Open("Field", "ab cd");
    Doc(editor)->SetMarker(Range(0, 0, 0, 2), 0);
    target = PagePoint(aside, FormattedText::Position(0, 1));
    // The page repeats the press of a held button after half a second; the drag goes on.
    hooks["Field"].onBeginDrag = [&] {
        page->SetTimerDirect(800, [](unsigned long) {
            self->InjectMove(target);
            self->page->SetTimerDirect(150, [](unsigned long) { self->InjectRelease(target); }, 0, nullptr);
        }, 0, nullptr);
    };
    PressToDrag(editor, FormattedText::Position(0, 1));
    EXPECT_EQ(Shown(*Doc(aside)), "zabz/|");
    EXPECT_EQ(Shown(*Doc(editor)), "ab cd/|");
    EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1);
}

// The hook methods the button calls may kill the field or give it a new text: a right click
// and a drag, copied or moved, end their work there.
TEST_F(FormattedButton, TheHookMayEndTheFieldOrItsTextFromTheMouse)
{
    enum Action { RightInside, RightOutside, Drag, ShiftDragAway };
    const struct {
        const char* method;
        Action action;
    } rows[] = {
        {"RClick", RightInside},       {"SetMarker", RightOutside}, {"RClick", RightOutside},
        {"BeginDrag", Drag},           {"EndDrag", Drag},           {"BeginDrag", ShiftDragAway},
        {"EndDrag", ShiftDragAway},    {"ReplaceText", Drag},       {"ReplaceText", ShiftDragAway},
    };
    for (const char* how : {"kill", "new text"}) {
        for (const auto& row : rows) {
            FormattedTextEdit* aside = Open("Aside", "zz");
            FormattedTextEdit* editor = Open("Field", "ab cd ef");
            EndingHook hook;
            hook.method = row.method;
            hook.end = [&] {
                if (std::string(how) == "kill")
                    page->KillEdit("Field");
                else
                    page->Text("Story", "fresh");
            };
            Doc(editor)->SetReplaceTextExit(&hook);
            Doc(editor)->SetMarker(Range(0, 3, 0, 5), 0);
            const POINT inside = PagePoint(editor, FormattedText::Position(0, 4));
            const POINT within = PagePoint(editor, FormattedText::Position(0, 7));
            const POINT away = PagePoint(aside, FormattedText::Position(0, 1));
            switch (row.action) {
            case RightInside: ClickAt(inside, SDL_BUTTON_RIGHT); break;
            case RightOutside: ClickAt(within, SDL_BUTTON_RIGHT); break;
            case Drag:
                hook.onBeginDrag = [&] {
                    InjectMove(within);
                    InjectRelease(within);
                };
                PressToDrag(editor, FormattedText::Position(0, 4));
                break;
            case ShiftDragAway:
                hook.onBeginDrag = [&] {
                    PressKey(page->GetPageWindow(), SDLK_LSHIFT, true);
                    InjectMove(away);
                    InjectRelease(away);
                };
                PressToDrag(editor, FormattedText::Position(0, 4));
                PressKey(page->GetPageWindow(), SDLK_LSHIFT, false);
                break;
            }
            Tick();
            const std::string name = std::string(how) + " at " + row.method + " in action " + std::to_string(row.action);
            EXPECT_EQ(hook.ended, 1) << name;
            FieldGoesOn(aside, name);
        }
    }
}

// A host selects up to a point inside a bullet prefix; the drop lands behind the prefix, so the
// text goes in before the source is removed: the source names the text it named before.
TEST_F(FormattedButton, ADragWhoseSelectionEndsInsideABulletPrefixLosesNothing)
{
    FormattedTextEdit* editor = Open("Field", "ab\ncd\nxrq");
    FormattedText* text = Doc(editor);
    FormattedText::Marker none;
    text->SetNumbering(2, 1, none, true, true);
    Tick();
    ASSERT_EQ(Shown(*text), "ab/|cd/|*>xrq/|");
    text->SetMarker(Range(0, 1, 2, 1), 0);
    const POINT drop = PagePoint(editor, FormattedText::Position(2, 0));
    hooks["Field"].onBeginDrag = [&] {
        InjectMove(drop);
        InjectRelease(drop);
    };
    PressToDrag(editor, FormattedText::Position(1, 1));
    Tick();
    EXPECT_EQ(VisibleText(*text), "ab\ncd\nxrq");
    EXPECT_EQ(FinalParagraphBroken(*text), "");
    hooks["Field"].onBeginDrag = nullptr;
}

namespace {

// The position of a field's document where the visible offset falls (VisibleText counts).
FormattedText::Position PositionAt(FormattedText& t, size_t offset)
{
    size_t k = 0;
    for (int p = 0; p < t.GetNumOfPars(); ++p)
        for (int i = 0; i < t.GetPar(p)->GetNumOfChars(); ++i)
            if (!t.GetPar(p)->GetChars()[static_cast<size_t>(i)].HasNoVisibleSelection() && k++ == offset)
                return FormattedText::Position(p, i);
    const int last = t.GetNumOfPars() - 1;
    return FormattedText::Position(last, t.GetPar(last)->GetNumOfChars());
}

std::string RandomText(std::mt19937& random, size_t length)
{
    static const char letters[] = "abcq  \n";
    std::string out;
    while (out.size() < length) {
        char c = letters[random() % (sizeof letters - 1)];
        // Rarely a line end, never one behind another or at either end.
        if (c == '\n' && (out.empty() || out.back() == '\n' || random() % 3 || out.size() + 1 == length))
            c = 'b';
        out += c;
    }
    return out;
}

// A plain text (line feeds between paragraphs) as RTF.
std::string RtfOf(const std::string& plain)
{
    std::string rtf = "{\\rtf1 ";
    for (char c : plain)
        rtf += c == '\n' ? std::string("\\par ") : std::string(1, c);
    return rtf + "}";
}

// A host whose hook's own plain-text filter leaves out some characters (a field that takes digits
// alone, say): what the source sent and what arrives differ before any replacement.
struct PlainFilterHost : UndoingHost {
    PlainFilterHost(FormattedText& text, std::string left) : UndoingHost(text), left(std::move(left)) { }
    bool PasteFormatted() override { return false; }
    void FilterPlainText(KwString& text) override { text = Without(static_cast<const char*>(text)).c_str(); }
    std::string Without(std::string text) const
    {
        text.erase(std::remove_if(text.begin(), text.end(), [this](char c) { return left.find(c) != std::string::npos; }),
                   text.end());
        return text;
    }
    std::string left;
};

// A host that takes every replacement and, at its first, ends the field (as a KillEdit does).
struct FieldEndingHost : UndoingHost {
    FieldEndingHost(FormattedText& text, std::function<void()> end) : UndoingHost(text), end(std::move(end)) { }
    void ReplaceText(FormattedText* text, FormattedText* newText, FormattedText::Marker& marker,
                     FormattedText& oldText, Mergeability merge) override
    {
        UndoingHost::ReplaceText(text, newText, marker, oldText, merge);
        if (end) {
            auto ending = std::move(end);
            end = nullptr;
            ending();
        }
    }
    std::function<void()> end;
};

} // namespace

// Random moves of a selection, within a field and into another one, with Shift held for a move
// between fields, through hosts that take every insertion, cut it to the room left, filter
// letters out of it (in the replacement or with the hook's own plain-text filter), refuse it when
// there is no room, or take it and end the field. Against a string model: a move within a field
// leaves the text moved or as it was; between fields the source loses its text only when the
// other field holds all of what the source sent where it was dropped, and the other field holds
// what its host let in; a host that takes everything gets a move with Shift, a copy without. The
// other field is now and then a rich one.
TEST_F(FormattedButton, RandomMovesThroughHostsThatTakePartLoseAndDoubleNothing)
{
    enum HostKind { TakesAll, Truncates, Filters, Refuses, FiltersPlain, EndsField, Kinds };
    std::mt19937 random(89);
    int moves = 0, moved = 0, kept = 0, partly = 0;
    std::vector<std::string> broken;
    for (int round = 0; round < 720; ++round) {
        const auto kind = static_cast<HostKind>(round % Kinds);
        // The last rounds drop into the rich field, as RTF (its text reaches up to the lower lines
        // of the first field, which the other rounds leave to that field alone).
        const bool rich = round >= 600;
        const bool between = rich || round / Kinds % 2;
        const std::string source = RandomText(random, 4 + random() % 9);
        const std::string target = between ? RandomText(random, 2 + random() % 5) : "";
        const std::string otherField = rich ? "Memo" : "Aside";
        FormattedTextEdit* aside = Open(otherField.c_str(), !between ? "zz" : rich ? RtfOf(target).c_str() : target.c_str());
        FormattedTextEdit* editor = Open("Field", source.c_str());
        ASSERT_NE(aside, nullptr);
        ASSERT_NE(editor, nullptr);
        FormattedText* from = Doc(editor);
        FormattedText* into = between ? Doc(aside) : from;
        const std::string before = VisibleText(*from), otherBefore = VisibleText(*into);
        ASSERT_EQ(otherBefore, between ? target : before);
        const size_t room = random() % 4;
        const size_t limit = LimitedHost::Letters(*into) + room;
        UndoingHost takesAll(*into);
        PartialHost truncates(*into, PartialHost::Truncates, limit), filters(*into, PartialHost::Filters);
        LimitedHost refuses(*into, limit);
        PlainFilterHost filtersPlain(*into, "q");
        const std::string intoField = between ? otherField : "Field";
        FieldEndingHost endsField(*into, [&] { page->KillEdit(intoField.c_str()); });
        PartialHost* partial = kind == Truncates ? &truncates : kind == Filters ? &filters : nullptr;
        UndoingHost* host = partial                ? partial
                            : kind == Refuses      ? &refuses
                            : kind == FiltersPlain ? &filtersPlain
                            : kind == EndsField    ? &endsField
                                                   : &takesAll;
        into->SetReplaceTextExit(host);
        const size_t length = before.size();
        size_t a = random() % length, b = random() % length;
        if (a > b)
            std::swap(a, b);
        ++b;
        const size_t press = a + (b - a) / 2;
        const size_t drop = random() % (otherBefore.size() + 1);
        const bool shift = between && random() % 4;
        from->SetMarker(FormattedText::Marker(PositionAt(*from, a), PositionAt(*from, b), false), 0);
        const POINT at = PagePoint(between ? aside : editor, PositionAt(*into, drop));
        DragTo(between ? hooks["Field"].onBeginDrag : host->onBeginDrag, editor, PositionAt(*from, press), at, shift);
        into->SetReplaceTextExit(&hooks[intoField]);

        const std::string text = VisibleText(*from);
        const std::string other = VisibleText(*into);
        const std::string selection = before.substr(a, b - a);
        std::ostringstream name;
        name << "round " << round << " host " << kind << (between ? " into " + otherField : " within")
             << (shift ? " with shift" : "") << ": \"" << before << "\" [" << a << "," << b << ") to " << drop
             << (between ? " of \"" + otherBefore + "\"" : "") << " gave \"" << text << "\""
             << (between ? " and \"" + other + "\"" : "");
        ++moves;
        if (!between) {
            std::string model = before;
            if (drop > b)
                model = before.substr(0, a) + before.substr(b, drop - b) + selection + before.substr(drop);
            else if (drop < a)
                model = before.substr(0, drop) + selection + before.substr(drop, a - drop) + before.substr(b);
            if (text == model && model != before)
                ++moved;
            else if (text == before)
                ++kept;
            else
                broken.push_back(name.str());
            if ((kind == TakesAll || kind == EndsField) && text != model)
                broken.push_back(name.str() + ", the host took everything");
        } else {
            const std::string arrived = partial                ? partial->arrived
                                        : kind == FiltersPlain ? filtersPlain.Without(selection)
                                                               : selection;
            const std::string whole = otherBefore.substr(0, drop) + selection + otherBefore.substr(drop);
            const std::string part = otherBefore.substr(0, drop) + arrived + otherBefore.substr(drop);
            const std::string removed = before.substr(0, a) + before.substr(b);
            if (text == removed && other == whole)
                ++moved;
            else if (text == before && other == otherBefore)
                ++kept;
            else if (text == before && other == part && arrived != selection)
                ++partly;
            else if (!(text == before && other == whole && !shift))
                broken.push_back(name.str());
            // A host that takes all of it: a Shift drag moves it, a plain one copies it.
            if ((kind == TakesAll || kind == EndsField) && !(other == whole && text == (shift ? removed : before)))
                broken.push_back(name.str() + ", the host took everything");
        }
        EXPECT_EQ(FinalParagraphBroken(*from), "") << name.str();
        EXPECT_EQ(FinalParagraphBroken(*into), "") << name.str();
        EXPECT_EQ(from->GetNumOfMarkers(), 1) << name.str();
    }
    std::string all;
    for (const std::string& b : broken)
        all += b + "\n";
    EXPECT_EQ(broken.size(), 0u) << broken.size() << " of " << moves << " moves lost or doubled text:\n" << all;
    // The hosts let some moves through whole, some in part and some not at all.
    EXPECT_GT(moved, 0);
    EXPECT_GT(kept, 0);
    EXPECT_GT(partly, 0);
}

// Another program's Shift drop on a field whose host takes part of it: answered as a move only
// when all of it arrived, so that the other program deletes only what it gave.
TEST_F(FormattedButton, AForeignShiftDropThatArrivesInPartIsAnsweredAsACopy)
{
    const struct {
        PartialHost::Kind kind;
        size_t limit;
        const char* shown;
        DWORD answer;
    } rows[] = {
        {PartialHost::Truncates, 2, "zz/|", DROPEFFECT_NONE},
        {PartialHost::Truncates, 4, "zmoz/|", DROPEFFECT_COPY},
        {PartialHost::Truncates, 20, "zmoved wordsz/|", DROPEFFECT_MOVE},
        {PartialHost::Filters, SIZE_MAX, "zmoved ordsz/|", DROPEFFECT_COPY},
    };
    for (const auto& row : rows) {
        FormattedTextEdit* aside = Open("Aside", "zz");
        PartialHost host(*Doc(aside), row.kind, row.limit, 'w');
        Doc(aside)->SetReplaceTextExit(&host);
        ForeignData words;
        words.Offer(nullptr, "moved words");
        Modifiers(false, true, true);
        DWORD dropped = 0;
        EXPECT_EQ(Drop(aside, FormattedText::Position(0, 1), &words, dropped), DWORD(DROPEFFECT_MOVE)) << row.shown;
        Modifiers(false, true, false);
        EXPECT_EQ(dropped, row.answer) << row.shown;
        EXPECT_EQ(Shown(*Doc(aside)), row.shown);
        EXPECT_EQ(FinalParagraphBroken(*Doc(aside)), "") << row.shown;
        Doc(aside)->SetReplaceTextExit(&hooks["Aside"]);
    }
}

// A field that takes digits alone, through its hook's plain-text filter, takes "0123" of "Tel
// 0123": dragged there with Shift from another field, or dropped with Shift by another program,
// the drop is answered as a copy, and the source keeps its text.
TEST_F(FormattedButton, AFilteredDropIsACopyOfWhatTheSourceSent)
{
    for (bool foreign : {false, true}) {
        FormattedTextEdit* aside = Open("Aside", "zz");
        FormattedTextEdit* editor = Open("Field", "Tel 0123");
        PlainFilterHost digits(*Doc(aside), "Tel ");
        Doc(aside)->SetReplaceTextExit(&digits);
        DWORD dropped = 0;
        if (foreign) {
            ForeignData text;
            text.Offer(nullptr, "Tel 0123");
            Modifiers(false, true, true);
            Drop(aside, FormattedText::Position(0, 1), &text, dropped);
            Modifiers(false, true, false);
            EXPECT_EQ(dropped, DWORD(DROPEFFECT_COPY));
        } else {
            Doc(editor)->SetMarker(Range(0, 0, 0, 8), 0);
            DragTo(hooks["Field"].onBeginDrag, editor, FormattedText::Position(0, 2),
                   PagePoint(aside, FormattedText::Position(0, 1)), true);
        }
        EXPECT_EQ(Shown(*Doc(aside)), "z0123z/|") << foreign;
        EXPECT_EQ(Shown(*Doc(editor)), "Tel 0123/|") << foreign;
        Doc(aside)->SetReplaceTextExit(&hooks["Aside"]);
    }
}

// Another program drops its text and the pointer moves on before the page takes the drop: the
// text goes where the drop's own point falls.
TEST_F(FormattedButton, ATextDroppedFromAnotherProgramGoesWhereItWasDroppedNotWhereThePointerWent)
{
    FormattedTextEdit* editor = Open("Field", "abcdefgh");
    ForeignData text;
    text.Offer(nullptr, "XY");
    const POINT pointer = PagePoint(editor, FormattedText::Position(0, 6));
    DWORD dropped = 0;
    EXPECT_EQ(Drop(editor, FormattedText::Position(0, 1), &text, dropped, &pointer), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(dropped, DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(Shown(*Doc(editor)), "aXYbcdefgh/|");
    EXPECT_EQ(MarkerText(Doc(editor)->GetMarker(0)), "0.3-0.3");
}

// A read-only text lends its selection: dragged into another field it is copied, and with Shift
// (a move, which the drag does not offer) nothing happens; the text keeps its selection.
TEST_F(FormattedButton, AReadOnlyTextIsDraggedAsACopyOnly)
{
    for (bool shift : {false, true}) {
        FormattedTextEdit* aside = Open("Aside", "zz");
        FormattedTextEdit* editor = Open("Field", "ab cd");
        Doc(editor)->SetReadOnly(true);
        Doc(editor)->SetMarker(Range(0, 0, 0, 2), 0);
        DragTo(hooks["Field"].onBeginDrag, editor, FormattedText::Position(0, 1),
               PagePoint(aside, FormattedText::Position(0, 1)), shift);
        EXPECT_EQ(Shown(*Doc(editor)), "ab cd/|") << shift;
        EXPECT_EQ(Shown(*Doc(aside)), shift ? "zz/|" : "zabz/|") << shift;
        EXPECT_EQ(hooks["Field"].log, "") << shift;
        EXPECT_EQ(Doc(editor)->GetNumOfMarkers(), 1) << shift;
        Doc(editor)->SetReadOnly(false);
    }
}

// At each notice a drag of the field's selection sends its displayers in turn, one of them gives
// the field a new text, which deletes the dragged one: the drag goes on without it, and the field
// takes keys after.
TEST_F(FormattedButton, ADisplayerMayDeleteTheTextAtAnyNoticeOfADrag)
{
    enum Action { Within, Away, ShiftAway, InPlace };
    int rows = 0;
    for (Action action : {Within, Away, ShiftAway, InPlace}) {
        for (int n = 1;; ++n) {
            FormattedTextEdit* aside = Open("Aside", "zz");
            FormattedTextEdit* editor = Open("Field", "ab cd ef");
            FormattedText* text = Doc(editor);
            text->SetMarker(Range(0, 0, 0, 2), 0);
            EndingDisplayer displayer;
            displayer.at = n;
            displayer.end = [&] { page->Text("Story", "fresh"); };
            text->AddDisplayer(&displayer);
            const POINT target = action == Within ? PagePoint(editor, FormattedText::Position(0, 6))
                                 : action == InPlace ? PagePoint(editor, FormattedText::Position(0, 1))
                                                     : PagePoint(aside, FormattedText::Position(0, 1));
            DragTo(hooks["Field"].onBeginDrag, editor, FormattedText::Position(0, 1), target, action == ShiftAway);
            if (!displayer.ended) {
                // The drag sent fewer notices: each one had its turn.
                text->RemoveDisplayer(&displayer);
                EXPECT_GT(n, 1) << action;
                break;
            }
            ++rows;
            const std::string name = "action " + std::to_string(action) + " notice " + std::to_string(n);
            FieldGoesOn(aside, name);
        }
    }
    EXPECT_GT(rows, 0);
}

// At each notice of a drag (of the dragged field's text) or of a drop (of the receiving field's
// text) a displayer ends that field, as a host's KillEdit does: the drag and the drop end their
// work there, nothing of the gone field is used, and both fields, opened again, take keys.
TEST_F(FormattedButton, ADisplayerMayEndTheFieldAtAnyNoticeOfADragOrADrop)
{
    enum Action { Within, InPlace, Away, ShiftAway, ForeignDrop, ForeignShiftDrop };
    int rows = 0;
    for (Action action : {Within, InPlace, Away, ShiftAway, ForeignDrop, ForeignShiftDrop}) {
        const bool foreign = action == ForeignDrop || action == ForeignShiftDrop;
        for (bool receiving : {false, true}) {
            // Within its own field the dragging field receives; another program's drop has no source here.
            if (((action == Within || action == InPlace) && receiving) || (foreign && !receiving))
                continue;
            for (int n = 1;; ++n) {
                FormattedTextEdit* aside = Open("Aside", "zz");
                FormattedTextEdit* editor = Open("Field", "ab cd ef");
                Doc(editor)->SetMarker(Range(0, 0, 0, 2), 0);
                const std::string field = receiving ? "Aside" : "Field";
                FormattedText* watched = Doc(field == "Aside" ? aside : editor);
                EndingDisplayer displayer;
                displayer.at = n;
                displayer.end = [&] { page->KillEdit(field.c_str()); };
                watched->AddDisplayer(&displayer);
                if (foreign) {
                    ForeignData words;
                    words.Offer(nullptr, "moved");
                    Modifiers(false, true, action == ForeignShiftDrop);
                    DWORD dropped = 0;
                    Drop(aside, FormattedText::Position(0, 1), &words, dropped);
                    Modifiers(false, true, false);
                } else {
                    const POINT target = action == Within    ? PagePoint(editor, FormattedText::Position(0, 6))
                                         : action == InPlace ? PagePoint(editor, FormattedText::Position(0, 1))
                                                             : PagePoint(aside, FormattedText::Position(0, 1));
                    DragTo(hooks["Field"].onBeginDrag, editor, FormattedText::Position(0, 1), target,
                           action == ShiftAway);
                }
                watched->RemoveDisplayer(&displayer);
                if (!displayer.ended) {
                    EXPECT_GT(n, 1) << action; // the drag sent fewer notices: each one had its turn
                    break;
                }
                ++rows;
                const std::string name = "action " + std::to_string(action) + (receiving ? " receiving" : " dragging") +
                                         " notice " + std::to_string(n);
                for (const char* again : {"Aside", "Field"}) {
                    auto* opened = static_cast<FormattedTextEdit*>(page->Edit(again));
                    ASSERT_NE(opened, nullptr) << name;
                    Doc(opened)->SetReplaceTextExit(&hooks[again]);
                    EXPECT_FALSE(opened->GetOnButton()->IsDraggingSelection()) << name;
                    EXPECT_EQ(Doc(opened)->GetNumOfMarkers(), 1) << name;
                    Do("C-End 'z'");
                    EXPECT_EQ(FinalParagraphBroken(*Doc(opened)), "") << name;
                }
            }
        }
    }
    EXPECT_GT(rows, 0);
}

namespace {

// Keeps a reference of the data object of each drag it hears of.
struct HoldingHook : RecordingHook {
    void BeginDrag(KwString text, IDataObject* dragged, int effect) override
    {
        data = dragged;
        data->AddRef();
        RecordingHook::BeginDrag(text, dragged, effect);
    }
    IDataObject* data = nullptr;
};

} // namespace

// A page timer ends the page while a selection is dragged: the drag's data object is let go
// (only the host's reference is left) as the exception that ends the page passes.
TEST_F(FormattedButton, APageThatEndsDuringADragLetsGoOfTheDragsData)
{
    static FormattedButton* self;
    self = this;
    FormattedTextEdit* editor = Open("Field", "ab cd");
    HoldingHook hook;
    Doc(editor)->SetReplaceTextExit(&hook);
    Doc(editor)->SetMarker(Range(0, 0, 0, 2), 0);
    hook.onBeginDrag = [] {
        self->page->SetTimerDirect(100, [](unsigned long) { DestroyWindow(self->page->GetPageWindow()); }, 0, nullptr);
    };
    bool thrown = false;
    try {
        PressToDrag(editor, FormattedText::Position(0, 1));
    } catch (Page::Exception&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(project->GetCurrentPage(), nullptr) << "the page went with its window";
    page = nullptr;
    ASSERT_NE(hook.data, nullptr);
    EXPECT_EQ(hook.data->Release(), 0u);
}
