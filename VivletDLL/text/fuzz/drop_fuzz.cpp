// Drops and pastes bring blocks from other programs: the first byte chooses the format a block
// arrives in (the formatted editor's clipboard, or one of the drop formats) and the host, the
// second where the selection stands (also reaching into the final paragraph), the rest is the
// block. The block is pasted or dropped into an edited text through a host that keeps undo steps,
// and that may keep the text to a length, refusing what would make it longer or cutting it to the
// room left, or filter a letter out. Plain text may also come as the selection of a second field,
// moved with Shift: the drop answers a move only when all of it arrived, a copy when a part did,
// and the second field removes it only on a move, so no letter is lost or made. After it the text
// must end with its empty final paragraph and keep the caret out of it, the host's undo must give
// back the text and its paragraph formats, and the text must still export and lay out.
#include "../tests/EditorKeys.h"

#include "backends/FontBackend.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextEdit.h"
#include "text/FormattedTextOnButton.h"
#include "text/FormattedTextPicture.h"

#include "com/DataObject.h"
#include "win32/Clipboard.h"
#include "win32/GlobalMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One block in one format, handed out afresh for each GetData.
class OneBlock : public IDataObject {
public:
    OneBlock(UINT format, const std::string& content) : m_format(format), m_content(content) { }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format->cfFormat != m_format)
            return DV_E_FORMATETC;
        // The block as another program may give it: without a NUL at its end.
        medium->tymed = TYMED_HGLOBAL;
        medium->pUnkForRelease = nullptr;
        medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, m_content.size());
        if (!m_content.empty())
            std::memcpy(GlobalLock(medium->hGlobal), m_content.data(), m_content.size());
        GlobalUnlock(medium->hGlobal);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format->cfFormat == m_format ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    UINT m_format;
    std::string m_content;
};

