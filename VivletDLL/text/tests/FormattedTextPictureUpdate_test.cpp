// A picture follows its document's edits paragraph by paragraph; what it ends with must be what
// a fresh layout of the same text gives, and what it records for redrawing must stay in the
// bands the edit touched.
#include "RandomEdits.h"
#include "RecordingDisplayer.h"
#include "TextPictureFixture.h"

#include "imaging/CRect2.h"
#include "text/FormattedTextApplication.h"
#include "runtime/AnimTime.h"

#include <climits>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

using namespace vivlet::test;
using Marker = FormattedText::Marker;
using Position = FormattedText::Position;

namespace {

// One way to set up a picture. A minimumHeight below 0 means that Make leaves the picture's own
// minimum alone, so 0 still counts as a value to set.
struct Settings {
    int width;
    int align;
    bool displaysCursors;
    int minimumHeight;
    bool specialBreaks;
};

// Both the picture under test and the fresh one go through here with the same Settings. A setting
// applied to one of them alone would show up as a layout difference that no edit caused.
std::unique_ptr<FormattedTextPicture> Make(FormattedText& text, const Settings& s)
{
    auto picture = PictureOf(text, s.width, s.align, s.specialBreaks);
    if (s.displaysCursors)
        picture->SetDisplaysCursors(true);
    if (s.minimumHeight >= 0)
        picture->SetMinimumHeight(s.minimumHeight);
    return picture;
}

// Each paragraph's text, top, height and lines, top first: where two of these lists differ the
// picture looks different.
std::vector<std::string> Bands(FormattedText& text, const FormattedTextPicture& p)
{
    // Layout i is paired with paragraph i of the text, so this may only be called when the picture
    // has one layout for each paragraph, not in the middle of an edit.
    std::vector<std::string> bands;
    for (int i = 0; i < p.GetNumOfParagraphLayouts(); ++i) {
        const FormattedTextPicture::ParagraphLayout* layout = p.GetParagraphLayout(i);
        std::ostringstream out;
        // TopOf and BottomOf parse this prefix again, so the band must go on starting with
        // "top+height:". As the top is part of the string, a paragraph that only moved also counts
        // as a different band.
        out << layout->top << "+" << layout->height << ":";
        for (const auto& c : text.GetPar(i)->GetChars())
            out << static_cast<int>(c.code) << "/" << c.font << ",";
        for (const auto& line : layout->lines) {
            out << "[" << line.top << "," << line.first << "-" << line.last;
            for (int x : line.positions)
                out << "," << x;
            out << "]";
        }
        bands.push_back(out.str());
    }
    return bands;
}

int TopOf(const std::string& band)
{
    // std::stoi stops at the '+', so "17+34:..." gives 17.
    return std::stoi(band);
}

int BottomOf(const std::string& band)
{
    // The row after the band's last one: "17+34:..." gives 17 + 34 = 51. The second std::stoi
    // stops at the ':'.
    return std::stoi(band) + std::stoi(band.substr(band.find('+') + 1));
}

// The band that holds the row (from the top), or an empty text.
std::string BandAt(const std::vector<std::string>& bands, int row)
{
    // Bands are half open, so with "0+17" and "17+17" row 16 is in the first and row 17 in the
    // second. A row below the last paragraph, as a minimum height can leave, is in no band.
    for (const std::string& band : bands)
        if (TopOf(band) <= row && row < BottomOf(band))
            return band;
    return std::string();
}

// Whether the recorded areas (cut into pieces where they overlapped) cover the row (from the
// top) across the design width.
bool Covered(const FormattedTextPicture& p, int row)
{
    // Recorded areas count rows upward from the picture's bottom edge, while layouts count
    // downward from the top. In a picture 51 rows high, row 0 from the top is 50 here and row 50
    // is 0.
    const int fromBottom = p.GetYSize() - 1 - row;
    // Each column is tested by itself because several areas may share a row: none of them has to
    // span the width as long as together they leave no gap. All four edges of an area belong to
    // it.
    for (int x = 0; x < p.GetOrigXSize(); ++x) {
        bool in = false;
        for (POSITION pos = p.GetDirtyRects().GetHeadPosition(); pos && !in;) {
            const CRectWithZOrder* r = p.GetDirtyRects().GetNext(pos);
            in = r->bottom <= fromBottom && fromBottom <= r->top && r->left <= x && x <= r->right;
        }
        if (!in)
            return false;
    }
    return true;
}

// Puts sizes, hot spot, design size, padding and line layout into one string, so that a single
// comparison covers them all and a failure prints both sides in full.
std::string Geometry(const FormattedTextPicture& p)
{
    std::ostringstream out;
    out << p.GetXSize() << "x" << p.GetYSize() << " hot " << p.GetHotX() << "," << p.GetHotY() << " design "
        << p.GetOrigXSize() << "x" << p.GetOrigYSize() << " pad " << p.GetHeightPad() << " | " << LayoutOf(p);
    return out.str();
}

// Writes one letter for each notice, so a test can check which notices came, how often and in what
// order. An edit that sends begin, text, marker and end reads "(tm)".
struct Recorder : FormattedTextPicture::MarkerChangeListener {
    void OnMarkerChanged() override { log += "m"; }
    void OnParagraphFormatChanged() override { log += "f"; }
    void OnTextChanged() override { log += "t"; }
    void OnBeginUpdate() override { log += "("; }
    void OnEndUpdate() override { log += ")"; }
    void OnSizeChanged() override { log += "s"; }
    std::string log;
};

class TextPictureUpdates : public FormattedTextTest { };

} // namespace

