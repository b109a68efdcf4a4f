#include "text/FormattedTextOnButton.h"

#include "core/KwClipboard.h"
#include "core/Lifeline.h"
#include "core/Parameter.h"
#include "pages/CDataXferObj.h"
#include "pages/Page.h"
#include "runtime/ActiveObject.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextEdit.h"
#include "text/FormattedTextPicture.h"

#include "com/DataObject.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"
#include "win32/Input.h"
#include "win32/Time.h"
#include "win32/Window.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

Picture* const* TextPictures(FormattedTextPicture* picture)
{
    static thread_local Picture* pictures[OnButton::kEntries];
    std::fill(std::begin(pictures), std::end(pictures), nullptr);
    pictures[OnButton::EInactive] = picture;
    return pictures;
}

// Where a position lands once the range before it has gone.
FormattedText::Position AfterRemoval(FormattedText::Position p, const FormattedText::Marker& removed)
{
    if (p.paragraph == removed.end.paragraph)
        return FormattedText::Position(removed.start.paragraph, removed.start.index + p.index - removed.end.index);
    return FormattedText::Position(p.paragraph - (removed.end.paragraph - removed.start.paragraph), p.index);
}

// Where a position behind a replaced range lands once the inserted range stands in its place.
FormattedText::Position AfterInsertion(FormattedText::Position p, const FormattedText::Marker& replaced,
                                       const FormattedText::Marker& inserted)
{
    if (p.paragraph == replaced.end.paragraph)
        return FormattedText::Position(inserted.end.paragraph, inserted.end.index + p.index - replaced.end.index);
    return FormattedText::Position(p.paragraph + inserted.end.paragraph - replaced.end.paragraph, p.index);
}

} // namespace

FormattedTextOnButton::FormattedTextOnButton(Page* page, int x, int y, short zOrder, FormattedTextPicture* picture,
                                             FormattedTextEdit* edit)
    : OnButton(page, x, y, zOrder, picture ? picture->GetActiveObject() : nullptr, nullptr, TextPictures(picture),
               nullptr, Callbacks{}, false),
      m_picture(picture), m_edit(edit)
{
    KwClipboard::RegisterFormatHGlobal(&m_colorFormat, "KwFarbwahl");
    KwClipboard::RegisterFormatHGlobal(&m_fontFormat, "KwFontauswahl");
    KwClipboard::RegisterFormatHGlobal(&m_hyperlinkFormat, "KwHyperlink");
    KwClipboard::RegisterFormatHGlobal(&m_variableFormat, "KwVariableField");
    KwClipboard::SetFormatHGlobal(&m_textFormat, CF_TEXT);
    KwClipboard::RegisterFormatHGlobal(&m_rtfFormat, "Rich Text Format");
    KwClipboard::RegisterFormatHGlobal(&m_privateFormat, "KwQXRtfText");
}

// The sprite shows the page's formatted text, which keeps it when the button goes.
FormattedTextOnButton::~FormattedTextOnButton()
{
    ReleaseObject();
}

void FormattedTextOnButton::SetFuncParm(void* parameter)
{
    SetUserData(parameter);
}

FormattedText* FormattedTextOnButton::Text()
{
    return m_picture ? m_picture->GetFormattedText() : nullptr;
}

void FormattedTextOnButton::PointerOffset(POINT at, int& x, int& y)
{
    Page* page = GetPage();
    CPoint32 origin{0, 0};
    if (ActiveObject* object = GetCurrentActObj())
        origin = object->GetNextPosition(0);
    HWND window = page ? page->GetPageWindow() : nullptr;
    if (window) {
        const auto marker = static_cast<DWORD>(GetWindowLong(window, GWL_USERDATA));
        if (marker == Page::PageWindowMarker || marker == Page::HostWindowMarker) {
            origin.x -= LOWORD(static_cast<DWORD>(GetWindowLong(window, 4)));
            origin.y -= HIWORD(static_cast<DWORD>(GetWindowLong(window, 8)));
        }
    }
    x = at.x - origin.x;
    y = m_picture->GetHotY() + at.y - origin.y;
}

POINT FormattedTextOnButton::Pointer()
{
    Page* page = GetPage();
    return page ? POINT{page->GetMousePosX(), page->GetMousePosY()} : POINT{0, 0};
}

