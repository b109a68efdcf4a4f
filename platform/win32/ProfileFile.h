// An INI file in memory: its lines as they stand, so that a change rewrites only the lines it
// touches, and their meaning by the profile rules:
//   [Section]        a section header (leading blanks allowed; the name ends at "]")
//   key = value      an entry of the section above it; blanks around key and value do not count
//   ; remark         a comment, as is any other line that is neither header nor entry
// Sections and keys are found without regard to case; the first of equal names counts. Lines
// before the first section belong to none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProfileFile {
public:
    // Reads the text up to its first NUL byte (a file damaged past that point); `fault` tells
    // when the text was not read whole.
    static ProfileFile Parse(std::string_view text, std::string& fault);
    std::string Serialize() const;

    std::vector<std::string> SectionNames() const;
    // The key names of the section, or nullopt when there is no such section.
    std::optional<std::vector<std::string>> KeyNames(std::string_view section) const;
    // The value as written in the file, blanks trimmed; nullopt when there is no such entry.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Each returns whether anything was removed.
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);

private:
    enum class Kind { Other, Section, Entry };
    struct Line {
        std::string text;
        Kind kind = Kind::Other;
        std::string name;  // section or key
        std::string value; // entries only
    };

    static Line Classify(std::string text);
    // Index of the section's header, or -1.
    long FindSection(std::string_view section) const;
    // One past the section's last line.
    size_t SectionEnd(size_t header) const;
    long FindEntry(std::string_view section, std::string_view key) const;

    std::vector<Line> lines_;
    std::string eol_ = "\r\n";
    bool bom_ = false; // a UTF-8 mark before the text, kept as it was
};