TEST_F(TextPictureUpdates, RandomEditsEndWhereAFreshLayoutDoes)
{
    const Settings settings[] = {
        { 60, 0, false, -1, false },
        { 45, 1, true, -1, false },
        { 80, 2, false, 90, false },
        { 30, 0, true, 40, true },
    };
    for (unsigned seed = 1; seed <= 120; ++seed) {
        // Each setting gets 30 of the 120 seeds. The alignments below are set for odd seeds only,
        // so they meet settings 1 and 3, the two that display cursors.
        const Settings& s = settings[seed % 4];
        Edits e(seed);
        auto text = e.Document();
        e.quietNumbering = false;
        // Centred, right-aligned and justified paragraphs hold the edges in other places.
        if (seed % 2)
            for (int p = 0; p < text->GetNumOfPars(); ++p)
                text->SetAlignment(p, e.Below(4));
        auto picture = Make(*text, s);
        int seen = 0;
        unsigned int wait = ~0u;
        for (int step = 0; step < 40; ++step) {
            const std::string before = Shown(*text);
            // The bands must be taken before the edits, since the picture changes its layouts in
            // place and the old tops would be gone afterwards.
            const std::vector<std::string> bandsBefore = Bands(*text, *picture);
            // Brings seen up to the picture's present version, so that the next call to Changed
            // answers for this step's edits alone.
            picture->Changed(seen, wait);
            std::string what;
            {
                // Some steps run several edits in one bracket: shifts wait for its end.
                FormattedText::UpdateLock bracket(text.get());
                // One step in about three makes three edits, the others one. The names of the
                // edits are collected for the failure message, which together with seed and step
                // is enough to replay the case.
                for (int n = e.Below(3) == 0 ? 3 : 1; n > 0; --n)
                    what += e.Step(*text) + ";";
            }
            // Laid out from the text as it stands after the bracket has closed. It is then taken
            // off the text again, which leaves the picture under test as the one that follows the
            // edits.
            auto fresh = Make(*text, s);
            text->RemoveDisplayer(fresh.get());
            ASSERT_EQ(Geometry(*picture), Geometry(*fresh))
                << "seed " << seed << " step " << step << " (" << what << ") on " << before << " gave "
                << Shown(*text);
            // Every row of the picture that shows another band than before is recorded for
            // redrawing.
            const std::vector<std::string> bandsAfter = Bands(*text, *picture);
            // Changed moves seen forward, so the old value is kept to tell whether a new version
            // was reported. Only an answer in parts has areas to check; a whole redraw needs none.
            const int version = seen;
            if (picture->Changed(seen, wait) != Picture::ChangedInParts || version == seen)
                continue;
            for (int row = 0; row < picture->GetYSize(); ++row) {
                // A row beyond the end of the shorter list gives an empty band. Rows that a new
                // last paragraph adds therefore differ from before and must be recorded too.
                if (BandAt(bandsBefore, row) != BandAt(bandsAfter, row)) {
                    ASSERT_TRUE(Covered(*picture, row))
                        << "row " << row << ", seed " << seed << " step " << step << " (" << what << ")";
                }
            }
        }
    }
}

