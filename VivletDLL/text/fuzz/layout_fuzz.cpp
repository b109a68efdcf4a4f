// Documents read from RTF are laid out, drawn through a small window at several places, hit
// tested, and edited; after the edit the picture must equal a fresh layout of the same text.
// The first byte picks the width, the second the size factor and the settings.
#include "backends/FontBackend.h"
#include "imaging/PDibPicture.h"
#include "text/FormattedTextApplication.h"
#include "text/FormattedTextPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Flattens a layout into one string, so two pictures can be compared with a plain != and both
// printed on failure. After the size and hot spot, a paragraph with top 0 and height 12 adds "
// |0+12", then its lines follow as first-last and their x positions.
std::string Geometry(const FormattedTextPicture& p)
{
    std::ostringstream out;
    out << p.GetXSize() << "x" << p.GetYSize() << " " << p.GetHotX() << "," << p.GetHotY();
    for (int i = 0; i < p.GetNumOfParagraphLayouts(); ++i) {
        const auto* layout = p.GetParagraphLayout(i);
        out << " |" << layout->top << "+" << layout->height;
        for (const auto& line : layout->lines) {
            out << " " << line.first << "-" << line.last << ":";
            for (int32_t x : line.positions)
                out << x << ",";
        }
    }
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initialiser runs once per process, so the backend is chosen before the first
    // picture exists and later inputs keep it.
    static const bool fonts = vivlet::UseFontBackend("fake");
    (void)fonts;
    if (size < 2)
        return 0;
    // Gives widths from 20 to 530, so the layout never gets a zero width.
    const int width = 20 + data[0] * 2;
    const uint8_t settings = data[1];
    const double factor = settings & 1 ? 1.5 : 1.0;
    std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    input.erase(std::find(input.begin(), input.end(), '\0'), input.end());

    FormattedTextPicture picture(FormattedTextApplication::GetDefault());
    // Bits 1 and 2 hold 0 to 3, and 3 wraps to 0: settings 6 gives 3 % 3 = 0.
    picture.SetAlign((settings >> 1) % 3);
    picture.AllowSpecialCharsAsWordBreaks(settings & 8);
    picture.SetDisplaysCursors(settings & 16);
    picture.SetShowSpecial(settings & 32);
    picture.SetOrigSize(width, 100);
    picture.SetText(input.c_str(), true, nullptr, -1, factor);

    PDibPicture window(24, 64, 48, 1, 0);
    // Starting at negative offsets and running past the far edges also draws where the window lies
    // partly or wholly outside the picture. The cap of 2000 bounds the work for a huge layout.
    for (int y = -48; y < picture.GetYSize() + 48 && y < 2000; y += 40)
        for (int x = -64; x < picture.GetXSize() + 64 && x < 2000; x += 60)
            picture.Blit(&window, picture.GetHotX() - x, picture.GetHotY() - y, nullptr);
    FormattedText* text = picture.GetFormattedText();
    FormattedText::Position hit = picture.GetPositionFromOffset(width / 2, picture.GetYSize() / 2, false);
    FormattedText::Marker caret(hit, hit, false);
    picture.SetXPosOfMarker(caret);
    picture.CursorDown(caret);
    picture.CursorUp(caret);

    // The fresh picture below is given no size factor, so the two compare only at 1.0. The
    // paragraph test keeps GetFont from being asked about a paragraph past the end.
    if (factor == 1.0 && hit.paragraph < text->GetNumOfPars()) {
        text->SetMarker(caret, 0);
        FormattedText::Marker typed;
        KwString old;
        // The edit goes to the text, not to the picture, which must bring its own layout up to
        // date.
        text->ReplaceText("x\n", text->GetFont(hit), typed, old, 0);
        FormattedTextPicture fresh(text, width, 100, (settings >> 1) % 3, settings & 8, 0);
        fresh.SetDisplaysCursors(settings & 16);
        fresh.SetShowSpecial(settings & 32);
        fresh.SetOrigSize(width, 100); // the settings above take effect at a relayout
        // The fresh picture is destroyed at the end of this block while the text lives on, so it
        // leaves the text's displayers first.
        text->RemoveDisplayer(&fresh);
        if (Geometry(picture) != Geometry(fresh)) {
            std::fprintf(stderr, "after an edit:\n%s\nfresh:\n%s\n", Geometry(picture).c_str(), Geometry(fresh).c_str());
            std::abort();
        }
    }
    return 0;
}
