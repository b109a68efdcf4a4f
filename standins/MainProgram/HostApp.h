// The main program's application object: it opens the frame window, loads the project archive
// through the engine's entry points, runs it, unloads it, and ends with the value the run gave.
#pragma once

#include "mfc/CWinApp.h"

#include <memory>
#include <string>

class HostFrame;
class Project;

class HostApp : public CWinApp {
public:
    // archive: the project archive to run; empty for the sample project beside the program.
    explicit HostApp(std::string archive);
    ~HostApp() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

    HostFrame* GetFrame() const { return m_frame.get(); }
    // The project while it runs, else null.
    Project* GetProject() const { return m_project; }
    // The archive the run uses.
    const std::string& GetArchive() const { return m_archive; }
    // Where the sample project lies: "Sample/Sample.car" in the program's folder.
    static std::string SampleArchive();

private:
    // Tells the user the project could not be loaded (with reason, when there is one); -1.
    int Fail(const std::string& reason);
    void Unload();

    std::string m_archive;
    std::unique_ptr<HostFrame> m_frame;
    Project* m_project = nullptr;
    int m_result = 0;
};
