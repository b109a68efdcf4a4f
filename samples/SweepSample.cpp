// The whole-run sweep, run by hand: `SweepSample <folder> <RunSample program> [copies [seconds
// [jobs [seed [lists]]]]]`, where lists is a count or a file of lists. Writes the sample into <folder>/intact, makes copies of it each changed
// at one script command (the command's record replaced by a copy of an earlier command's, picked at
// random from every such pair by the seed), and as many projects again as lists asks for, each
// written from a page list the seed makes (pages that gosub, return, go to, finish, wait and show
// at random; the list is kept beside it as list.txt), and runs each whole and headless with the
// program given (any build of RunSample, so that a build from before a change can be swept with
// the same copies) for the seconds given, a few at once. A run that ends by a signal, that a sanitizer
// reports, that outlives its time by 30 seconds or that grows past 2 GB resident is a finding, and
// so is a run whose log names a page that started and never closed, or (for a list) a page that a
// started page asked for at its start (a gosub, a goto, a panel), or the first page after its
// waits while it stayed (where the run started no more than a few pages by then), and that never
// started:
// its copy is kept with its standard error (run.err), the others are removed. Prints one line per
// finding and the count of each outcome; exits with 1 when anything was found.
#include "PageLists.h"
#include "SampleProject.h"
#include "SampleScripts.h"

#include "win32/MessageBox.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long kResidentLimitKb = 2L * 1024 * 1024;
constexpr int kGraceSeconds = 30;

