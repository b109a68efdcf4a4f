// A displayer of formatted texts that writes down every notice it gets, one line each, and a
// hook that records what it is asked and does the model's own work where it has any.
#pragma once

#include "text/FormattedTextDisplayer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vivlet::test {

class RecordingDisplayer : public FormattedTextDisplayer {
public:
    void BeginUpdate() override { Add("Begin"); }
    void EndUpdate() override { Add("End"); }
    void MarkerChanged(FormattedText::Marker m, bool after) override
    {
        Add("Marker " + Pos(m.start) + "-" + Pos(m.end) + (after ? " after" : " before"));
    }
    void NumOfMarkersChanging(int n) override { Add("Markers " + std::to_string(n)); }
    void FontDeleted(short i) override { Add("FontDeleted " + std::to_string(i)); }
    void FontInserted(short i) override { Add("FontInserted " + std::to_string(i)); }
    void FontModified(short i) override { Add("FontModified " + std::to_string(i)); }
    void ParagraphDeleted(int i) override { Add("ParDeleted " + std::to_string(i)); }
    void ParagraphInserted(int i) override { Add("ParInserted " + std::to_string(i)); }
    void ParagraphModified(ParagraphModifiedKind kind, int p, int at, int n) override
    {
        char line[64];
        std::snprintf(line, sizeof line, "ParModified %d %d %d %d", static_cast<int>(kind), p, at, n);
        Add(line);
    }
    void ParagraphRedraw(int p) override { Add("ParRedraw " + std::to_string(p)); }
    void LinkAttributesChanged() override { Add("Links"); }
    bool ParagraphsInserted(int first, int count) override { return Run("ParsInserted", first, count); }
    bool ParagraphsDeleted(int first, int count) override { return Run("ParsDeleted", first, count); }

    // Runs of paragraphs are taken whole, else told paragraph by paragraph.
    bool takesRuns = false;

    // Keeps only the last `keep` notices when set (for long runs).
    size_t keep = 0;
    std::vector<std::string> notices;

    static std::string Pos(FormattedText::Position p)
    {
        return "(" + std::to_string(p.paragraph) + "," + std::to_string(p.index) + ")";
    }

private:
    bool Run(const char* what, int first, int count)
    {
        if (takesRuns)
            Add(std::string(what) + " " + std::to_string(first) + " " + std::to_string(count));
        return takesRuns;
    }
    void Add(std::string line)
    {
        if (keep && notices.size() >= keep)
            notices.clear();
        notices.push_back(std::move(line));
    }
};

// A hook that records each call; replacements and marker moves do the model's work unless
// `refuse` is set.
class RecordingExit : public FormattedText::ReplaceTextExit {
public:
    void ReplaceText(FormattedText* text, FormattedText* newText, FormattedText::Marker& marker,
        FormattedText& oldText, Mergeability merge) override
    {
        calls.push_back("ReplaceText " + std::to_string(merge));
        if (!refuse)
            text->doReplaceText(newText, marker, oldText);
    }
    void Undo() override { calls.push_back("Undo"); }
    void Redo() override { calls.push_back("Redo"); }
    void RClick() override { calls.push_back("RClick"); }
    void SetMarker(FormattedText* text, FormattedText::Marker marker, int index) override
    {
        calls.push_back("SetMarker " + std::to_string(index));
        if (!refuse)
            text->SetMarker(marker, index);
    }
    bool CanSplit() override { return !refuse; }
    void Split(KwString) override { calls.push_back("Split"); }
    bool PasteFormatted() override { return !refuse; }
    bool CanSetAttributes() override { return !refuse; }
    void FilterPlainText(KwString&) override { calls.push_back("Filter"); }
    bool InsertChar(char) override { return refuse; }
    void BeginDrag(KwString text, IDataObject*, int effect) override
    {
        calls.push_back("BeginDrag " + std::string(static_cast<const char*>(text)) + " " + std::to_string(effect));
    }
    void EndDrag() override { calls.push_back("EndDrag"); }

    bool refuse = false;
    std::vector<std::string> calls;
};

} // namespace vivlet::test
