/*
 * Turns INI text into a list of classified lines and back again. Parse cuts the text at its line
 * ends and Classify labels each piece; lookups then walk that list from the top, and edits
 * replace, insert or erase whole lines in it. Serialize joins the kept texts, so remarks and odd
 * lines survive a change elsewhere. Positions found by FindSection and FindEntry hold until the
 * next insertion or removal, so they are looked up anew in each call.
 */
#include "win32/ProfileFile.h"

#include "win32/NoCase.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Takes off spaces and tabs, no other characters. The result points into the caller's text and is
// valid no longer than that text; a text of blanks gives an empty view.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

ProfileFile::Line ProfileFile::Classify(std::string text)
{
    Line line;
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '[') {
        line.kind = Kind::Section;
        // For "[Main] x" the bracket is at 5, so 4 characters from position 1 give "Main". Without
        // a closing bracket the rest of the line is the name, and "[]" is a section with an empty
        // name.
        line.name = Trim(t.substr(1, t.find(']') == std::string_view::npos ? std::string_view::npos : t.find(']') - 1));
    } else if (!t.empty() && t.front() != ';' && t.find('=') != std::string_view::npos) {
        // The first "=" divides the line, so "a=b=c" is the key "a" with the value "b=c".
        size_t eq = t.find('=');
        line.name = Trim(t.substr(0, eq));
        line.value = Trim(t.substr(eq + 1));
        // A line such as "=5" has no key to be found by; it stays in the file as plain text.
        line.kind = line.name.empty() ? Kind::Other : Kind::Entry;
    }
    // The views used above point into text, so it may be moved away only after name and value have
    // been copied out.
    line.text = std::move(text);
    return line;
}

ProfileFile ProfileFile::Parse(std::string_view text, std::string& fault)
{
    ProfileFile file;
    fault.clear();
    // The offset is taken before the byte order mark is removed, so it counts from the start of
    // the text passed in. For "ab", NUL, "cd" the fault names offset 2 and "ab" is parsed.
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        fault = "NUL byte at offset " + std::to_string(nul);
        text = text.substr(0, nul);
    }
    // The mark has to go before the lines are cut, or a header on the first line would not begin
    // with "[" and would be missed.
    if (text.substr(0, 3) == kByteOrderMark) {
        file.bom_ = true;
        text.remove_prefix(3);
    }
    // A line ends at LF, a CR before it dropped, whatever the other lines do: a file edited by
    // tools of both kinds keeps no CR in its values. Lines are written back in the style most of
    // the file's lines have (CRLF for a file without line ends, and on a tie).
    size_t crlf = 0, lf = 0;
    // A line end at the very end of the text leaves nothing to cut, so it adds no empty last line.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            // Every CR before the line end goes, so no text kept ends in one and the file reads
            // back as it was written.
            while (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // A last line without LF is kept but does not count towards the style.
            crlf += end != std::string_view::npos;
        } else {
            lf += end != std::string_view::npos;
        }
        file.lines_.push_back(Classify(std::string(line)));
    }
    if (lf > crlf)
        file.eol_ = "\n";
    return file;
}

// The last line gets a line end too, so a file that lacked one gains it when written back.
std::string ProfileFile::Serialize() const
{
    std::string out(bom_ ? kByteOrderMark : "");
    for (const auto& line : lines_) {
        out += line.text;
        out += eol_;
    }
    return out;
}

// The search stops at the first match, so a later section of the same name cannot be reached by
// name until the first is removed.
long ProfileFile::FindSection(std::string_view section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && EqualNoCase(lines_[i].name, section))
            return static_cast<long>(i);
    return -1;
}

// For the last section this is the number of lines, which is a valid place to insert at.
size_t ProfileFile::SectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

// Searches just the first section of that name: a key that stands solely in a second section of
// the same name is not found.
long ProfileFile::FindEntry(std::string_view section, std::string_view key) const
{
    long header = FindSection(section);
    if (header < 0)
        return -1;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (lines_[i].kind == Kind::Entry && EqualNoCase(lines_[i].name, key))
            return static_cast<long>(i);
    return -1;
}

std::vector<std::string> ProfileFile::SectionNames() const
{
    std::vector<std::string> names;
    for (const auto& line : lines_)
        if (line.kind == Kind::Section)
            names.push_back(line.name);
    return names;
}

// A section without entries gives an empty list, which differs from nullopt. Repeated keys are
// listed as often as they occur.
std::optional<std::vector<std::string>> ProfileFile::KeyNames(std::string_view section) const
{
    long header = FindSection(section);
    if (header < 0)
        return std::nullopt;
    std::vector<std::string> names;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (lines_[i].kind == Kind::Entry)
            names.push_back(lines_[i].name);
    return names;
}

std::optional<std::string> ProfileFile::Value(std::string_view section, std::string_view key) const
{
    long i = FindEntry(section, key);
    if (i < 0)
        return std::nullopt;
    return lines_[i].value;
}

// Key and value go into one line of text unchecked, so the caller must keep line breaks out of
// them, and "=" or a leading ";" out of the key.
void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    if (long i = FindEntry(section, key); i >= 0) {
        // The key keeps the file's spelling: setting "WIDTH" to 7 over "Width = 5" gives
        // "Width=7". Classifying the new text trims the value just as reading the file again
        // would.
        lines_[i] = Classify(lines_[i].name + "=" + std::string(value));
        return;
    }
    Line entry = Classify(std::string(key) + "=" + std::string(value));
    long header = FindSection(section);
    if (header < 0) {
        lines_.push_back(Classify("[" + std::string(section) + "]"));
        lines_.push_back(std::move(entry));
        return;
    }
    // After the section's last non-blank line, so blank lines keep separating the sections.
    size_t at = SectionEnd(header);
    // With a header at 0, an entry at 1, a blank line at 2 and the next header at 3, the place
    // moves from 3 to 2. A section of blank lines alone takes the entry directly below its header.
    while (at > static_cast<size_t>(header) + 1 && Trim(lines_[at - 1].text).empty())
        --at;
    lines_.insert(lines_.begin() + static_cast<long>(at), std::move(entry));
}

// Takes out the first of equal keys; a second one in the section then becomes the one that is
// found.
bool ProfileFile::RemoveKey(std::string_view section, std::string_view key)
{
    long i = FindEntry(section, key);
    if (i < 0)
        return false;
    lines_.erase(lines_.begin() + i);
    return true;
}

bool ProfileFile::RemoveSection(std::string_view section)
{
    long header = FindSection(section);
    if (header < 0)
        return false;
    // The range runs up to the next header, so remarks and blank lines inside the section go with
    // it.
    lines_.erase(lines_.begin() + header, lines_.begin() + static_cast<long>(SectionEnd(header)));
    return true;
}
