// Drops and pastes bring blocks from other programs: the first byte chooses the format a block
// arrives in (the formatted editor's clipboard, or one of the drop formats), the second where the
// selection stands (also reaching into the final paragraph), the rest is the block. The block is
// pasted or dropped into an edited text through a host that keeps undo steps. After it the text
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
    const unsigned kind = data[0] % 10;
    const unsigned where = data[1];
    const std::string block(reinterpret_cast<const char*>(data + 2), size - 2);

    FormattedTextPicture picture(FormattedTextApplication::GetDefault());
    picture.SetOrigSize(200, 1000);
    picture.SetText("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 ab {\\b cd}\\par ef\\par}", true, nullptr, -1, 1.0);
    auto* edit = new FormattedTextEdit(nullptr, &picture, 0, 0, 0, true);
    FormattedText* text = edit->GetFormattedText();
    vivlet::test::UndoingHost host(*text);
    text->SetReplaceTextExit(&host);
    const FormattedText::Position a(where & 1, (where >> 1) & 3), b(1 + ((where >> 5) & 1), (where >> 3) & 3);
    text->SetMarker(FormattedText::Marker(a, (where & 0x40) ? b : a, false), 0);
    const std::string before = vivlet::test::VisibleText(*text), formats = vivlet::test::ParagraphFormats(*text);
    auto fail = [&](const char* what, const std::string& detail) {
        std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
        std::abort();
    };

    if (kind < 7) {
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