TEST_F(TextPictureUpdates, ListenersHearEachChangeAndTheSizeAtTheBracketsEnd)
{
    auto text = Doc("aa\nbb");
    auto picture = PictureOf(*text, 100);
    Recorder r;
    picture->SetMarkerChangeCallback(&r);
    // The listener is set twice and cleared once, then set again. If the second call had added
    // another entry, the exact log "(tm)" expected below would come out with doubled letters.
    picture->SetMarkerChangeCallback(&r);
    picture->ClearMarkerChangeCallback(&r);
    EXPECT_TRUE(r.log.empty());
    picture->SetMarkerChangeCallback(&r);

    Marker m(Position(1, 0), Position(1, 0), false);
    KwString old;
    text->SetMarker(m, 0);
    // Setting the marker can send notices of its own. The log is emptied here so that it holds
    // those of the edit alone.
    r.log.clear();
    text->ReplaceText("x", PlainFont(), m, old, 0);
    EXPECT_EQ(r.log, "(tm)") << "typing inside a line keeps the size";

    // The x typed before makes the paragraph "xbb", so column 3 is its end. The line break in the
    // next edit adds a paragraph and with it height, unlike the typing above.
    text->SetMarker(Marker(Position(1, 3), Position(1, 3), false), 0);
    r.log.clear();
    text->ReplaceText("\ncc", PlainFont(), m, old, 0);
    EXPECT_EQ(r.log.front(), '(');
    EXPECT_EQ(r.log.substr(r.log.size() - 2), "s)") << "the new height is told once, at the end: " << r.log;
    // With the check on the log's last two letters, this rules out a size notice sent earlier in
    // the bracket, while the paragraphs were still being placed.
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), 's'), 1);

    r.log.clear();
    text->SetAlignment(0, 1);
    EXPECT_NE(r.log.find('f'), std::string::npos) << r.log;

    r.log.clear();
    picture->SetMinimumHeight(200);
    EXPECT_EQ(r.log, "s") << "outside a bracket at once";
    // The recorder was declared after the picture and so is destroyed first. It is taken off here,
    // before the picture could be left with a pointer to a listener that is gone.
    picture->ClearMarkerChangeCallback(&r);
}

TEST_F(TextPictureUpdates, ShiftsWaitForTheBracketAndApplyOnce)
{
    // Each of these one-line paragraphs is 17 high, so aa, bb and cc start at 0, 17 and 34.
    auto text = Doc("aa\nbb\ncc");
    auto picture = PictureOf(*text, 100);
    {
        FormattedText::UpdateLock bracket(text.get());
        Marker m(Position(0, 0), Position(0, 0), false);
        text->SetMarker(m, 0);
        KwString old;
        text->ReplaceText("x\ny\n", PlainFont(), m, old, 0);
        EXPECT_EQ(picture->GetParagraphLayout(1)->top, 17) << "the new paragraphs are placed";
        // The order is now x, y, aa, bb, cc. Layout 3 is bb, whose final top would be 51 at this
        // point, but it keeps its old 17 while the bracket is open.
        EXPECT_EQ(picture->GetParagraphLayout(3)->top, 17) << "the old top waits";
        text->SetMarker(Marker(Position(1, 0), Position(1, 0), false), 0);
        text->ReplaceText("z\n", PlainFont(), m, old, 0);
        // The z goes in before y, which makes bb number 4. Its top is still the first one, so
        // neither edit has moved it yet.
        EXPECT_EQ(picture->GetParagraphLayout(4)->top, 17);
    }
    // The order at the end is x, z, y, aa, bb, cc. Three paragraphs stand above aa, so its top is
    // 3 * 17 = 51; bb, cc and the height follow at 68, 85 and 102. A shift applied twice or lost
    // would miss these numbers.
    EXPECT_EQ(picture->GetParagraphLayout(3)->top, 51);
    EXPECT_EQ(picture->GetParagraphLayout(4)->top, 68);
    EXPECT_EQ(picture->GetParagraphLayout(5)->top, 85);
    EXPECT_EQ(picture->GetYSize(), 102);
}