int FormattedTextOnButton::IsAt(int x, int y)
{
    return GetState() == Active ? 1 : OnButton::IsAt(x, y);
}

bool FormattedTextOnButton::CheckOut(int x, int y)
{
    if (GetState() == Active)
        return false;
    const bool left = OnButton::CheckOut(x, y);
    // A drag over the text leaves the button idle (state 4), in which the base forgets nothing:
    // the button is no longer the one under the pointer, or the drag would still be offered here.
    if (left && GetPage() && GetPage()->GetMouseOverButton() == this)
        GetPage()->SetMouseOverButton(nullptr);
    return left;
}

void FormattedTextOnButton::DownOrDoubleClick()
{
    OnButton::Down();
}

void FormattedTextOnButton::Click()
{
    OnButton::Click();
    if (m_edit && GetPage())
        GetPage()->Edit(m_edit);
}

void FormattedTextOnButton::RClick()
{
    OnButton::RClick();
    FormattedText* text = Text();
    if (!text)
        return;
    int x = 0, y = 0;
    PointerOffset(Pointer(), x, y);
    const Position p = m_picture->GetPositionFromOffset(x, y, true);
    const Marker m = text->GetMarker(0);
    // The hook may delete the text or give the picture another one from either call.
    const LifeWatch told = text->Watch();
    if (p < m.start || p > m.end) {
        Marker caret(p, p, false);
        caret.xPos = x;
        text->SetMarkerWithExit(caret, 0);
    }
    if (!told.Alive() || Text() != text)
        return;
    if (FormattedText::ReplaceTextExit* hook = text->GetReplaceTextExit())
        hook->RClick();
    if (m_edit && GetPage())
        GetPage()->Edit(m_edit);
}

void FormattedTextOnButton::SetActive()
{
    PressAt(Pointer());
}

void FormattedTextOnButton::PressAt(POINT at)
{
    const State state = GetState();
    FormattedText* text = Text();
    Page* page = GetPage();
    if (state == Hidden || !text || !page) {
        OnButton::SetActive();
        return;
    }
    // During the drag loop the page still repeats the press of its held button; only the drop
    // check's press (state 4) places the drop point, and the button never becomes held, which
    // would keep the pointer and take every drop.
    if (m_dragging && state != Inactive)
        return;
    int x = 0, y = 0;
    PointerOffset(at, x, y);
    if (state == Active) {
        // The press point stops at a line end; a pointer that has moved may select past it.
        const bool stop = x == m_lastX && y == m_lastY;
        if (!stop)
            m_lastX = m_lastY = -10000;
        const Position p = m_picture->GetPositionFromOffset(x, y, stop);
        Marker m = p > m_anchor ? Marker(m_anchor, p, false) : Marker(p, m_anchor, true);
        m.xPos = x;
        m.selectUnit = m_clickCount;
        text->SetMarkerWithExit(m, 0);
        OnButton::SetActive();
        return;
    }
    Position p = m_picture->GetPositionFromOffset(x, y, true);
    Marker caret(p, p, false);
    const Marker m = text->GetMarker(0);
    const bool again = IsDoubleClick(page->GetLClickedMousePos(), page->GetLClickedTime(), page->GetLastLClickedButton());
    m_clickCount = again && !m_dragging ? std::min(m_clickCount + 1, 2) : 0;
    // A drag takes what a copy takes: never the end mark before the final paragraph.
    if (const Marker dragged = text->EditableRange(m);
        !again && !m_dragging && !text->ShowsNothing(dragged) && m.start <= p && p <= m.end && state != Inactive) {
        StartDrag(dragged, p, x);
        return;
    }
    if (!m_dragging && state != Inactive) {
        if (FormattedTextEdit::Held(VK_CONTROL))
            m_clickCount = 1;
        if (FormattedTextEdit::Held(VK_SHIFT)) {
            const Position fixed = m.cursorAtStart ? m.end : m.start;
            caret = p > fixed ? Marker(fixed, p, false) : Marker(p, fixed, true);
            p = fixed;
        }
    }
    m_pressTime = timeGetTime();
    caret.xPos = x;
    caret.selectUnit = m_clickCount;
    text->SetMarkerWithExit(caret, 0);
    m_anchor = p;
    m_lastX = x;
    m_lastY = y;
    OnButton::SetActive();
}