const char* const kDropFormats[] = {"KwQXRtfText", "Rich Text Format", nullptr, "KwVariableField", "KwFarbwahl",
                                    "KwFontauswahl", "KwHyperlink"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool fonts = vivlet::UseFontBackend("fake");
    (void)fonts;
    if (size < 2)
        return 0;
    const unsigned kind = data[0] % 10, variant = data[0] / 10;
    const unsigned where = data[1];
    const std::string block(reinterpret_cast<const char*>(data + 2), size - 2);

    FormattedTextPicture picture(FormattedTextApplication::GetDefault());
    picture.SetOrigSize(200, 1000);
    picture.SetText("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 ab {\\b cd}\\par ef\\par}", true, nullptr, -1, 1.0);
    auto* edit = new FormattedTextEdit(nullptr, &picture, 0, 0, 0, true);
    FormattedText* text = edit->GetFormattedText();
    // The host takes everything, or keeps the text to its length or a little more, refusing what
    // would make it longer or cutting it to the room left, or filters a letter out of what comes.
    const size_t letters = vivlet::test::LimitedHost::Letters(*text);
    const size_t limit = variant % 3 == 0 ? SIZE_MAX : letters + (variant % 3 - 1) * (where % 5);
    vivlet::test::LimitedHost refusing(*text, limit);
    vivlet::test::PartialHost cutting(*text, vivlet::test::PartialHost::Truncates, limit),
        filtering(*text, vivlet::test::PartialHost::Filters, SIZE_MAX, 'e');
    vivlet::test::PartialHost* partial = variant % 4 == 1 ? &cutting : variant % 4 == 3 ? &filtering : nullptr;
    vivlet::test::UndoingHost& host = partial ? static_cast<vivlet::test::UndoingHost&>(*partial) : refusing;
    text->SetReplaceTextExit(&host);
    // The start stands in the text, never behind its last end mark; the end may reach into the
    // final paragraph.
    const int first = where & 1;
    const FormattedText::Position a(first, std::min<int>((where >> 1) & 3, text->GetPar(first)->GetNumOfChars() - 1)),
        b(1 + ((where >> 5) & 1), (where >> 3) & 3);
    text->SetMarker(FormattedText::Marker(a, (where & 0x40) ? b : a, false), 0);
    const std::string before = vivlet::test::VisibleText(*text), formats = vivlet::test::ParagraphFormats(*text);
    auto fail = [&](const char* what, const std::string& detail) {
        std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
        std::abort();
    };

    if (kind == 2 && variant >= 13) {
        // The block as the text of another field, its selection moved here with Shift.
        FormattedTextPicture other(FormattedTextApplication::GetDefault());
        other.SetOrigSize(200, 1000);
        other.SetText(std::string(block.c_str()).c_str(),
                      FormattedText::Font(12, "Arial", 0, 0, false, false, false, false, nullptr, KwString(),
                                          KwString(), 1033, false, false, 0),
                      nullptr);
        auto* source = new FormattedTextEdit(nullptr, &other, 0, 0, 0, true);
        FormattedText* from = source->GetFormattedText();
        from->MarkAll();
        const int last = from->GetNumOfPars() - 1;
        from->SetMarker(FormattedText::Marker(FormattedText::Position(0, where % 3),
                                              FormattedText::Position(last, from->GetPar(last)->GetNumOfChars()), false),
                        0);
        const FormattedText::Marker moved = from->EditableRange(from->GetMarker(0));
        const std::string plain = static_cast<const char*>(from->ExtractPlainTextOfRange(moved));
        const size_t sourceBefore = vivlet::test::LimitedHost::Letters(*from);
        const size_t replaced = vivlet::test::LimitedHost::Letters(*text, text->EditableRange(text->GetMarker(0)));
        OneBlock drop(CF_TEXT, plain);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        FormattedTextOnButton* button = edit->GetOnButton();
        vivlet::test::HoldKey(VK_SHIFT, true);
        button->ExecCheckDragDropFunc(&drop, 0, POINTL{0, 0}, &effect);
        button->ExecDoDragDropFunc(&drop, 0, POINTL{0, 0}, &effect);
        vivlet::test::HoldKey(VK_SHIFT, false);
        const size_t now = vivlet::test::LimitedHost::Letters(*text);
        // A host that lets in part of the text makes the drop a copy; only all of it a move.
        const bool whole = !partial || partial->arrived == partial->sent;
        if (effect == DROPEFFECT_MOVE) {
            if (!whole)
                fail("a Shift drop of which a part arrived answers a move", partial->arrived);
            from->SetMarker(moved, 0);
            FormattedText nothing(from->GetApplication());
            FormattedText::Marker removed;
            source->ReplaceSelection(&nothing, 2, removed);
        } else if (effect == DROPEFFECT_COPY) {
            if (whole || partial->arrived.empty())
                fail("a Shift drop answers a copy where not a part arrived", partial ? partial->arrived : std::string());
        } else if (effect != DROPEFFECT_NONE) {
            fail("a Shift drop answers a move, a copy or nothing", std::to_string(effect));
        } else if (partial ? !partial->arrived.empty() : now != letters) {
            fail("a drop that answers nothing changed the text", vivlet::test::VisibleText(*text));
        }
        const size_t sourceAfter = vivlet::test::LimitedHost::Letters(*from);
        const size_t taken = effect == DROPEFFECT_MOVE ? replaced : 0;
        if (effect == DROPEFFECT_MOVE ? sourceAfter + now + taken != sourceBefore + letters : sourceAfter != sourceBefore)
            fail("a move lost or made letters", vivlet::test::VisibleText(*from) + " / " + vivlet::test::VisibleText(*text));
        delete source->GetOnButton();
        delete source;
    } else if (kind < 7) {
        const char* name = kDropFormats[kind];
        OneBlock drop(name ? RegisterClipboardFormatA(name) : CF_TEXT, block);
        DWORD effect = DROPEFFECT_COPY;
        FormattedTextOnButton* button = edit->GetOnButton();
        button->ExecCheckDragDropFunc(&drop, 0, POINTL{0, 0}, &effect);
        button->ExecDoDragDropFunc(&drop, 0, POINTL{0, 0}, &effect);
    } else if (kind < 9) {
        // The clipboard: a block of the editor's own formats, also without its NUL.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, block.size());
            if (!block.empty())
                std::memcpy(GlobalLock(copy), block.data(), block.size());
            GlobalUnlock(copy);
            SetClipboardData(kind == 7 ? FormattedTextEdit::PrivateFormat() : CF_TEXT, copy);
            CloseClipboard();
        }
        edit->Paste();
    } else {
        edit->Paste(std::string(block.c_str()).c_str());
    }

    text = edit->GetFormattedText();
    if (const std::string broken = vivlet::test::FinalParagraphBroken(*text); !broken.empty())
        fail(broken.c_str(), vivlet::test::VisibleText(*text));
    host.Undo();
    if (vivlet::test::VisibleText(*text) != before)
        fail("the undo gives another text", vivlet::test::VisibleText(*text));
    if (vivlet::test::ParagraphFormats(*text) != formats)
        fail("the undo gives other paragraph formats", vivlet::test::ParagraphFormats(*text) + " for " + formats);
    text->SetReplaceTextExit(nullptr);
    text->MarkAll();
    const KwString rtf = text->ExtractRTFText();
    FormattedText again(nullptr, rtf, true, nullptr, false, nullptr, -1, 1.0);
    picture.GetPositionFromOffset(5, 5, true);
    delete edit->GetOnButton();
    delete edit;
    return 0;
}