TEST_F(TextPictureUpdates, ParagraphsThatMoveAndASelectionTakeOneAreaEach)
{
    // 200 paragraphs of one line; an edit near the top moves all those below it.
    std::string lines;
    for (int p = 0; p < 200; ++p)
        lines += "ab cd\n";
    auto text = Doc(lines.c_str());
    auto picture = PictureOf(*text, 100, 0);
    int seen = 0;
    unsigned int wait = ~0u;
    picture->Changed(seen, wait);
    // Asks for the areas since the last look, checks that they leave no gap from row 34, the top
    // of the third paragraph, to the bottom, and returns how many there are. The gap check keeps a
    // low count from passing merely because rows were left out.
    auto areas = [&] {
        EXPECT_EQ(picture->Changed(seen, wait), Picture::ChangedInParts);
        const int n = static_cast<int>(picture->GetDirtyRects().GetCount());
        int row = 2 * 17;
        while (row < picture->GetYSize() && Covered(*picture, row))
            ++row;
        EXPECT_EQ(row, picture->GetYSize()) << "the rows from the third paragraph down are recorded";
        return n;
    };
    Marker m(Position(2, 1), Position(2, 1), false);
    text->SetMarker(m, 0);
    // The marker's move records areas as well. They are reported here, so that the count after the
    // edit holds only what the edit recorded.
    picture->Changed(seen, wait);
    KwString old;
    text->ReplaceText("\n", PlainFont(), m, old, 0);
    // The limit is a small constant: one area for each paragraph that moved would make nearly 200.
    EXPECT_LE(areas(), 6) << "Enter";

    // From after the "a" of paragraph 2 to the start of paragraph 3 there is only the break that
    // Enter made. Removing it gives "ab cd" again and moves everything below back up.
    Marker joined(Position(2, 1), Position(3, 0), false);
    text->SetMarker(joined, 0);
    picture->Changed(seen, wait);
    text->ReplaceText("", PlainFont(), joined, old, 0);
    EXPECT_LE(areas(), 6) << "joining two paragraphs";

    // Setting the marker is itself the change measured here, so no call to Changed comes between
    // it and the count.
    text->SetMarker(Marker(Position(2, 0), Position(200, 0), false), 0);
    EXPECT_LE(areas(), 2) << "a selection of the rest";
}

// Bulk edits in documents of 3,000 and 30,000 paragraphs: a paste of as many paragraphs as the
// document has, in its middle; the deletion of half of it; all of it replaced by nothing. A
// displayer that takes runs hears of each in as many notices at either size, and the picture lays
// out only the paragraphs the edit made or changed: what an edit costs grows with the edit, not
// with the document it is made in, so that a bulk edit stays linear.
TEST_F(TextPictureUpdates, BulkEditsCostWhatTheyChangeAtAnyDocumentSize)
{
    // Filled in the round with 3,000 paragraphs and compared in the round with 30,000, one entry
    // for each edit in their order.
    std::vector<size_t> noticesAtFirstSize;
    for (int n : { 3000, 30000 }) {
        SCOPED_TRACE(std::to_string(n) + " paragraphs");
        std::string lines, pasted;
        for (int p = 0; p < n; ++p) {
            lines += "ab cd ef\n";
            pasted += "gh ij\n";
        }
        auto text = Doc(lines.c_str());
        auto picture = PictureOf(*text, 100, 0);
        RecordingDisplayer recorder;
        // Without this the recorder would not take runs, and the notice counts below are meant for
        // a displayer that does.
        recorder.takesRuns = true;
        text->AddDisplayer(&recorder);
        auto all = [&] {
            text->MarkAll();
            return text->GetMarker(0);
        };
        struct Edit {
            const char* name;
            // The range is made when the edit's turn comes, not when the table is built: the edits
            // run one after another on the same text, and marking everything must take in what the
            // earlier ones left.
            std::function<Marker()> range;
            const char* with;
            // For the paste this is n + 1: its n breaks split one paragraph, giving n - 1 whole
            // new ones plus the two that hold the halves. The deletion joins what is left at its
            // two ends into 1.
            int changed; // the paragraphs the edit makes or changes
        };
        const Edit edits[] = {
            { "a paste in the middle", [&] { return Marker(Position(n / 2, 2), Position(n / 2, 2), false); },
                pasted.c_str(), n + 1 },
            { "half deleted", [&] { return Marker(Position(n / 2, 2), Position(3 * n / 2, 2), false); }, "", 1 },
            { "all replaced by nothing", all, "", 1 },
        };
        for (size_t e = 0; e < std::size(edits); ++e) {
            SCOPED_TRACE(edits[e].name);
            // Layouts are told apart by address. One that is still in the picture after the edit
            // was kept, and any other counts as laid out anew.
            std::set<const FormattedTextPicture::ParagraphLayout*> before;
            for (int p = 0; p < picture->GetNumOfParagraphLayouts(); ++p)
                before.insert(picture->GetParagraphLayout(p));
            Marker range = edits[e].range();
            // Emptied after the range is made, since marking everything may send notices that
            // don't belong to the edit.
            recorder.notices.clear();
            KwString old;
            text->ReplaceText(edits[e].with, PlainFont(), range, old, 0);
            int laid = 0;
            for (int p = 0; p < picture->GetNumOfParagraphLayouts(); ++p)
                laid += before.count(picture->GetParagraphLayout(p)) == 0;
            EXPECT_LE(laid, edits[e].changed + 2);
            // In the first round the count is stored and then compared with itself, so there only
            // the fixed limit of 12 can fail. The second round must match the stored count
            // exactly.
            if (noticesAtFirstSize.size() <= e)
                noticesAtFirstSize.push_back(recorder.notices.size());
            std::string heard;
            for (const std::string& notice : recorder.notices)
                heard += notice + "; ";
            EXPECT_EQ(recorder.notices.size(), noticesAtFirstSize[e]) << heard;
            EXPECT_LE(recorder.notices.size(), 12u) << heard;
        }
        EXPECT_EQ(text->GetNumOfPars(), 2);
        auto fresh = PictureOf(*text, 100, 0);
        text->RemoveDisplayer(fresh.get());
        EXPECT_EQ(Geometry(*picture), Geometry(*fresh));
        // The recorder lives on the stack and is destroyed before the text, so it has to leave the
        // text's displayers first.
        text->RemoveDisplayer(&recorder);
    }
}