void FormattedTextOnButton::StartDrag(Marker selection, Position at, int x)
{
    FormattedText* text = Text();
    Page* page = GetPage();
    const LifeWatch button(m_lifeline);
    // The drag's data goes however the drag ends, also by an exception out of the page's loop
    // (a page timer that ends the page), which may take the button with it.
    struct DragData {
        CDataXferObj* object = CDataXferObj::Create();
        HGLOBAL blocks[3] = {};
        DragData() { object->AddRef(); }
        ~DragData()
        {
            for (HGLOBAL block : blocks)
                if (block)
                    GlobalFree(block);
            object->Release();
        }
        DragData(const DragData&) = delete;
        DragData& operator=(const DragData&) = delete;
    } drag;
    auto idle = [this] {
        SetState(Inactive);
        m_dragging = false;
        m_sourceSaved = false;
    };
    m_clickCount = 0;
    m_sourceSaved = true;
    m_dragging = true;
    // Displayers hear of the second marker, and one may delete the text.
    const LifeWatch shown = text->Watch();
    text->SetNumOfMarkers(2);
    if (shown.Alive() && Text() == text)
        text->SetMarker(selection, 0);
    if (shown.Alive() && Text() == text)
        text->SetMarker(selection, 1);
    if (!shown.Alive() || Text() != text) {
        idle();
        return;
    }

    const KwString rtf = text->ExtractRTFText();
    const KwString plain = text->ExtractPlainText();
    FORMATETC* formats[3] = {&m_privateFormat, &m_rtfFormat, &m_textFormat};
    const KwString* contents[3] = {&rtf, &rtf, &plain};
    for (int i = 0; i < 3; ++i) {
        drag.blocks[i] = KwClipboard::TextBlock(*contents[i]);
        STGMEDIUM medium{};
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = drag.blocks[i];
        if (drag.blocks[i])
            drag.object->SetData(formats[i], &medium, FALSE);
    }
    // A read-only text lends its selection: the drag offers a copy alone.
    const DWORD offered = text->GetReadOnly() ? DROPEFFECT_COPY : DROPEFFECT_COPY | DROPEFFECT_MOVE;
    const LifeWatch dragged = text->Watch();
    text->BeginDrag(rtf, drag.object, m_picture->GetOrigXSize());
    DWORD effect = DROPEFFECT_NONE;
    try {
        page->DoDragDrop(drag.object, offered, &effect);
    } catch (...) {
        if (button.Alive()) {
            if (dragged.Alive() && Text() == text)
                RestoreSource();
            if (button.Alive())
                idle();
        }
        throw;
    }
    if (!button.Alive())
        return;
    // A host that gave the picture another text meanwhile has nothing left to move.
    bool sameText = dragged.Alive() && Text() == text;
    text = Text();
    if (text) {
        const LifeWatch told = text->Watch();
        text->EndDrag();
        // The hook may have deleted the text or given the picture another one.
        if (!told.Alive() || Text() != text) {
            text = Text();
            sameText = false;
        }
    }
    Page* top = page;
    while (top->GetMother())
        top = top->GetMother();
    top->IncreaseNumberOfLDowns();
    // Dropped elsewhere: the selection comes back (a drag over another target would have left
    // this one) and a move takes it away, leaving the caret where it was, as a cut does. The
    // press point places the caret only when nothing was dropped.
    if (text && sameText && effect != DROPEFFECT_NONE && !RestoreSource())
        text = nullptr;
    if (text && sameText && effect == DROPEFFECT_MOVE && !text->GetReadOnly()) {
        const LifeWatch told = text->Watch();
        text->SetMarker(selection, 0);
        Marker removed;
        FormattedText nothing(text->GetApplication());
        bool replaced = false;
        if (!told.Alive() || Text() != text || !text->ReplaceEdited(&nothing, removed, 2, &replaced) || Text() != text)
            text = nullptr;
        else if (replaced)
            text->SetMarker(Marker(removed.end, removed.end, false), 0);
    }
    // No drop or leave restored the selection: the press ended inside it, and places the caret.
    if (text && m_sourceSaved && GetState() != Hidden) {
        m_sourceSaved = false;
        const LifeWatch told = text->Watch();
        text->SetNumOfMarkers(1);
        if (told.Alive() && Text() == text) {
            Marker caret(at, at, false);
            caret.xPos = x;
            caret.selectUnit = m_clickCount;
            text->SetMarkerWithExit(caret, 0);
        }
    }
    idle();
}

