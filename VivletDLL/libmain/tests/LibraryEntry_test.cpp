/*
 * Runs a loader program in a child process to check what the engine library does at load and at
 * exit, then checks in this process what its classes registered. The child's printed lines tell
 * the state of OLE, and the log files under the test's home tell which lines the library wrote and
 * in what order. The loading test starts the loader twice, first as a host without OLE and then as
 * a host that opened it beforehand, and expects a different answer after each exit.
 */
#include "core/CObString.h"
#include "core/FilePath.h"
#include "core/SchemaVersionRegistry.h"
#include "core/SourceFile.h"
#include "win32/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the loader in the test's home; its standard output.
std::string RunLoader(const char* argument, const std::string& programDir)
{
    std::string output = VivletHome() + "/loader-output.txt";
    std::filesystem::create_directories(VivletHome());
    pid_t child = fork();
    if (child == 0) {
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        // Set after the fork, so only the child sees this program folder; the test's own
        // environment stays as it is.
        setenv("VIVLET_PROGRAM_DIR", programDir.c_str(), 1);
        execl(ENGINE_LOADER, ENGINE_LOADER, argument, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without running the exit handlers and static
        // destructors the child inherited from the test, and 127 makes the parent's check of the
        // status fail.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(output);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string LogText()
{
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(VivletHome() + "/logs")) {
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return all;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(LibraryEntry, LoadingAndUnloadingLogAndPairOle)
{
    std::string programDir = VivletHome() + "/program";
    std::filesystem::create_directories(programDir);
    std::ofstream(programDir + "/QXDebug.txt") << "DLL_Attach_Detach\n";

    std::string own = RunLoader("", programDir);
    EXPECT_TRUE(Contains(own, "loaded\n")) << own;
    EXPECT_TRUE(Contains(own, "after-exit S_OK")) << "the library closed the OLE it opened";

    std::string log = LogText();
    for (const char* line : {"Starting Program/DLL \"", "libVivlet32.so\"", "Init instance of the Vivlet32C.DLL with success",
             "DLL_Attach_Detach: VivletDLL/libmain DllMain - DLL_PROCESS_ATTACH",
             "DLL_Attach_Detach: VivletDLL/libmain DllMain - DLL_PROCESS_DETACH",
             "VIVLETC32(libmain) DllMain - DLL_PROCESS_DETACH"})
        EXPECT_TRUE(Contains(log, line)) << line;
    // A text that is absent gives npos, the largest value, so this comparison speaks of order only
    // because the loop above has looked for both texts.
    EXPECT_LT(log.find("DLL_PROCESS_ATTACH"), log.find("Init instance")) << "the monitor line comes first";

    std::string hosted = RunLoader("ole-first", programDir);
    EXPECT_TRUE(Contains(hosted, "host-ole S_OK"));
    EXPECT_TRUE(Contains(hosted, "after-exit S_FALSE")) << "the host's OLE stays open: the library did not close it";
}

TEST(LibraryEntry, SerializableClassesAndSchemaWordsAreRegisteredAtLoad)
{
    for (const char* name :
        {"CObString", "FilePath", "LocString", "ProcChoiceString", "ProcString", "SimpString", "SourceFile"}) {
        CRuntimeClass* runtime = CRuntimeClass::FromName(name);
        ASSERT_NE(runtime, nullptr) << name;
        EXPECT_STREQ(runtime->m_lpszClassName, name);
        EXPECT_EQ(runtime->m_wSchema, 1u) << name << " can be read from an archive";
    }
    // The words other classes keep to themselves go through the same list.
    short* words[] = {&CObString::s_schema, &FilePath::s_schema, &SourceFile::s_schema};
    // 7 differs from the -1 expected below, so a word that ResetAll passes over shows up.
    for (short* word : words)
        *word = 7;
    SchemaVersionRegistry::ResetAll();
    for (short* word : words)
        EXPECT_EQ(*word, -1) << "the schema word is on the list";
}