TEST_F(TextPictureUpdates, ChangedAnswersAreasOnlyAfterTheirBaseWasSeen)
{
    auto text = Doc("aa\nbb\ncc");
    auto picture = PictureOf(*text, 100, 0);
    int seen = 0;
    unsigned int wait = ~0u;
    // A viewer that starts from version 0 has nothing to add areas to, so it is told to draw
    // everything. That call also updates seen, which is why the next one finds no change.
    EXPECT_EQ(picture->Changed(seen, wait), Picture::ChangedWhole);
    EXPECT_EQ(picture->Changed(seen, wait), Picture::Unchanged);

    text->SetMarker(Marker(Position(1, 1), Position(1, 1), false), 0);
    EXPECT_EQ(picture->Changed(seen, wait), Picture::ChangedInParts);

    // Stands for a viewer one version behind the last answer. The areas recorded next build on a
    // picture it never drew, so it can't be served with parts.
    int stale = seen - 1;
    picture->SetChanged(CRectWithZOrder(0, 0, 3, 3, 0));
    EXPECT_EQ(picture->Changed(stale, wait), Picture::ChangedWhole) << "a viewer that missed the base";
    picture->SetChanged(CRectWithZOrder(5, 5, 6, 6, 0));
    // The call for the stale viewer has reported the first area, so recording another starts a new
    // list. That the one left begins at 5 and not at 0 shows which was dropped.
    ASSERT_EQ(picture->GetDirtyRects().GetCount(), 1) << "the areas reported before are dropped";
    EXPECT_EQ(picture->GetDirtyRects().GetHead()->left, 5);

    picture->SetOrigSize(101, 100);
    // One version behind is as close as a viewer can be without being up to date. Even so, a new
    // design size must give it a whole redraw.
    int after = picture->GetCurrentVersion() - 1;
    EXPECT_EQ(picture->Changed(after, wait), Picture::ChangedWhole);
    picture->SetShowSpecial(true);
    picture->SetDisplaysCursors(true); // a relayout without a full change
    // An area recorded after the relayout must not turn the answer back into parts, because rows
    // outside that area may have changed as well.
    picture->SetChanged(CRectWithZOrder(0, 0, 1, 1, 0));
    int current = picture->GetCurrentVersion() - 1;
    EXPECT_EQ(picture->Changed(current, wait), Picture::ChangedWhole) << "no areas after a relayout";
}

