// Generated documents (rtf_corpus/generated, made by its script "generate") as three writers wrote
// them, each imported and held to what its source says: the words in order, each list item's one
// marker (a bulleted paragraph or its bullet character is "*", a number is read in any of the
// formats a writer may give it, of which the last place counts: "2.b." is item 2), every
// paragraph outside tables starting a paragraph, each paragraph of a cell of several paragraphs
// with its alignment, each link's words leading to its target, and each note's mark showing its
// number where the writer read the notes. The script writes, beside
// each source, its paragraphs, markers, alignments and links (see its header). VIVLET_RTF_GENERATED
// names another folder of its files to read (a sweep of many seeds).
#include "FormattedTextFixture.h"
#include "RtfJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vivlet::test {
namespace {

std::string Folder()
{
    const char* other = std::getenv("VIVLET_RTF_GENERATED");
    return other && *other ? other : std::string(RTF_CORPUS) + "/generated";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> Split(const std::string& s, char by)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by))
        parts.push_back(part);
    if (!s.empty() && s.back() == by)
        parts.emplace_back();
    return parts;
}

// Words parted by blanks, tabs and no-break spaces.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool nbsp = i + 1 < text.size() && text[i] == '\xc2' && text[i + 1] == '\xa0';
        if (i == text.size() || text[i] == ' ' || text[i] == '\t' || nbsp) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
            i += nbsp ? 1 : 0;
        } else {
            word += text[i];
        }
    }
    return words;
}

bool IsBullet(const std::string& w)
{
    static const char* const bullets[] = { "*", "\u2022", "\u25e6", "\u25aa", "\u2013", "\u00b7", "o", "-", "\u25cf",
        "\u25a0", "\u2043" };
    return std::any_of(std::begin(bullets), std::end(bullets), [&](const char* b) { return w == b; });
}

int RomanValue(const std::string& s)
{
    int total = 0, last = 0;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*it)));
        const int v = c == 'i' ? 1 : c == 'v' ? 5 : c == 'x' ? 10 : c == 'l' ? 50 : c == 'c' ? 100 : 0;
        if (v == 0)
            return -1;
        total += v < last ? -v : v;
        last = std::max(last, v);
    }
    return total;
}