bool FormattedTextOnButton::RestoreSource()
{
    FormattedText* text = Text();
    if (!m_sourceSaved || !text)
        return true;
    m_sourceSaved = false;
    // Displayers hear of both changes, and one may delete the text.
    const LifeWatch told = text->Watch();
    text->SetMarker(text->GetMarker(1), 0);
    if (told.Alive() && Text() == text)
        text->SetNumOfMarkers(1);
    return told.Alive() && Text() == text;
}

void FormattedTextOnButton::ExecLeaveDragDropFunc()
{
    RestoreSource();
}

bool FormattedTextOnButton::Offers(IDataObject* data, FORMATETC& format)
{
    return data && data->QueryGetData(&format) == S_OK;
}

bool FormattedTextOnButton::ReadBlock(IDataObject* data, FORMATETC& format, KwString& text, bool whole)
{
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&format, &medium)))
        return false;
    const bool read = medium.tymed == TYMED_HGLOBAL && medium.hGlobal && GlobalLock(medium.hGlobal);
    if (read) {
        GlobalUnlock(medium.hGlobal);
        text = whole ? KwClipboard::BlockBytes(medium.hGlobal) : KwClipboard::BlockText(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return read;
}

int FormattedTextOnButton::ExecCheckDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    FormattedText* text = Text();
    if (!m_edit || !text || text->GetReadOnly())
        return 0;
    const bool shift = FormattedTextEdit::Held(VK_SHIFT), ctrl = FormattedTextEdit::Held(VK_CONTROL);
    if (Offers(data, m_colorFormat) || Offers(data, m_fontFormat) || Offers(data, m_hyperlinkFormat)) {
        *effect = DROPEFFECT_COPY;
        return 1;
    }
    if (Offers(data, m_variableFormat)) {
        KwString block;
        if (!ReadBlock(data, m_variableFormat, block))
            return 1;
        if (Parameter(block).GetInt("VarCount", 0) == 1)
            *effect = shift ? DROPEFFECT_LINK : DROPEFFECT_COPY;
        return 1;
    }
    if (Offers(data, m_privateFormat) || Offers(data, m_rtfFormat) || Offers(data, m_textFormat)) {
        if (m_dragging)
            *effect = ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
        else
            *effect = shift ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
        // A press in the idle state places marker 0 at the drop point: where the drag's own
        // point falls, wherever the mouse went since.
        SetState(Inactive);
        PressAt(GetPage() ? GetPage()->PagePointOf(point) : Pointer());
        SetState(Inactive);
        return 1;
    }
    *effect = DROPEFFECT_NONE;
    return OnButton::ExecCheckDragDropFunc(data, keyState, point, effect);
}

int FormattedTextOnButton::ExecDoDragDropFunc(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    FormattedTextEdit* edit = m_edit;
    if (!edit || !Text())
        return 0;
    if (Offers(data, m_privateFormat) || Offers(data, m_rtfFormat) || Offers(data, m_textFormat))
        return DropText(data, edit, effect);
    if (Offers(data, m_variableFormat))
        return DropVariable(data, edit, effect);
    if (Offers(data, m_colorFormat) || Offers(data, m_fontFormat) || Offers(data, m_hyperlinkFormat))
        return DropAttributes(data, edit);
    return OnButton::ExecDoDragDropFunc(data, keyState, point, effect);
}

FormattedTextOnButton::Arrival FormattedTextOnButton::ArrivalOf(bool replaced, const Marker& range, const KwString& sent)
{
    if (!replaced || range.IsCursor())
        return Arrival::Nothing;
    const KwString arrived = Text()->ExtractPlainTextOfRange(range);
    return std::strcmp(arrived, sent) == 0 ? Arrival::Whole : Arrival::Part;
}

bool FormattedTextOnButton::InsertAt(Marker drop, FormattedText* inserted, const KwString& sent, Arrival& arrival)
{
    arrival = Arrival::Nothing;
    // A text that holds nothing drops nothing: the selection it would replace stays.
    if (FormattedTextEdit::PlainTextOf(*inserted).IsEmpty())
        return true;
    FormattedText* text = Text();
    const LifeWatch told = text->Watch();
    text->SetMarker(drop, 0);
    FormattedTextEdit* edit = m_edit;
    if (!told.Alive() || Text() != text || !edit)
        return false;
    Marker range;
    bool replaced = false;
    const bool kept = edit->ReplaceSelection(inserted, 2, range, &replaced);
    // A host that ended the field after the text arrived leaves it in the text.
    if (told.Alive() && Text() == text)
        arrival = ArrivalOf(replaced, range, sent);
    if (!kept || m_edit != edit)
        return false;
    return !replaced || edit->PlaceCaret(range.end);
}