TEST_F(TextPictureUpdates, TypingRecordsOnlyItsParagraphsBandAndSetRectsPlacesIt)
{
    auto text = Doc("aa\nbb\ncc");
    auto picture = PictureOf(*text, 100, 0);
    Marker m(Position(1, 2), Position(1, 2), false);
    text->SetMarker(m, 0);
    int seen = 0;
    unsigned int wait = ~0u;
    picture->Changed(seen, wait);
    KwString old;
    text->ReplaceText("b", PlainFont(), m, old, 0);
    ASSERT_EQ(picture->Changed(seen, wait), Picture::ChangedInParts);
    const int H = picture->GetYSize();
    for (POSITION pos = picture->GetDirtyRects().GetHeadPosition(); pos;) {
        const CRectWithZOrder* r = picture->GetDirtyRects().GetNext(pos);
        // The middle paragraph covers rows 17 to 33 from the top. Counted from the bottom these
        // are H - 1 - 33 = H - 34 up to H - 1 - 17 = H - 18, both included.
        EXPECT_GE(r->bottom, H - 34);
        EXPECT_LE(r->top, H - 18);
    }

    UpdateRectList list;
    CRect2 placed;
    // The edges are given as left, top, right, bottom, with the top as the larger number because
    // rows count upward. This clip holds the whole placed picture.
    CRect2 clip(0, 1000, 1000, 0);
    picture->SetRects(&list, nullptr, &placed, CPoint32 { 200, 300 }, 5, &clip, Picture::ChangedInParts);
    EXPECT_EQ(placed.left, 200);
    EXPECT_EQ(placed.top, 300);
    ASSERT_FALSE(list.IsEmpty());
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const CRectWithZOrder* r = list.GetNext(pos);
        EXPECT_GE(r->left, placed.left);
        EXPECT_LE(r->right, placed.right) << "areas stay inside the picture's box";
        // The picture's top row lies at 300, so its bottom row is at 300 - (H - 1). With H = 51
        // that is 250, and the typed band, 17 to 33 within the picture, lands on 267 to 283.
        EXPECT_GE(r->bottom, 300 - (H - 1) + H - 34);
        EXPECT_LE(r->top, 300 - (H - 1) + H - 18);
        // The areas carry the background's z, not the 5 passed to SetRects.
        EXPECT_EQ(r->z, CRectWithZOrder::kBackground);
    }
    // The list holds pointers that the caller must free. Doing so also empties it for the next
    // call, whose result is checked with IsEmpty.
    CRectWithZOrder::KillAll(&list);

    // Lies wholly outside the picture's box, so there must be no areas and the box itself must
    // come back empty, although a filled one was passed in.
    CRect2 away(2000, 3000, 2100, 2900);
    picture->SetRects(&list, nullptr, &placed, CPoint32 { 200, 300 }, 5, &away, Picture::ChangedInParts);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(placed.IsEmpty());
}

namespace {

// The model's edits, each on a text of three paragraphs with a bulleted middle one.
struct ModelEdit {
    const char* name;
    // A plain function pointer, so the lambdas can't capture anything and each run depends on the
    // text alone. That lets the tests below repeat an edit on a new text and expect the same
    // result.
    void (*run)(FormattedText& text);
};

const ModelEdit kModelEdits[] = {
    {"InitWithRTF", [](FormattedText& t) {
         t.InitWithRTF("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}x\\par{\\*\\pn\\pnlvlblt}y\\par z}", true, nullptr, false,
             nullptr, -1, 1.0);
     }},
    {"DeleteRange", [](FormattedText& t) {
         Marker m(Position(0, 1), Position(2, 1), false);
         t.DeleteRange(m, true);
     }},
    {"ReplaceText", [](FormattedText& t) {
         const LifeWatch alive = t.Watch(); // the displayer may delete the text at any step
         t.SetMarker(Marker(Position(0, 1), Position(1, 3), false), 0);
         // Setting the marker already sends notices, so the text may be gone before the edit
         // proper starts. The watch is a local object and can still be asked, while t can no
         // longer be touched.
         if (!alive.Alive())
             return;
         Marker r;
         KwString old;
         t.ReplaceText("x\ny\nz", PlainFont(14, true), r, old, 0);
     }},
    {"ReplaceEdited", [](FormattedText& t) {
         const LifeWatch alive = t.Watch(); // the displayer may delete the text at any step
         // Position (3, 0) is in the empty paragraph that EnsureLastCR has put after the three
         // with text, so the range takes in the end mark of the last of them.
         t.SetMarker(Marker(Position(1, 2), Position(3, 0), false), 0);
         if (!alive.Alive())
             return;
         FormattedText typed(nullptr, "q\nr", PlainFont(), nullptr);
         Marker r;
         t.ReplaceEdited(&typed, r, 2);
     }},
    {"SetRangeAttributes", [](FormattedText& t) {
         FormattedText::TextAttribute a(false);
         a.hasWeight = a.hasAlignment = a.hasNumbering = true;
         a.weight = 700;
         a.alignment = 2;
         a.numbering = 1;
         t.SetRangeAttributes(Marker(Position(0, 1), Position(2, 2), false), a);
     }},
    {"SetNumbering", [](FormattedText& t) {
         const LifeWatch alive = t.Watch(); // the displayer may delete the text at any step
         t.SetMarker(Marker(Position(1, 3), Position(1, 3), false), 0);
         if (!alive.Alive())
             return;
         Marker adjust;
         t.SetNumbering(1, 0, adjust, true, true);
     }},
    {"SetAlignment", [](FormattedText& t) { t.SetAlignment(2, 1); }},
    {"SetMarker", [](FormattedText& t) { t.SetMarker(Marker(Position(0, 1), Position(2, 1), false), 0); }},
};

// Returns a bare pointer that the caller owns. A displayer may delete the text during an edit, and
// a smart pointer in the test would then delete it a second time.
FormattedText* ThreeParagraphs()
{
    auto* text = new FormattedText(nullptr, "one two\nthree\nfour five", PlainFont(), nullptr);
    Marker none;
    text->SetNumbering(1, 1, none, false, true);
    text->EnsureLastCR();
    return text;
}

// At its k-th notice (font table notices not counted) it deletes the text, or edits it.
class EndingDisplayer : public RecordingDisplayer {
public:
    EndingDisplayer(FormattedText* text, int k, bool edit) : m_text(text), m_k(k), m_edit(edit) { }
    void BeginUpdate() override { Notice("Begin"); }
    void EndUpdate() override { Notice("End"); }
    void MarkerChanged(Marker, bool) override { Notice("Marker"); }
    void NumOfMarkersChanging(int) override { Notice("Markers"); }
    void ParagraphDeleted(int) override { Notice("ParDeleted"); }
    void ParagraphInserted(int) override { Notice("ParInserted"); }
    void ParagraphModified(ParagraphModifiedKind, int, int, int) override { Notice("ParModified"); }
    void ParagraphRedraw(int) override { Notice("ParRedraw"); }
    // The notice goes out first, then the run is accepted. Answering after the text was deleted is
    // fine, as the displayer is a separate object and nothing of the text is read.
    bool ParagraphsInserted(int, int) override { return Notice("ParsInserted"), true; }
    bool ParagraphsDeleted(int, int) override { return Notice("ParsDeleted"), true; }

