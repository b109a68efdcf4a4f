// A shown page with three formatted texts and their formatted edit fields, driven through the
// headless display's keys and mouse, and a hook that records what the documents hand it.
//   Story (plain) at (10, 150) with the field "Field", Note (RTF) at (10, 90) with "Memo", Aside
//   (plain) at (10, 30) with "Aside"; all 200 pixels wide. "Broken" names no formatted text.
#pragma once

#include "../../runtime/tests/ProjectFixture.h"

#include "DisplayInput.h"
#include "FormattedTextFixture.h"
#include "PageElementRecords.h"
#include "PageFrame.h"
#include "PageRecords.h"

#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "text/FormattedTextDisplayer.h"
#include "text/FormattedTextEdit.h"
#include "text/FormattedTextOnButton.h"
#include "text/FormattedTextPicture.h"

#include "win32/Input.h"
#include "win32/Messages.h"

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace vivlet::test {

inline std::string MarkerText(const FormattedText::Marker& m)
{
    return std::to_string(m.start.paragraph) + "." + std::to_string(m.start.index) + "-" +
           std::to_string(m.end.paragraph) + "." + std::to_string(m.end.index);
}

// A test name made of a row's name.
inline std::string RowName(const char* name)
{
    std::string out;
    for (const char* c = name; *c; ++c)
        out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

// Takes over every replacement and marker move as a host does, writing "merge@range " for each
// replacement (the range it replaces).
class RecordingHook : public FormattedText::ReplaceTextExit {
public:
    void ReplaceText(FormattedText* text, FormattedText* newText, FormattedText::Marker& marker,
                     FormattedText& oldText, Mergeability merge) override
    {
        log += std::to_string(merge) + "@" + MarkerText(text->GetMarker(0)) + " ";
        text->doReplaceText(newText, marker, oldText);
    }
    void SetMarker(FormattedText* text, FormattedText::Marker marker, int index) override
    {
        ++markerMoves;
        if (inDrag)
            ++markerMovesInDrag;
        text->SetMarker(marker, index);
    }
    void Undo() override { ++undos; }
    void Redo() override { ++redos; }
    void RClick() override { ++rClicks; }
    bool CanSplit() override
    {
        ++splitAsked;
        return canSplit;
    }
    void Split(KwString rtf) override { split = static_cast<const char*>(rtf); }
    bool PasteFormatted() override { return pasteFormatted; }
    bool CanSetAttributes() override { return true; }
    void FilterPlainText(KwString&) override { ++filtered; }
    bool InsertChar(char) override { return false; }
    void BeginDrag(KwString, IDataObject*, int) override
    {
        inDrag = true;
        if (onBeginDrag)
            onBeginDrag();
    }
    void EndDrag() override
    {
        inDrag = false;
        ++drags;
    }

    std::string log;
    int filtered = 0, markerMoves = 0, markerMovesInDrag = 0, undos = 0, redos = 0, rClicks = 0, splitAsked = 0, drags = 0;
    bool canSplit = true, pasteFormatted = true, inDrag = false;
    std::string split;
    std::function<void()> onBeginDrag;
};

// A host whose hook, at its first call of one method, ends the field (kills it, or gives it a
// new text, which deletes the one the field showed) and then answers as a host would.
struct EndingHook : RecordingHook {
    std::string method;
    std::function<void()> end;
    int ended = 0;
    bool Fire(const char* name)
    {
        if (method != name || ended)
            return false;
        ++ended;
        end();
        return true;
    }
    void ReplaceText(FormattedText* text, FormattedText* newText, FormattedText::Marker& marker,
                     FormattedText& oldText, Mergeability merge) override
    {
        RecordingHook::ReplaceText(text, newText, marker, oldText, merge);
        Fire("ReplaceText");
    }
    void SetMarker(FormattedText* text, FormattedText::Marker marker, int index) override
    {
        RecordingHook::SetMarker(text, marker, index);
        Fire("SetMarker");
    }
    void Undo() override { Fire("Undo"); }
    void Redo() override { Fire("Redo"); }
    void RClick() override { Fire("RClick"); }
    bool CanSplit() override
    {
        Fire("CanSplit");
        return true;
    }
    void Split(KwString) override { Fire("Split"); }
    bool PasteFormatted() override
    {
        Fire("PasteFormatted");
        return true;
    }
    bool CanSetAttributes() override
    {
        Fire("CanSetAttributes");
        return true;
    }
    void FilterPlainText(KwString&) override { Fire("FilterPlainText"); }
    bool InsertChar(char) override
    {
        Fire("InsertChar");
        return false;
    }
    void BeginDrag(KwString text, IDataObject* data, int effect) override
    {
        RecordingHook::BeginDrag(text, data, effect);
        Fire("BeginDrag");
    }
    void EndDrag() override
    {
        RecordingHook::EndDrag();
        Fire("EndDrag");
    }
};

// A displayer of a field's text that, at its n-th notice (of those at which a displayer may
// delete the text or end the field), ends the text or the field as given.
class EndingDisplayer : public FormattedTextDisplayer {
public:
    void BeginUpdate() override { Notice(); }
    void EndUpdate() override { Notice(); }
    void MarkerChanged(FormattedText::Marker, bool) override { Notice(); }
    void NumOfMarkersChanging(int) override { Notice(); }
    void FontDeleted(short) override { Notice(); }
    void FontInserted(short) override { }
    void FontModified(short) override { }
    void ParagraphDeleted(int) override { Notice(); }
    void ParagraphInserted(int) override { Notice(); }
    void ParagraphModified(ParagraphModifiedKind, int, int, int) override { Notice(); }
    void ParagraphRedraw(int) override { Notice(); }
    void LinkAttributesChanged() override { Notice(); }

    int at = 0;
    int seen = 0;
    bool ended = false;
    std::function<void()> end;

private:
    void Notice()
    {
        if (!ended && ++seen == at) {
            ended = true;
            end();
        }
    }
};

class FormattedEditPage : public ProjectFixture {
public:
    static constexpr int W = 240, H = 160;

    void SetUp() override
    {
        ProjectFixture::SetUp();
        ASSERT_TRUE(UseFontBackend("fake"));
        frame = std::make_unique<PageFrame>("FormattedEditFrame", true);
        ProjectSpec spec;
        spec.firstPage = "Main";
        spec.pages = [](ArchiveWriter& w, ArchiveWriter::Ref project) {
            DynaPageSpec page;
            page.name = "Main";
            page.project = project;
            page.colorMode = 2;
            page.xSize = W;
            page.ySize = H;
            page.formattedTexts = [](ArchiveWriter& w) {
                auto text = [&w](const char* name, int y, bool rtf) {
                    DynaFormattedTextSpec t;
                    t.name = name;
                    t.fontName = "Arial";
                    t.x = 10;
                    t.y = y;
                    t.maxwidth = 200;
                    t.zOrder = 3;
                    t.rtf = rtf;
                    WriteDynaFormattedText(w, t);
                };
                text("Story", 150, false);
                text("Note", 90, true);
                text("Aside", 30, false);
            };
            page.edits = [](ArchiveWriter& w) {
                auto field = [&w](const char* name, const char* textName) {
                    DynaEditSpec edit;
                    edit.name = name;
                    edit.textName = textName;
                    edit.formatted = 1;
                    WriteDynaEdit(w, edit);
                };
                field("Field", "Story");
                field("Memo", "Note");
                field("Aside", "Aside");
                field("Broken", "Missing");
            };
            WriteDynaPage(w, page);
        };
        project = Load(Write(WriteProjectArchive(spec)));
        ASSERT_NE(project, nullptr);
        page = Page::CreatePage(frame->window, project, nullptr, 0, 0, 0, nullptr, nullptr, "Main", "",
                                project->GetCurrentPageSlot(), nullptr, true);
        ASSERT_NE(page, nullptr);
        SetFocus(page->GetPageWindow());
        Tick();
    }
    void TearDown() override
    {
        for (SDL_Keycode key : {SDLK_LCTRL, SDLK_LSHIFT})
            PressKey(frame->frame, key, false);
        if (page) {
            PressMouse(page->GetPageWindow(), 0, 0, SDL_BUTTON_LEFT, false);
            DispatchPending();
            page->Delete();
        }
        ProjectFixture::TearDown();
        frame.reset();
        LiveFont::FlushCache();
    }

    void Tick()
    {
        DispatchPending();
        Page::ClearIdle();
        page->DuringRunLoop(0);
        page->FlushKilledButtons();
        ActiveObject::FlushDeferredDeletes();
    }

    // The field of that name with the focus, showing text (plain, or RTF in Memo), the hook
    // installed on its document.
    FormattedTextEdit* Open(const char* field, const char* text)
    {
        const char* textName = std::string(field) == "Field" ? "Story" : std::string(field) == "Memo" ? "Note" : "Aside";
        page->Text(textName, text);
        auto* editor = static_cast<FormattedTextEdit*>(page->Edit(field));
        if (editor)
            editor->GetFormattedText()->SetReplaceTextExit(&hooks[field]);
        Tick();
        return editor;
    }
    FormattedText* Doc(FormattedTextEdit* editor) { return editor->GetFormattedText(); }

    // Strokes separated by blanks: key names (Left, Back, Tab, a, ...) with C- (Ctrl), S- (Shift)
    // or CS- before them; 'text' typed (_ for a blank); #n the character n typed; Key*n a key-down
    // of the key with the repeat count n.
    void Do(const std::string& script)
    {
        std::istringstream in(script);
        std::string token;
        while (in >> token)
            Stroke(token);
    }
    void Stroke(std::string t)
    {
        HWND window = page->GetPageWindow();
        bool ctrl = false, shift = false;
        if (t.rfind("CS-", 0) == 0) {
            ctrl = shift = true;
            t = t.substr(3);
        } else if (t.rfind("C-", 0) == 0) {
            ctrl = true;
            t = t.substr(2);
        } else if (t.rfind("S-", 0) == 0) {
            shift = true;
            t = t.substr(2);
        }
        Modifiers(ctrl, shift, true);
        if (t.size() > 1 && t[0] == '\'') {
            std::string typed = t.substr(1, t.size() - 2);
            for (char& c : typed)
                if (c == '_')
                    c = ' ';
            TypeText(window, typed.c_str());
            Tick();
        } else if (t.size() > 1 && t[0] == '#') {
            PostMessage(window, WM_CHAR, WPARAM(std::stoi(t.substr(1))), 1);
            Tick();
        } else if (auto star = t.find('*'); star != std::string::npos) {
            PostMessage(window, WM_KEYDOWN, WPARAM(VirtualKey(t.substr(0, star))), LPARAM(std::stoi(t.substr(star + 1))));
            Tick();
        } else {
            PressKey(window, Key(t), true);
            Tick();
            PressKey(window, Key(t), false);
            Tick();
        }
        Modifiers(ctrl, shift, false);
    }
    void Modifiers(bool ctrl, bool shift, bool down)
    {
        if (ctrl)
            PressKey(page->GetPageWindow(), SDLK_LCTRL, down);
        if (shift)
            PressKey(page->GetPageWindow(), SDLK_LSHIFT, down);
        if (ctrl || shift)
            Tick();
    }
    static SDL_Keycode Key(const std::string& name)
    {
        static const std::map<std::string, SDL_Keycode> keys{{"Left", SDLK_LEFT}, {"Right", SDLK_RIGHT},
            {"Up", SDLK_UP}, {"Down", SDLK_DOWN}, {"Home", SDLK_HOME}, {"End", SDLK_END}, {"Back", SDLK_BACKSPACE},
            {"Del", SDLK_DELETE}, {"Ins", SDLK_INSERT}, {"Esc", SDLK_ESCAPE}, {"PgUp", SDLK_PAGEUP},
            {"Tab", SDLK_TAB}, {"Enter", SDLK_RETURN}, {"F5", SDLK_F5}};
        auto it = keys.find(name);
        return it != keys.end() ? it->second : SDL_Keycode(name[0]);
    }
    static int VirtualKey(const std::string& name) { return name == "Back" ? 0x08 : name == "Del" ? 0x2E : 0; }

    // Page coordinates (y upward) of a text position of a field: inside its line, at the left
    // edge of its character.
    POINT PagePoint(FormattedTextEdit* editor, FormattedText::Position p, int dx = 1)
    {
        FormattedTextPicture* picture = editor->GetPic();
        const tagPOINT32 offset = picture->GetOffsetFromPosition(p);
        const CPoint32 origin = picture->GetActiveObject()->GetNextPosition(0);
        return POINT{origin.x + offset.x + dx, origin.y + offset.y - picture->GetHotY() + 3};
    }
    void MoveTo(POINT p)
    {
        MoveMouse(page->GetPageWindow(), p.x, H - 1 - p.y);
        Tick();
    }
    void Press(POINT p, bool down, Uint8 button = SDL_BUTTON_LEFT)
    {
        PressMouse(page->GetPageWindow(), p.x, H - 1 - p.y, button, down);
        Tick();
    }
    // Moves onto the point first, so the button under it takes the mouse.
    void ClickAt(POINT p, Uint8 button = SDL_BUTTON_LEFT)
    {
        MoveTo(p);
        Press(p, true, button);
        Press(p, false, button);
    }

    std::unique_ptr<PageFrame> frame;
    Project* project = nullptr;
    Page* page = nullptr;
    std::map<std::string, RecordingHook> hooks;
};

} // namespace vivlet::test
