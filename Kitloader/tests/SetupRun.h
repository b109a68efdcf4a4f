// Runs of the setup stand-in over the import tool in a program folder of the test's own: the
// tool linked in from the build, the product's info file and an "Imports" folder the test fills.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SetupRun : public testing::Test {
public:
    struct Result {
        std::vector<std::string> events; // Setup's standard output, one event a line
        int exitCode = -1;
    };

    void SetUp() override;

    void WriteImport(const std::string& name, const std::string& text);
    void CopySampleImports();
    // Runs Setup to its end; with `killAtQuestion` Setup is killed once it printed a question,
    // and the result is the tool's own exit code (the test process adopts the orphan).
    Result Run(const std::vector<std::string>& answers, const std::vector<std::string>& toolArguments = {},
        bool killAtQuestion = false);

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

    std::string home;
    std::string program;
};