    std::string endedAt;
    bool deleted = false;

private:
    void Notice(const char* what)
    {
        // Counting goes on past k, so the displayer acts once at most: notices caused by its own
        // edits below return here instead of starting another round. If the edit sends fewer than
        // k notices, endedAt stays empty.
        if (++m_count != m_k)
            return;
        endedAt = what;
        // The flag tells the test that its pointer is dead. After the delete m_text must not be
        // used, hence the return before the edits below.
        if (!m_edit) {
            deleted = true;
            delete m_text;
            return;
        }
        // Edits asked for in the middle of an edit are refused.
        Marker m(Position(0, 0), Position(1, 1), false);
        m_text->DeleteRange(m, true);
        Marker inserted;
        FormattedText typed(nullptr, "edit\n", PlainFont(), nullptr);
        m_text->InsertText(0, 0, typed, inserted);
        m_text->SetAlignment(0, 2);
        Marker adjust;
        m_text->SetNumbering(0, 1, adjust, true, true);
        FormattedText old(nullptr);
        // Goes straight to the inner replace as well, so that a refusal made only in the outer
        // edit methods would not be enough.
        m_text->doReplaceText(&typed, inserted, old);
    }
    FormattedText* m_text;
    int m_k, m_count = 0;
    bool m_edit;
};

// Each paragraph ends with its end mark but the last, which is empty.
std::string Broken(FormattedText& t)
{
    // Returns an empty string when the text is whole, otherwise the first thing that is wrong. The
    // loop stops before the last paragraph, which has the opposite rule: it may hold nothing, not
    // even an end mark.
    for (int p = 0; p + 1 < t.GetNumOfPars(); ++p) {
        const auto& chars = t.GetPar(p)->GetChars();
        if (chars.empty() || chars.back().code != 10)
            return "paragraph " + std::to_string(p) + " has no end mark";
    }
    return t.GetPar(t.GetNumOfPars() - 1)->GetNumOfChars() ? "the last paragraph holds text" : "";
}

} // namespace