struct Copy {
    size_t site = 0;
    size_t source = 0;
    // The page list a generated project was written from; empty for a changed copy.
    std::string list;
    std::string name;
    std::string folder;
    pid_t pid = -1;
    Clock::time_point started;
    std::string outcome;
    std::string detail;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

long ResidentKb(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

pid_t Start(const Copy& copy, const std::string& program, int seconds)
{
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open((copy.folder + "/run.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::string home = copy.folder + "/home";
        fs::create_directories(home);
        setenv("VIVLET_HOME", home.c_str(), 1);
        setenv("VIVLET_DISPLAY", "headless", 1);
        setenv("VIVLET_AUDIO", "null", 1);
        setenv("VIVLET_MESSAGE_BOXES", "answer", 1);
        std::string archive = copy.folder + "/" + Sample::kArchiveName;
        std::string limit = std::to_string(seconds);
        execl(program.c_str(), program.c_str(), archive.c_str(), "", limit.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// A new folder holding the files of the intact sample, whose archive the caller replaces.
void Besides(const std::string& intact, const std::string& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const fs::directory_entry& file : fs::directory_iterator(intact))
        if (file.is_regular_file())
            fs::copy_file(file.path(), folder + "/" + file.path().filename().string());
}

// What the run's log says of the pages: how often each started less how often it closed, when
// each first started and when the last line was written (milliseconds of the day).
struct PageLog {
    std::map<std::string, int> open;
    std::map<std::string, long> firstStart;
    std::map<std::string, long> firstClose;
    // When each page started, every start.
    std::vector<long> starts;
    long last = 0;
};

long LineTime(const std::string& line)
{
    int hours = 0, minutes = 0, seconds = 0, ms = 0;
    if (std::sscanf(line.c_str(), "%d:%d:%d.%d", &hours, &minutes, &seconds, &ms) != 4)
        return -1;
    return ((hours * 60L + minutes) * 60 + seconds) * 1000 + ms;
}

PageLog ReadPageLog(const std::string& home)
{
    PageLog log;
    std::error_code error;
    for (const fs::directory_entry& file : fs::directory_iterator(home + "/logs", error)) {
        std::ifstream in(file.path());
        for (std::string line; std::getline(in, line);) {
            const long time = LineTime(line);
            log.last = std::max(log.last, time);
            for (const auto& [what, count] : {std::pair{"Starting Page ", 1}, std::pair{"Closing Page ", -1}}) {
                const size_t at = line.find(what);
                if (at == std::string::npos)
                    continue;
                const std::string rest = line.substr(at + std::strlen(what));
                const std::string name = rest.substr(0, rest.find_first_of(" \r"));
                log.open[name] += count;
                if (count > 0)
                    log.starts.push_back(time);
                if (!(count > 0 ? log.firstStart : log.firstClose).count(name))
                    (count > 0 ? log.firstStart : log.firstClose)[name] = time;
            }
        }
    }
    return log;
}

// The pages the log says started more often than they closed, by name.
std::string UnclosedPages(const PageLog& log)
{
    std::string unclosed;
    for (const auto& [name, count] : log.open)
        if (count > 0)
            unclosed += (unclosed.empty() ? "" : " ") + name;
    return unclosed;
}

// The pages of the list that a page which started asked for at its start (a gosub, a goto, a
// panel) and that never started. A page that first started in the run's last two seconds is left
// out: the run's end may take it before its requests are carried out.
std::string CalledPagesNeverStarted(const std::string& list, const PageLog& log)
{
    constexpr long kEndMarginMs = 2000;
    std::string missing;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::string name;
        const std::vector<std::string> called = Sample::PagesCalledAtStart(line, name);
        const auto started = log.firstStart.find(name);
        if (started == log.firstStart.end() || started->second < 0 || started->second + kEndMarginMs > log.last)
            continue;
        for (const std::string& page : called)
            if (!log.firstStart.count(page))
                missing += (missing.empty() ? "" : ", ") + page + " (called by " + name + ")";
    }
    return missing;
}

// The pages the first page of the list asked for after its waits and that never started, where
// the first page stayed for its waits and two seconds more: nothing holds the first page's runs
// but a page it called itself, so a mother's message another page took shows here. A run that
// started more than a few pages by then is left out: pages made without end (a page that calls a
// page that calls it) share the first page's turns among more and more runs, which leaves its
// waits no bound.
std::string PagesAfterWaitsNeverStarted(const std::string& list, const PageLog& log)
{
    constexpr long kMarginMs = 2000;
    constexpr long kMostStarts = 16;
    const std::string line = list.substr(0, list.find('\n'));
    std::string name;
    long waited = 0;
    const std::vector<std::string> called = Sample::PagesCalledThroughWaits(line, name, waited);
    const auto started = log.firstStart.find(name);
    if (started == log.firstStart.end() || started->second < 0)
        return "";
    const auto closed = log.firstClose.find(name);
    const long stayed = (closed != log.firstClose.end() ? closed->second : log.last) - started->second;
    if (stayed < waited + kMarginMs)
        return "";
    const long deadline = started->second + waited + kMarginMs;
    if (std::count_if(log.starts.begin(), log.starts.end(), [deadline](long at) { return at <= deadline; }) > kMostStarts)
        return "";
    std::string missing;
    for (const std::string& page : called)
        if (!log.firstStart.count(page))
            missing += (missing.empty() ? "" : ", ") + page + " (asked for by " + name + " after its waits)";
    return missing;
}

// The outcome of an ended run: "ran" or what was found.
// What was found is named in detail (which pages) where the outcome alone does not say.
std::string Outcome(int status, const std::string& errors, const std::string& home, const std::string& list,
    std::string& detail)
{
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    if (errors.find("Sanitizer") != std::string::npos || errors.find("runtime error:") != std::string::npos)
        return "sanitizer";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return "not started";
    const PageLog log = ReadPageLog(home);
    detail = UnclosedPages(log);
    if (!detail.empty())
        return "page never closed";
    detail = list.empty() ? "" : CalledPagesNeverStarted(list, log);
    if (!detail.empty())
        return "called page never started";
    detail = list.empty() ? "" : PagesAfterWaitsNeverStarted(list, log);
    if (!detail.empty())
        return "page asked for after waits never started";
    return "ran";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 8) {
        std::fprintf(stderr, "usage: SweepSample <folder> <RunSample program> [copies [seconds [jobs [seed [lists]]]]]\n");
        return 2;
    }
    const std::string root = fs::absolute(argv[1]).string();
    const std::string program = fs::absolute(argv[2]).string();
    const size_t copies = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 300;
    const int seconds = argc > 4 ? std::atoi(argv[4]) : 25;
    const size_t jobs = argc > 5 ? std::max(1ul, std::strtoul(argv[5], nullptr, 10)) : 3;
    const unsigned seed = argc > 6 ? static_cast<unsigned>(std::strtoul(argv[6], nullptr, 10)) : 1;
    // Lists given in a file (one page a line, a blank line between lists) are run instead of random ones.
    std::vector<std::vector<std::string>> given;
    if (argc > 7 && !std::isdigit(static_cast<unsigned char>(argv[7][0]))) {
        std::ifstream in(argv[7]);
        if (!in) {
            std::fprintf(stderr, "SweepSample: cannot read the lists in %s\n", argv[7]);
            return 2;
        }
        given.emplace_back();
        for (std::string line; std::getline(in, line);) {
            if (line.empty() && !given.back().empty())
                given.emplace_back();
            else if (!line.empty())
                given.back().push_back(line);
        }
        if (given.back().empty())
            given.pop_back();
    }
    const size_t lists = !given.empty() ? given.size() : argc > 7 ? std::strtoul(argv[7], nullptr, 10) : 0;
    if (seconds < 1 || seconds > 600) {
        std::fprintf(stderr, "SweepSample: seconds between 1 and 600\n");
        return 2;
    }

    const std::string intact = root + "/intact";
    fs::create_directories(intact + "/home");
    setenv("VIVLET_HOME", (intact + "/home").c_str(), 1);
    setenv("VIVLET_DISPLAY", "headless", 1);
    SetMessageBoxHook([](HWND, const char*, const char*, UINT) { return 1; });
    if (!Sample::WriteSampleProject(intact)) {
        std::fprintf(stderr, "SweepSample: cannot write the sample into %s\n", intact.c_str());
        return 1;
    }
    const Sample::ScriptCommands script(intact + "/" + Sample::kArchiveName);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t site = 1; site < script.Commands().size(); ++site)
        for (size_t source = 0; source < site; ++source)
            pairs.emplace_back(site, source);
    std::shuffle(pairs.begin(), pairs.end(), std::mt19937(seed));
    std::printf("SweepSample: %zu script commands, %zu changes of one command; running %zu for %d s, %zu at once\n",
        script.Commands().size(), pairs.size(), std::min(copies, pairs.size()), seconds, jobs);
    std::fflush(stdout);

    std::vector<Copy> pending;
    for (const auto& [site, source] : pairs) {
        if (pending.size() == copies)
            break;
        const std::vector<uint8_t> bytes = script.Copied(site, source);
        if (bytes.empty())
            continue;
        Copy copy;
        copy.site = site;
        copy.source = source;
        copy.name = "copy-" + std::to_string(site) + "-" + std::to_string(source);
        copy.folder = root + "/" + copy.name;
        Besides(intact, copy.folder);
        Sample::SaveArchive(copy.folder + "/" + Sample::kArchiveName, bytes);
        pending.push_back(std::move(copy));
    }
    std::mt19937 listRandom(seed);
    for (size_t i = 0; i < lists; ++i) {
        const std::vector<std::string> lines = given.empty() ? Sample::RandomPageList(listRandom) : given[i];
        Copy copy;
        copy.name = "list-" + std::to_string(i);
        copy.folder = root + "/" + copy.name;
        for (const std::string& line : lines)
            copy.list += line + "\n";
        Besides(intact, copy.folder);
        Sample::SaveArchive(copy.folder + "/" + Sample::kArchiveName, Sample::PageListArchive(lines));
        std::ofstream(copy.folder + "/list.txt") << copy.list;
        pending.push_back(std::move(copy));
    }
    if (lists)
        std::printf("SweepSample: and %zu projects written from page lists\n", lists);

    std::map<std::string, int> outcomes;
    std::vector<Copy*> running;
    size_t next = 0, found = 0;
    while (next < pending.size() || !running.empty()) {
        while (running.size() < jobs && next < pending.size()) {
            Copy& copy = pending[next++];
            copy.pid = Start(copy, program, seconds);
            copy.started = Clock::now();
            running.push_back(&copy);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (auto it = running.begin(); it != running.end();) {
            Copy& copy = **it;
            int status = 0;
            if (waitpid(copy.pid, &status, WNOHANG) == copy.pid) {
                copy.outcome = Outcome(status, ReadAll(copy.folder + "/run.err"), copy.folder + "/home", copy.list,
                    copy.detail);
            } else if (ResidentKb(copy.pid) > kResidentLimitKb) {
                copy.outcome = "grew past 2 GB";
            } else if (Clock::now() - copy.started > std::chrono::seconds(seconds + kGraceSeconds)) {
                copy.outcome = "hang";
            } else {
                ++it;
                continue;
            }
            if (kill(copy.pid, 0) == 0 && waitpid(copy.pid, nullptr, WNOHANG) == 0) {
                kill(copy.pid, SIGKILL);
                waitpid(copy.pid, nullptr, 0);
            }
            ++outcomes[copy.outcome];
            if (copy.outcome == "ran") {
                fs::remove_all(copy.folder);
            } else {
                ++found;
                if (!copy.list.empty())
                    std::printf("SweepSample: %s: %s%s%s; the list:\n%s", copy.name.c_str(), copy.outcome.c_str(),
                        copy.detail.empty() ? "" : ": ", copy.detail.c_str(), copy.list.c_str());
                else
                    std::printf("SweepSample: %s: command %zu (%s) replaced by a copy of command %zu (%s): %s\n",
                        copy.name.c_str(), copy.site, script.ClassOf(copy.site).c_str(), copy.source,
                        script.ClassOf(copy.source).c_str(), copy.outcome.c_str());
                std::fflush(stdout);
            }
            it = running.erase(it);
        }
    }
    for (const auto& [outcome, count] : outcomes)
        std::printf("SweepSample: %d %s\n", count, outcome.c_str());
    return found ? 1 : 0;
}
