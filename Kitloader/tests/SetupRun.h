// Runs of the setup stand-in over the import tool in a program folder of the test's own: the
// tool linked in from the build, the product's info file and an "Imports" folder the test fills.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>
#include <vector>

// The event of a database made ready, with no file failed.
inline const std::string kReady = "RETURNVALUE 1 0 0 0";

class SetupRun : public testing::Test {
public:
    struct Result {
        std::vector<std::string> events; // Setup's standard output, one event a line
        std::string errors;              // standard error
        int exitCode = -1;
    };
    // A program started by Start: its id and where its output goes.
    struct Started {
        pid_t pid = -1;
        std::string output, errors;
    };

    void SetUp() override;

    void WriteImport(const std::string& name, const std::string& text);
    void CopySampleImports();
    // Runs Setup to its end; with `killAtQuestion` Setup is killed once it printed a question,
    // and the result is the tool's own exit code (the test process adopts the orphan).
    Result Run(const std::vector<std::string>& answers, const std::vector<std::string>& toolArguments = {},
        bool killAtQuestion = false);
    // Starts Setup (or with `tool` the import tool alone, in the folder `folder`) and returns at
    // once. Runs as root lose the right to pass over file permissions, so that read-only files
    // and folders are read-only to them as to a user.
    Started Start(const std::vector<std::string>& answers, const std::vector<std::string>& toolArguments = {},
        bool tool = false, const std::string& folder = std::string());
    // Starts a program with its arguments (its path first) as Start does.
    Started StartCommand(std::vector<std::string> arguments, const std::string& folder = std::string());
    Result Wait(const Started& started);
    // Waits as Wait does, but for at most `seconds`: then the program and what it started are
    // killed, and the exit code is -1.
    Result WaitAtMost(const Started& started, int seconds);
    // After a first run, a Setup whose tool found the database damaged and waits for the answer to
    // "DBREP_REPAIR_NOW".
    Started StartAtRepairQuestion();
    // Setup's events so far.
    std::vector<std::string> EventsOf(const Started& started) const;
    // Setup's events once there is one (none after 30 s).
    std::vector<std::string> FirstEvents(const Started& started) const;

    std::string Database() const { return home + "/Data/DataBase/Ferrovanta3.mdb"; }
    std::string DataIni() const { return home + "/Data/Main.ini"; }
    // The rows of a query, each row's columns joined by '|'.
    std::vector<std::string> Query(const std::string& database, const char* sql) const;
    // Values of the datapath's INI file, in the product's sections.
    std::string IniValue(const char* section, const char* key) const;
    void SetIniValue(const char* section, const char* key, const char* value) const;
    std::string ToolLog() const;
    std::string SetupLog() const;
    bool CompressionMutexFree() const;
    void Garble(const std::string& path) const;
    // Runs statements on a database file, created when missing.
    void Exec(const std::string& database, const char* sql) const;

    std::string home;
    std::string program;

private:
    // The beginning of the names of a new run's files.
    std::string NextStem() const;
};