// A displayer may delete the text from any notice of an edit but those of the font table: the
// edit stops there. An edit it asks for meanwhile is refused, and the edit in progress ends as
// it would have without it.
TEST_F(TextPictureUpdates, ADisplayerMayDeleteTheTextFromAnyNoticeAndEditsFromOneAreRefused)
{
    for (const ModelEdit& edit : kModelEdits) {
        std::unique_ptr<FormattedText> reference(ThreeParagraphs());
        edit.run(*reference);
        // What the edit gives with no displayer attached. Each run that was disturbed but not
        // ended must come to this.
        const std::string expected = Shown(*reference);
        for (bool editing : {false, true}) {
            // Moves the interruption through the edit one notice at a time. For an edit with fewer
            // than 14 notices the later rounds simply run to the end and must give the expected
            // text too.
            for (int k = 1; k <= 14; ++k) {
                FormattedText* text = ThreeParagraphs();
                // A picture follows the edit too, when the text stays.
                auto picture = editing ? PictureOf(*text, 60) : nullptr;
                EndingDisplayer ending(text, k, editing);
                text->AddDisplayer(&ending);
                edit.run(*text);
                const std::string name = std::string(edit.name) + (editing ? " edited" : " deleted") + " at notice " +
                                         std::to_string(k) + " (" + ending.endedAt + ")";
                // The text is gone, so it may be neither checked, detached from nor deleted again.
                // No picture is left over either, since one is made only in the editing rounds.
                if (ending.deleted)
                    continue;
                text->RemoveDisplayer(&ending);
                // By the End notice the edit is over, so edits asked for there may take effect and
                // change the text. For those rounds only its structure is checked.
                if (ending.endedAt != "End") {
                    EXPECT_EQ(Shown(*text), expected) << name;
                }
                EXPECT_EQ(Broken(*text), "") << name;
                // The picture follows the text and must go before it.
                picture.reset();
                delete text;
            }
        }
    }
}

namespace {

// At its k-th notice it deletes the picture, which owns its text, or gives the picture a new
// text (which deletes the old one).
class EndingListener : public FormattedTextPicture::MarkerChangeListener {
public:
    EndingListener(FormattedTextPicture* picture, int k, bool fresh) : m_picture(picture), m_k(k), m_fresh(fresh) { }
    void OnMarkerChanged() override { Notice("Marker"); }
    void OnParagraphFormatChanged() override { Notice("Format"); }
    void OnTextChanged() override { Notice("Text"); }
    void OnBeginUpdate() override { Notice("Begin"); }
    void OnEndUpdate() override { Notice("End"); }
    void OnSizeChanged() override { Notice("Size"); }

    std::string endedAt;

private:
    void Notice(const char* what)
    {
        // Giving the picture a new text can send notices to this listener again. As the count has
        // passed k by then, they don't replace the text a second time.
        if (++m_count != m_k)
            return;
        endedAt = what;
        if (m_fresh) {
            m_picture->SetText("fresh", PlainFont(), nullptr);
        } else {
            // The listener takes itself off first, so the picture no longer refers to it while it
            // is being destroyed.
            m_picture->ClearMarkerChangeCallback(this);
            delete m_picture;
        }
    }
    FormattedTextPicture* m_picture;
    int m_k, m_count = 0;
    bool m_fresh;
};

} // namespace

// A listener of a picture that owns its text may delete the picture, or give it a new text,
// from any notice of an edit: the edit stops there.
TEST_F(TextPictureUpdates, AListenerMayDeleteThePictureOrReplaceItsTextFromAnyNotice)
{
    for (const ModelEdit& edit : kModelEdits) {
        for (bool fresh : {false, true}) {
            for (int k = 1; k <= 10; ++k) {
                // Held by a bare pointer because the listener may delete it from within the edit.
                // The text made by SetText belongs to the picture and goes with it.
                auto* picture = new FormattedTextPicture(FormattedTextApplication::GetDefault());
                picture->SetOrigSize(60, 100);
                picture->SetText("one two\nthree\nfour five", PlainFont(), nullptr);
                FormattedText* text = picture->GetFormattedText();
                Marker none;
                text->SetNumbering(1, 1, none, false, true);
                text->EnsureLastCR();
                EndingListener listener(picture, k, fresh);
                // Set only after the text is prepared, so that k counts the notices of the edit
                // under test and not those of the numbering or the last paragraph.
                picture->SetMarkerChangeCallback(&listener);
                edit.run(*text);
                const std::string name = std::string(edit.name) + (fresh ? " new text" : " deleted") + " at notice " +
                                         std::to_string(k) + " (" + listener.endedAt + ")";
                // The picture has been deleted with its text. If endedAt is empty, k was never
                // reached, and the picture is still there to be cleaned up below.
                if (!fresh && !listener.endedAt.empty())
                    continue;
                picture->ClearMarkerChangeCallback(&listener);
                if (fresh && !listener.endedAt.empty()) {
                    // The text is asked for again, since the pointer taken before the edit refers
                    // to the one that was replaced. Anything beyond "fresh" would mean that the
                    // stopped edit went on into the new text.
                    EXPECT_EQ(Shown(*picture->GetFormattedText()), "fresh") << name;
                }
                delete picture;
            }
        }
    }
}
