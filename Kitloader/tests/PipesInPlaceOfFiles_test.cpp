// A named pipe in place of a file that Setup, the import tool or the libraries they load read or
// write by name: it is refused as the file (as damaged, missing or unwritable) and the run ends
// by itself, as the row's exit code says, instead of waiting for a writer or a reader that never
// comes; the pipe stays where it was put. A pipe among the gallery database's files refuses the
// run at once, in words. Each run is watched, and killed when it takes longer than any run does.
#include "SetupRun.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWatchdogSeconds = 30;
constexpr const char* kOpenFailed = "MESSAGE DBREP_OPEN_FAILED";
constexpr const char* kNotStored = "MESSAGE KITLDR_NOT_STORED";

struct Pipe {
    const char* name;
    const char* file; // under the home
    int exitCode;
    const char* event = nullptr; // one of Setup's events that tells why, when the run is refused
    bool fresh = false;          // in place before the first run, in a home that has nothing else
    bool named = true;           // the refusal names the pipe (a write through it says what failed)
};

void PrintTo(const Pipe& pipe, std::ostream* out)
{
    *out << pipe.name;
}

class PipeInPlaceOfAFile : public SetupRun, public testing::WithParamInterface<Pipe> {
};

TEST_P(PipeInPlaceOfAFile, IsRefusedAndTheRunEnds)
{
    const Pipe& pipe = GetParam();
    CopySampleImports();
    std::string path = home + "/" + pipe.file;
    if (!pipe.fresh) {
        ASSERT_EQ(Run({}).exitCode, 0);
    }
    fs::remove(path);
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    Result result = WaitAtMost(Start({}), kWatchdogSeconds);
    EXPECT_EQ(result.exitCode, pipe.exitCode) << "-1: still running after " << kWatchdogSeconds << " s\n" << result.errors;
    if (pipe.event) {
        EXPECT_NE(std::find(result.events.begin(), result.events.end(), pipe.event), result.events.end())
            << testing::PrintToString(result.events) << "\n" << result.errors;
        std::string told = fs::path(path).filename().string() + "\" is a named pipe";
        if (pipe.named)
            EXPECT_NE(result.errors.find(told), std::string::npos) << result.errors;
    }
    // What the user put there is theirs: neither deleted nor replaced.
    EXPECT_TRUE(fs::is_fifo(path));
}

INSTANTIATE_TEST_SUITE_P(Run, PipeInPlaceOfAFile,
    testing::Values(Pipe{"ChannelFile", "program/QXDebug.txt", 0}, Pipe{"NetworkShareNotes", "Druvix.txt", 0},
        Pipe{"ProgramInfoFile", "program/Zelko.inf", 2}, Pipe{"ProductSettings", "Plaxen.ini", 2},
        Pipe{"MachineHive", "registry/machine.hive", 2},
        // What the run set has nowhere to go.
        Pipe{"DatapathFile", "Data/Main.ini", 1, kNotStored, false, false},
        Pipe{"DesignSet", "program/Imports/Classic.qxd", 4},
        Pipe{"Database", "Data/DataBase/Ferrovanta3.mdb", 1, kOpenFailed},
        Pipe{"DatabaseBackup", "Data/DataBase/Ferrovanta3.mdb.backup", 1, kOpenFailed},
        Pipe{"DatabaseJournal", "Data/DataBase/Ferrovanta3.mdb.journal", 1, kOpenFailed},
        Pipe{"RepairStatus", "Data/DataBase/Ferrovanta3.mdb.repair", 1, kOpenFailed},
        Pipe{"RollbackJournal", "Data/DataBase/Ferrovanta3.mdb-journal", 1, kOpenFailed},
        // The temporary files and the lock the settings are written through, in a new home, where
        // they are: where the datapath's settings cannot take what the run set, the run does not
        // complete.
        Pipe{"ProductSettingsWritten", "Plaxen.ini.tmp", 2, nullptr, true},
        Pipe{"MachineHiveWritten", "registry/machine.hive.tmp", 2, nullptr, true},
        Pipe{"DatapathFileWritten", "Data/Main.ini.tmp", 1, kNotStored, true, false},
        Pipe{"DatapathFileLock", "Data/Main.ini.lock", 1, kNotStored, true, false}),
    [](const testing::TestParamInfo<Pipe>& info) { return std::string(info.param.name); });

// Setup's answers, named on its command line.
TEST_F(SetupRun, APipeAsTheAnswersFileIsRefused)
{
    std::string answers = home + "/answers";
    ASSERT_EQ(mkfifo(answers.c_str(), 0600), 0);
    Started setup = StartCommand({PROGRAM_DIR "/Setup", "--answers", answers});
    Result result = WaitAtMost(setup, kWatchdogSeconds);
    EXPECT_EQ(result.exitCode, 2) << "-1: still running after " << kWatchdogSeconds << " s";
    EXPECT_NE(result.errors.find("usage: Setup"), std::string::npos) << result.errors;
}

} // namespace