int FormattedTextOnButton::DropText(IDataObject* data, FormattedTextEdit* edit, DWORD* effect)
{
    FORMATETC* formats[3] = {&m_privateFormat, &m_rtfFormat, &m_textFormat};
    const FormattedTextEdit::TextFormat kinds[3] = {FormattedTextEdit::PrivateText, FormattedTextEdit::RtfText,
                                                    FormattedTextEdit::PlainText};
    int which = 0;
    while (which < 2 && !Offers(data, *formats[which]))
        ++which;
    KwString content;
    // Every byte: DocumentOf reads what each kind of text holds.
    if (!ReadBlock(data, *formats[which], content, true))
        return 1;
    KwString sent;
    std::unique_ptr<FormattedText> inserted(edit->DocumentOf(kinds[which], content, &sent));
    // The hook asked there may have killed the field.
    if (m_edit != edit || !inserted)
        return 1;
    FormattedText* text = Text();
    const LifeWatch textWatch = text->Watch();
    // The hook hears the drag end, unless it deleted the text.
    auto done = [&] {
        if (textWatch.Alive())
            text->EndDrag();
        return 1;
    };
    const Marker drop = text->GetMarker(0);
    // Nothing arrived until the text did.
    *effect = DROPEFFECT_NONE;
    if (!RestoreSource() || m_edit != edit)
        return done();
    const bool shift = FormattedTextEdit::Held(VK_SHIFT), ctrl = FormattedTextEdit::Held(VK_CONTROL);
    if (m_dragging && !ctrl) {
        // The text moves within this document; the drag source removes nothing more.
        MoveWithin(drop, inserted.get(), sent, edit);
        return done();
    }
    // A move is answered only when the text the source sent arrived whole, as the source of a
    // move removes its text on that answer alone: a part of it is a copy, and nothing is
    // nothing, also where the host ended the field.
    Arrival arrival = Arrival::Nothing;
    const bool stays = InsertAt(drop, inserted.get(), sent, arrival);
    if (arrival == Arrival::Whole)
        *effect = m_dragging || !shift ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    else if (arrival == Arrival::Part)
        *effect = DROPEFFECT_COPY;
    if (stays)
        edit->IncrementKeysEntered();
    return done();
}

void FormattedTextOnButton::MoveWithin(Marker drop, FormattedText* inserted, const KwString& sent,
                                       FormattedTextEdit* edit)
{
    FormattedText* text = Text();
    const Marker source = text->EditableRange(text->GetMarker(0));
    if (!(drop.start > source.end) && !(source.start > drop.start)) {
        text->SetMarker(drop, 0);
        return;
    }
    // The move is the text's, both steps through its hook: a field that the hook or a displayer
    // ends between them leaves the text whole, neither doubled nor short. Only the caret and the
    // stroke count are the field's, and they end with it; the move ends with the text.
    const LifeWatch textWatch = text->Watch();
    auto stays = [&] { return textWatch.Alive() && Text() == text; };
    auto replace = [&](Marker at, FormattedText* with, Marker& range, bool& took) {
        text->SetMarker(at, 0);
        return stays() && text->ReplaceEdited(with, range, 2, &took) && stays();
    };
    auto done = [&](Position caret) {
        if (m_edit != edit)
            text->SetMarker(Marker(caret, caret, false), 0);
        else if (edit->PlaceCaret(caret))
            edit->IncrementKeysEntered();
    };
    // The text goes in first, in either direction, and the source goes only once all of it
    // arrived: the hook may let in a part of it (a field's room, a filter) or nothing.
    const Marker at = text->EditableRange(drop);
    const bool backward = source.start > at.start;
    Marker range;
    bool took = false;
    if (!replace(drop, inserted, range, took))
        return;
    auto behindInsertion = [&](Position p) { return backward ? AfterInsertion(p, at, range) : p; };
    FormattedText nothing(text->GetApplication());
    if (ArrivalOf(took, range, sent) != Arrival::Whole) {
        // What arrived goes again, and the selection stays.
        Marker back;
        bool gone = !took || range.IsCursor();
        if (!gone && !replace(range, &nothing, back, gone))
            return;
        text->SetMarker(gone ? source : Marker(behindInsertion(source.start), behindInsertion(source.end), false), 0);
        if (stays() && m_edit == edit)
            edit->IncrementKeysEntered();
        return;
    }
    Marker removed;
    bool removedSource = false;
    if (!replace(Marker(behindInsertion(source.start), behindInsertion(source.end), false), &nothing, removed,
                 removedSource))
        return;
    done(removedSource && !backward ? AfterRemoval(range.end, source) : range.end);
}

