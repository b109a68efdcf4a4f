/*
 * Splits command lines into arguments and joins arguments into lines that split back the same way.
 * The program name follows simpler rules than the rest, so the functions for whole command lines
 * treat it separately and share the argument rules with SplitArguments and JoinArguments. The
 * process's own line is rebuilt by the same joining from the argument list Linux keeps in /proc.
 */
#include "win32/CommandLine.h"

#include "win32/CodePage.h"

#include <fstream>
#include <iterator>

namespace {

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

// The arguments of line from i on, by the backslash and quote rules.
void SplitFrom(const std::string& line, size_t i, std::vector<std::string>& arguments)
{
    for (;;) {
        while (i < line.size() && Blank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !Blank(line[i]))) {
            if (line[i] == '\\') {
                // A run of backslashes is counted whole first, because its meaning depends on
                // whether a quote follows.
                size_t slashes = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < line.size() && line[i] == '"') {
                    argument.append(slashes / 2, '\\');
                    // Three backslashes and a quote give one backslash and a literal quote. After
                    // an even run the quote is left for the next pass, which opens or closes the
                    // quoted part.
                    if (slashes % 2) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(slashes, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += line[i++];
            }
        }
        // Also reached with nothing collected, so "" yields an empty argument. A quote never
        // closed runs to the end of the line.
        arguments.push_back(argument);
    }
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> arguments;
    size_t i = 0;
    while (i < line.size() && Blank(line[i]))
        ++i;
    // A blank line gives no arguments at all, not an empty program name.
    if (i == line.size())
        return arguments;
    std::string program;
    if (line[i] == '"') {
        size_t close = line.find('"', i + 1);
        program = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        // What follows the closing quote directly starts the next argument: "a"b gives a and b.
        // Without a closing quote, the rest of the line is the program.
        i = close == std::string::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !Blank(line[i]))
            program += line[i++];
    }
    arguments.push_back(program);
    SplitFrom(line, i, arguments);
    return arguments;
}

std::vector<std::string> SplitArguments(const std::string& arguments)
{
    std::vector<std::string> split;
    SplitFrom(arguments, 0, split);
    return split;
}

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t n = 0; n < arguments.size(); ++n) {
        const std::string& argument = arguments[n];
        if (n > 0)
            line += ' ';
        // An empty argument needs quotes, or it would vanish in splitting. Backslashes alone need
        // none, as no quote follows them.
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        size_t slashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++slashes;
                continue;
            }
            // One backslash before a quote becomes three, which split back into one and a literal
            // quote; before other characters the run stays as it is.
            line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
            slashes = 0;
            line += c;
        }
        // The closing quote comes next, so trailing backslashes are doubled to keep it from being
        // read as a literal one.
        line.append(slashes * 2, '\\');
        line += '"';
    }
    return line;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return std::string();
    const std::string& program = arguments.front();
    // Backslashes are not doubled here, since SplitCommandLine takes those of the program name
    // literally.
    std::string line = program.find_first_of(" \t") != std::string::npos ? '"' + program + '"' : program;
    if (arguments.size() > 1)
        line += ' ' + JoinArguments(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    return line;
}

LPSTR GetCommandLineA()
{
    // Built at the first call and never freed, so the pointer stays valid; callers share this one
    // buffer.
    static std::string* line = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> arguments;
        size_t start = 0;
        while (start < raw.size()) {
            // Each argument ends with a zero byte, so two in a row mean an empty argument, which
            // is kept.
            size_t end = raw.find('\0', start);
            if (end == std::string::npos)
                end = raw.size();
            arguments.push_back(Utf8ToAnsi(raw.substr(start, end - start)));
            start = end + 1;
        }
        return new std::string(JoinCommandLine(arguments));
    }();
    return line->data();
}