// Whether a word is the marker of item n: the last place of "1.", "2.b.", "iv)", "AA." read as a
// number, a letter count or a roman number.
bool IsNumberMarker(const std::string& word, int n)
{
    if (word.size() < 2 || (word.back() != '.' && word.back() != ')'))
        return false;
    const std::vector<std::string> places = Split(word.substr(0, word.size() - 1), '.');
    const std::string& last = places.back();
    if (last.empty())
        return false;
    if (std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return last.size() < 6 && std::stoi(last) == n;
    if (!std::all_of(last.begin(), last.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return false;
    const bool repeated = std::all_of(last.begin(), last.end(), [&](char c) { return c == last[0]; });
    const int letters = repeated ? (std::tolower(static_cast<unsigned char>(last[0])) - 'a' + 1) + 26 * static_cast<int>(last.size() - 1) : -1;
    return letters == n || RomanValue(last) == n;
}

struct Word {
    std::string text;
    bool paragraphStart = false;
    int paragraph = 0;
    int alignment = 0;
};

struct Link {
    std::string target;
    std::string words;
};

// The imported document: its words (a bulleted paragraph's bullet as "*"), and its links.
void Read(FormattedText& t, std::vector<Word>& words, std::vector<Link>& links)
{
    for (int p = 0; p < t.GetNumOfPars(); ++p) {
        bool start = true;
        auto add = [&](const std::string& w) {
            words.push_back({ w, start, p, t.GetPar(p)->alignment });
            start = false;
        };
        if (t.GetPar(p)->numbering == 1)
            add("*");
        std::string text, lastTarget;
        for (const JsonRun& r : RunsOf(t, p)) {
            text += r.text;
            if (r.hasLink && !r.link.empty()) {
                if (lastTarget == r.link && !links.empty())
                    links.back().words += r.text;
                else
                    links.push_back({ r.link, r.text });
            }
            lastTarget = r.hasLink ? r.link : "";
        }
        for (const std::string& w : Words(text))
            add(w);
    }
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// What of the file differs from its source; empty when nothing does.
std::string Differences(const std::string& rtfFile, const std::string& expectFile)
{
    FormattedText t(nullptr, ReadFile(rtfFile).c_str(), true, nullptr, false, nullptr, -1, 1.0);
    std::vector<Word> got;
    std::vector<Link> gotLinks;
    Read(t, got, gotLinks);
    auto paragraphText = [&](size_t at) {
        if (at >= got.size())
            return std::string("(end of the document)");
        std::vector<std::string> words;
        for (const Word& w : got)
            if (w.paragraph == got[at].paragraph)
                words.push_back(w.text);
        return "paragraph " + std::to_string(got[at].paragraph) + ": " + Joined(words);
    };
    size_t at = 0;
    std::vector<Link> wantLinks;
    auto endsWith = [&](const char* end) {
        const size_t n = std::strlen(end);
        return rtfFile.size() > n && rtfFile.compare(rtfFile.size() - n, n, end) == 0;
    };
    const bool droppedCellLinks = endsWith("-abi.rtf");
    // A note's mark shows its number where the writer read the notes (see the script's header).
    const bool notes = endsWith("-lo.rtf") || endsWith("-abidocx.rtf");
    auto marked = [notes](std::string w) {
        if (const size_t open = w.find('['); open != std::string::npos && w.back() == ']')
            w = w.substr(0, open) + (notes ? w.substr(open + 1, w.size() - open - 2) : "");
        return w;
    };
    // Pandoc keeps no alignment of a paragraph it reads from HTML.
    const bool droppedAlignments = endsWith("-pandoc.rtf");
    for (const std::string& line : Split(ReadFile(expectFile), '\n')) {
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() != 3 && fields.size() != 4)
            continue;
        // AbiWord drops the links of table cells as it reads HTML; their words stay.
        if (fields[0] == "L" || (fields[0] == "K" && !droppedCellLinks)) {
            wantLinks.push_back({ fields[1], Joined(Words(fields[2])) });
            continue;
        }
        if (fields[0] == "K")
            continue;
        const std::string& marker = fields[1];
        const std::string where = (fields[0] == "P" ? "paragraph" : "cell paragraph") + std::string(" \"")
            + (marker.empty() ? "" : marker + " ") + fields[2] + "\": ";
        if (fields[0] == "P" && (at >= got.size() || !got[at].paragraphStart))
            return where + "does not start a paragraph; " + paragraphText(at);
        if (fields.size() == 4 && !droppedAlignments) {
            static const char* const names[] = { "left", "center", "right", "justify" };
            const int alignment = at < got.size() ? got[at].alignment : -1;
            if (at >= got.size() || !got[at].paragraphStart || alignment < 0 || alignment > 3 || fields[3] != names[alignment])
                return where + "is not a paragraph aligned " + fields[3] + "; " + paragraphText(at);
        }
        if (!marker.empty()) {
            const bool ok = at < got.size()
                && (marker == "*" ? IsBullet(got[at].text) : IsNumberMarker(got[at].text, std::stoi(marker)));
            if (!ok)
                return where + "has no marker " + marker + "; " + paragraphText(at);
            ++at;
        }
        for (const std::string& word : Words(fields[2])) {
            const std::string w = marked(word);
            if (at >= got.size() || got[at].text != w)
                return where + "word \"" + w + "\" missing; " + paragraphText(at);
            ++at;
        }
    }
    if (at < got.size())
        return "more words than the source: " + paragraphText(at);
    if (gotLinks.size() != wantLinks.size())
        return std::to_string(gotLinks.size()) + " links, not " + std::to_string(wantLinks.size());
    for (size_t i = 0; i < wantLinks.size(); ++i) {
        if (gotLinks[i].target != wantLinks[i].target)
            return "link \"" + wantLinks[i].words + "\" leads to " + gotLinks[i].target.substr(0, 200);
        // AbiWord writes the mark of a note that follows a link into the link's shown text.
        std::string words = Joined(Words(gotLinks[i].words));
        if (notes && words != wantLinks[i].words && words.compare(0, wantLinks[i].words.size(), wantLinks[i].words) == 0
            && std::all_of(words.begin() + static_cast<std::ptrdiff_t>(wantLinks[i].words.size()), words.end(),
                [](char c) { return c >= '0' && c <= '9'; }))
            words = wantLinks[i].words;
        if (words != wantLinks[i].words)
            return "link to " + wantLinks[i].target.substr(0, 60) + " holds \"" + gotLinks[i].words + "\"";
    }
    return {};
}

std::vector<std::string> RtfFiles()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(Folder().c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rtf") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class RTFGeneratedTest : public FormattedTextTest { };

TEST_F(RTFGeneratedTest, EveryWriterFileReadsAsItsSource)
{
    const std::vector<std::string> files = RtfFiles();
    ASSERT_GE(files.size(), std::getenv("VIVLET_RTF_GENERATED") ? 1u : 200u);
    int failed = 0;
    for (const std::string& file : files) {
        const std::string expect = Folder() + "/" + file.substr(0, file.find('-')) + ".expect";
        const std::string difference = Differences(Folder() + "/" + file, expect);
        if (!difference.empty()) {
            ++failed;
            ADD_FAILURE() << file << ": " << difference;
        }
    }
    EXPECT_EQ(failed, 0) << "of " << files.size();
}

} // namespace
} // namespace vivlet::test
