// The main program on damaged copies of the sample archive, as a user would try it: whatever the
// damage, the program either runs what it could load or says the project could not be loaded and
// ends with -1; it never dies of a signal or an uncaught exception.
#include "SampleMarks.h"
#include "SampleScripts.h"

#include "win32/Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct HostRun {
    std::string name;
    pid_t pid = -1;
    std::string errors;
    // The exit code, or -1 while it still ran at the deadline.
    int exitCode = -1;
    int signal = 0;
    // Still running at the deadline, and ended then.
    bool killed = false;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class HostOnDamagedArchive : public testing::Test {
protected:
    void SetUp() override
    {
        home = std::getenv("VIVLET_HOME");
        fs::create_directories(home + "/intact");
        ASSERT_TRUE(Sample::WriteSampleProject(home + "/intact", marks));
        original = ReadAll(home + "/intact/" + Sample::kArchiveName);
        ASSERT_GT(original.size(), 64u);
    }

    // The references of the first page's record, from the page itself to the start of the next
    // page: its elements, its sequences and each of their commands.
    std::vector<ArchiveWriter::Mark> FirstPageMarks() const
    {
        std::vector<ArchiveWriter::Mark> page;
        int pages = 0;
        for (const ArchiveWriter::Mark& mark : marks) {
            if (mark.className == "DynaPage" && ++pages == 2) {
                page.push_back(mark);
                break;
            }
            if (pages == 1)
                page.push_back(mark);
        }
        return page;
    }

    // A folder holding only the archive: enough for one that cannot load.
    std::string LoneCopy(const std::string& name, const std::string& bytes)
    {
        fs::path folder = home + "/" + name;
        fs::create_directories(folder);
        std::ofstream(folder / Sample::kArchiveName, std::ios::binary | std::ios::trunc) << bytes;
        return (folder / Sample::kArchiveName).string();
    }

    // A copy of the sample's folder whose archive holds bytes.
    std::string DamagedCopy(const std::string& name, const std::string& bytes)
    {
        fs::path folder = home + "/" + name;
        fs::copy(home + "/intact", folder, fs::copy_options::recursive);
        std::ofstream(folder / Sample::kArchiveName, std::ios::binary | std::ios::trunc) << bytes;
        return (folder / Sample::kArchiveName).string();
    }

    // Starts the main program (or another program beside the tests, with the arguments after the
    // archive given) on archive, its standard error kept in a file.
    HostRun Start(const std::string& name, const std::string& archive, const char* programName = "ZOZodozO.bin",
        std::vector<std::string> more = {})
    {
        std::string program = ProgramFile();
        program = program.substr(0, program.find_last_of('/') + 1) + programName;
        std::vector<char*> argv = {program.data(), const_cast<char*>(archive.c_str())};
        for (std::string& argument : more)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        HostRun run;
        run.name = name;
        run.errors = home + "/" + name + ".err";
        run.pid = fork();
        if (run.pid == 0) {
            int fd = open(run.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            setenv("VIVLET_DISPLAY", "headless", 1);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return run;
    }

    // Waits for every run until the deadline; runs still going then are ended.
    void WaitAll(std::vector<HostRun>& runs, std::chrono::seconds limit)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        size_t open = runs.size();
        while (open > 0 && std::chrono::steady_clock::now() < deadline) {
            open = 0;
            for (HostRun& run : runs) {
                if (run.pid <= 0)
                    continue;
                int status = 0;
                if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
                    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                    run.pid = 0;
                } else {
                    ++open;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        bool killed = false;
        for (HostRun& run : runs)
            if (run.pid > 0) {
                kill(run.pid, SIGKILL);
                waitpid(run.pid, nullptr, 0);
                run.pid = 0;
                run.killed = killed = true;
            }
        // The killed runs were the last holders of the settings' shared memory; the next run in
        // the home takes their leftovers and frees them with its own at its end, before the home,
        // the only key to their names, goes.
        if (killed && runs.front().name != "after-kills") {
            std::vector<HostRun> after = {Start("after-kills", LoneCopy("after-kills", ""))};
            WaitAll(after, std::chrono::seconds(60));
        }
    }

    // Each run said the project could not be loaded and ended with -1, and none died.
    static void ExpectCouldNotBeLoaded(const std::vector<HostRun>& runs)
    {
        for (const HostRun& run : runs) {
            SCOPED_TRACE(run.name);
            std::string errors = ReadAll(run.errors);
            EXPECT_EQ(run.signal, 0) << errors;
            EXPECT_EQ(run.exitCode, 255) << errors;
            EXPECT_NE(errors.find("could not be loaded"), std::string::npos) << errors;
            EXPECT_EQ(errors.find("terminate called"), std::string::npos) << errors;
            EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        }
    }

    std::string home;
    std::string original;
    std::vector<ArchiveWriter::Mark> marks;
};

// A truncated archive never loads: each copy gives the message and -1.
TEST_F(HostOnDamagedArchive, TruncatedCopiesSayTheProjectCouldNotBeLoaded)
{
    std::vector<HostRun> runs;
    size_t size = original.size();
    for (size_t length : {size_t(0), size_t(1), size_t(9), size / 8, size / 3, size / 2, size * 3 / 4, size - 1}) {
        std::string name = "cut" + std::to_string(length);
        runs.push_back(Start(name, DamagedCopy(name, original.substr(0, length))));
    }
    WaitAll(runs, std::chrono::seconds(60));
    ExpectCouldNotBeLoaded(runs);
}

// Cut at every reference inside the first page, where it starts and just after its tag: inside
// the page's elements and sequences, between and after their commands, and once the page has
// joined the project's list. The cuts are dealt out to a few tests that run side by side, each
// taking every kCutShards-th one, so that none of them runs long on a busy sanitizer build.
constexpr int kCutShards = 4;

class HostOnDamagedArchiveCuts : public HostOnDamagedArchive, public testing::WithParamInterface<int> {};

TEST_P(HostOnDamagedArchiveCuts, AtEveryRecordOfTheFirstPageSayTheProjectCouldNotBeLoaded)
{
    std::vector<size_t> lengths;
    for (const ArchiveWriter::Mark& mark : FirstPageMarks())
        for (size_t length : {mark.offset, mark.offset + 2})
            if (lengths.empty() || lengths.back() < length)
                lengths.push_back(length);
    ASSERT_GT(lengths.size(), 40u);
    std::vector<size_t> mine;
    for (size_t i = static_cast<size_t>(GetParam()); i < lengths.size(); i += kCutShards)
        mine.push_back(lengths[i]);
    constexpr size_t kAtOnce = 8;
    for (size_t from = 0; from < mine.size(); from += kAtOnce) {
        std::vector<HostRun> runs;
        for (size_t i = from; i < std::min(mine.size(), from + kAtOnce); ++i) {
            std::string name = "cut" + std::to_string(mine[i]);
            runs.push_back(Start(name, LoneCopy(name, original.substr(0, mine[i]))));
        }
        // Generous for sanitizer builds on a small machine; a load that fails ends at once.
        WaitAll(runs, std::chrono::seconds(120));
        ExpectCouldNotBeLoaded(runs);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, HostOnDamagedArchiveCuts, testing::Range(0, kCutShards));

// A command that the first page's script lists twice: the second reference is refused as a bad
// byte is, and the program says so instead of deleting the command twice at the end.
TEST_F(HostOnDamagedArchive, ACommandListedTwiceSaysTheProjectCouldNotBeLoaded)
{
    std::vector<ArchiveWriter::Mark> page = FirstPageMarks();
    std::vector<HostRun> runs;
    for (size_t i = 0; i + 1 < page.size(); ++i) {
        const ArchiveWriter::Mark& command = page[i];
        if (command.className != "DynaWait" && command.className != "DynaGoto")
            continue;
        // The next reference is the next command of the same sequence: the command again.
        ASSERT_LT(command.index, 0x7FFFu);
        std::string bytes = original;
        bytes.insert(page[i + 1].offset, {static_cast<char>(command.index & 0xFF), static_cast<char>(command.index >> 8)});
        std::string name = "twice" + std::to_string(command.offset);
        runs.push_back(Start(name, DamagedCopy(name, bytes)));
    }
    ASSERT_GE(runs.size(), 2u);
    WaitAll(runs, std::chrono::seconds(60));
    ExpectCouldNotBeLoaded(runs);
}

// A flipped byte may still load (then the presentation runs to its end and is unloaded) or not
// (then the message and -1); the program never dies of it, nor runs on past the deadline.
TEST_F(HostOnDamagedArchive, ByteFlipsRunOrSayTheProjectCouldNotBeLoaded)
{
    std::vector<HostRun> runs;
    size_t size = original.size();
    for (size_t k = 0; k < 12; ++k) {
        size_t at = k == 0 ? 0 : (size * k * 7 / 83) % size;
        std::string bytes = original;
        bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
        std::string name = "flip" + std::to_string(at);
        runs.push_back(Start(name, DamagedCopy(name, bytes)));
    }
    // The sample takes some 18 s on its own: the deadline leaves a sanitizer build on a small
    // machine time to reach its unload, and a run still going then hangs.
    WaitAll(runs, std::chrono::seconds(150));
    for (const HostRun& run : runs) {
        SCOPED_TRACE(run.name);
        std::string errors = ReadAll(run.errors);
        EXPECT_FALSE(run.killed) << "still running at the deadline\n" << errors;
        EXPECT_EQ(run.signal, 0) << errors;
        EXPECT_EQ(errors.find("terminate called"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        if (run.exitCode == 255) {
            EXPECT_NE(errors.find("could not be loaded"), std::string::npos) << errors;
        }
    }
}

// Copies of the sample changed at one script command as the whole-run sweep makes them, run whole
// by the unattended runner for its time: the last three commands of Farewell's script (its
// caption, its wait, its last call) each replaced by a copy of Garden's goto to Farewell, so that
// Farewell goes to itself, again and again or once. Each run ends by its own time limit or with
// the presentation, and none dies.
TEST_F(HostOnDamagedArchive, CopiesWhoseLastPageGoesToItselfRunUntilTheirTimeIsUp)
{
    const Sample::ScriptCommands script(home + "/intact/" + Sample::kArchiveName);
    // Farewell is the last page, and its wait the last of the waits; the last goto before it is
    // Garden's Next, which goes to Farewell.
    size_t wait = 0, go = 0;
    for (size_t i = 0; i < script.Commands().size(); ++i)
        if (script.ClassOf(i) == "DynaWait")
            wait = i;
    for (size_t i = 0; i < wait; ++i)
        if (script.ClassOf(i) == "DynaGoto")
            go = i;
    ASSERT_GT(go, 0u);
    ASSERT_LT(wait + 1, script.Commands().size());
    ASSERT_EQ(script.ClassOf(wait + 1), "DynaCall");
    std::vector<HostRun> runs;
    for (size_t site : {wait - 1, wait, wait + 1}) {
        const std::vector<uint8_t> changed = script.Copied(site, go);
        ASSERT_FALSE(changed.empty());
        std::string name = "goes-to-itself-" + std::to_string(site);
        runs.push_back(Start(name, DamagedCopy(name, std::string(changed.begin(), changed.end())), "RunSample",
            {"", "25"}));
    }
    WaitAll(runs, std::chrono::seconds(150));
    for (const HostRun& run : runs) {
        SCOPED_TRACE(run.name);
        std::string errors = ReadAll(run.errors);
        EXPECT_FALSE(run.killed) << "still running at the deadline\n" << errors;
        EXPECT_EQ(run.signal, 0) << errors;
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == Sample::kLeftAloneResult) << run.exitCode << errors;
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    }
}

} // namespace
