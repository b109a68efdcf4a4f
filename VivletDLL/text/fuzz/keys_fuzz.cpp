// Keys typed into a formatted edit field. The first byte picks the field (plain or RTF), its start
// text and whether the host keeps undo steps; every further byte is one key. After each key the
// field must end with its empty final paragraph, keep the caret out of it and hold the text a
// plain model of the same keys holds.
#include "../tests/EditorKeys.h"

#include "backends/FontBackend.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextEdit.h"
#include "text/FormattedTextOnButton.h"
#include "text/FormattedTextPicture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const kPlainStarts[] = {"", "one two\nthree", "ab", "x\n\ny z"};
const char* const kRtfStarts[] = {"", "{\\rtf1 one two\\par three}", "{\\rtf1 a{\\b b}}",
                                  "{\\rtf1 x\\par\\par y z\\par}"};
constexpr size_t kMostKeys = 300;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool fonts = vivlet::UseFontBackend("fake");
    (void)fonts;
    if (size < 1)
        return 0;
    const bool rtf = data[0] & 1, undo = data[0] & 2;
    const unsigned start = (data[0] >> 2) % 4;

    vivlet::test::EmptyTheClipboard();
    FormattedTextPicture picture(FormattedTextApplication::GetDefault());
    picture.SetOrigSize(200, 1000);
    if (rtf)
        picture.SetText(kRtfStarts[start], true, nullptr, -1, 1.0);
    else
        picture.SetText(kPlainStarts[start],
                        FormattedText::Font(12, "Arial", 0, 0, false, false, false, false, nullptr, KwString(),
                                            KwString(), 0x409, false, false, 0),
                        nullptr);
    auto* editor = new FormattedTextEdit(nullptr, &picture, 0, 0, 0, rtf);
    editor->SetActive();
    FormattedText* text = editor->GetFormattedText();
    vivlet::test::UndoingHost host(*text);
    text->SetReplaceTextExit(&host);
    text->SetMarker(FormattedText::Marker(FormattedText::Position(0, 0), FormattedText::Position(0, 0), false), 0);

    vivlet::test::EditorKeys keys(*editor, undo ? &host : nullptr);
    for (size_t i = 1; i < size && i <= kMostKeys; ++i) {
        const std::string broken =
            keys.Key(data[i], [editor](const vivlet::test::EditorKey& key) { vivlet::test::PressInto(*editor, key); });
        if (!broken.empty()) {
            std::fprintf(stderr, "%s field from \"%s\": %s\nafter %s\n", rtf ? "RTF" : "plain",
                         rtf ? kRtfStarts[start] : kPlainStarts[start], broken.c_str(), keys.Done().c_str());
            std::abort();
        }
    }
    text->SetReplaceTextExit(nullptr);
    delete editor->GetOnButton();
    delete editor;
    vivlet::test::EmptyTheClipboard();
    return 0;
}