int FormattedTextOnButton::DropVariable(IDataObject* data, FormattedTextEdit* edit, DWORD* effect)
{
    const bool shift = FormattedTextEdit::Held(VK_SHIFT);
    KwString block;
    if (!ReadBlock(data, m_variableFormat, block))
        return 1;
    const Parameter variable(block);
    if (variable.GetInt("VarCount", 0) != 1)
        return 1;
    KwString value = variable.GetString("VarContent_0");
    if (shift) {
        value = "%%";
        value += variable.GetString("VarName_0");
        value += "%%";
    }
    KwString sent;
    std::unique_ptr<FormattedText> inserted(edit->DocumentOf(FormattedTextEdit::PlainText, value, &sent));
    if (m_edit != edit || !inserted)
        return 1;
    FormattedText* text = Text();
    const LifeWatch textWatch = text->Watch();
    const Marker drop = text->GetMarker(0);
    *effect = DROPEFFECT_NONE;
    Arrival arrival = Arrival::Nothing;
    const bool stays = RestoreSource() && m_edit == edit && InsertAt(drop, inserted.get(), sent, arrival);
    if (arrival != Arrival::Nothing)
        *effect = shift ? DROPEFFECT_LINK : DROPEFFECT_COPY;
    if (stays)
        edit->IncrementKeysEntered();
    if (textWatch.Alive())
        text->EndDrag();
    return 1;
}

int FormattedTextOnButton::DropAttributes(IDataObject* data, FormattedTextEdit* edit)
{
    KwString colour, font, link;
    const bool hasColour = ReadBlock(data, m_colorFormat, colour);
    const bool hasFont = ReadBlock(data, m_fontFormat, font);
    const bool hasLink = ReadBlock(data, m_hyperlinkFormat, link);
    if (!hasColour && !hasFont && !hasLink)
        return 1;
    FormattedTextApplication* application = Text()->GetApplication();
    edit->FormatSelection([&](FormattedText::TextAttribute& a, const FormattedText::TextAttribute& current) {
        a = current;
        // A character choice: the paragraphs keep their formats.
        a.hasAlignment = a.hasNumbering = a.hasTabs = false;
        if (hasLink) {
            FormattedTextApplication* links = application ? application : FormattedTextApplication::GetDefault();
            KwLink* imported = links ? links->ImportLinkRTF(link) : nullptr;
            delete a.link;
            a.link = imported;
            a.hasLink = true;
        } else if (hasFont) {
            const Parameter choice(font);
            a.weight = choice.GetInt("BOLD", 0);
            a.hasWeight = choice.GetBool("BOLDVAL");
            a.italic = choice.GetInt("ITALIC", 0) != 0;
            a.hasItalic = choice.GetBool("ITALICVAL");
            a.underline = choice.GetInt("UNDERLINE", 0) != 0;
            a.hasUnderline = choice.GetBool("UNDERLINEVAL");
            a.fontName = choice.GetString("FONT");
            a.hasFontName = choice.GetBool("FONTVAL");
            a.charSet = choice.GetInt("CHARSET", 0) & 0xFF;
            a.hasCharSet = choice.GetBool("CHARVAL");
            a.size = choice.GetInt("SIZE", 0);
            a.hasSize = choice.GetBool("SIZEVAL");
            a.color = static_cast<unsigned long>(choice.GetInt("COLOR", 0));
            a.hasColor = choice.GetBool("COLVAL");
        } else {
            const Parameter choice(colour);
            a.color = static_cast<unsigned long>(choice.GetInt("COLOR", 0));
            a.hasColor = choice.GetBool("COLVAL");
        }
        return true;
    }, 0);
    return 1;
}
