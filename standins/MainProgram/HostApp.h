// The main program's application object: it opens the frame window, loads the project archive
// through the engine's entry points, runs it, unloads it, and ends with the value the run gave.
// The file its command line names is taken once the frame is open.
#pragma once

#include "mfc/CWinApp.h"

#include <memory>
#include <string>

class HostFrame;
class Project;

class HostApp : public CWinApp {
public:
    // archive: the project archive to run (a file-system path); empty for the sample project
    // beside the program.
    // startFile: the file the command line names, or empty.
    explicit HostApp(std::string archive, std::string startFile = "");
    ~HostApp() override;

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

    HostFrame* GetFrame() const { return m_frame.get(); }
    // The project while it runs, else null.
    Project* GetProject() const { return m_project; }
    // The archive the run uses, in the engine's form: the archive and the sound files beside it
    // are opened through the engine, which maps it back to the file system.
    const std::string& GetArchive() const { return m_archive; }
    // Where the sample project lies: "Sample/Sample.car" in the program's folder.
    static std::string SampleArchive();
    // A relative archive (with '\\' or '/') in the current folder, else in the program's folder.
    static std::string ResolveArchive(const std::string& archive);

private:
    // Tells the user the project could not be loaded (with reason, when there is one); -1.
    int Fail(const std::string& reason);
    void Unload();

    std::string m_archive;
    std::string m_startFile;
    std::unique_ptr<HostFrame> m_frame;
    Project* m_project = nullptr;
    int m_result = 0;
};
