#include "HostApp.h"

#include "HostFrame.h"
#include "SampleFilterChain.h"

#include "runtime/AnimateEntryPoints.h"
#include "runtime/WaveCollection.h"

#include "core/QXRegistry.h"

#include "mfc/CException.h"
#include "win32/Broadcast.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"
#include "win32/PathMapping.h"

#include <exception>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The settings the host reads, named in the information file beside the program.
constexpr const char kSettingsName[] = "VURuzided";
constexpr const char kSoundCollection[] = "Sample.kwv";

// What an exception that ended the load or the run says about itself.
std::string ExceptionText()
{
    try {
        throw;
    } catch (CException* e) {
        CExceptionGuard guard(e);
        char text[512] = {};
        if (!e->GetErrorMessage(text, sizeof text))
            return "an error of the engine";
        return text;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

} // namespace

HostApp::HostApp(std::string archive, std::string startFile)
    : CWinApp("ZOZodozO")
    , m_archive(EnginePath(archive.empty() ? SampleArchive() : archive))
    , m_startFile(std::move(startFile))
{
}

HostApp::~HostApp() = default;

std::string HostApp::SampleArchive()
{
    std::string program = ProgramFile();
    return program.substr(0, program.find_last_of('/') + 1) + "Sample/Sample.car";
}

std::string HostApp::ResolveArchive(const std::string& archive)
{
    if (archive.empty())
        return archive;
    std::string mapped;
    if (!MapPath(EnginePath(archive).c_str(), mapped))
        return archive;
    std::error_code error;
    if (mapped[0] == '/' || std::filesystem::exists(mapped, error))
        return mapped;
    std::string beside;
    if (MapPath((EnginePath(ProgramFolder()) + "/" + archive).c_str(), beside) && std::filesystem::exists(beside, error))
        return beside;
    return mapped;
}

BOOL HostApp::InitInstance()
{
    _AnimateEnableLogging(nullptr);
    SampleFilterChain::Register();
    // The frame answers no message before the project is loaded: a file handed over meanwhile
    // would wait past the launcher's bound and go to another instance. The launcher that started
    // this one holds the hand-over back until it listens.
    vivlet::DeferListening();
    m_frame = std::make_unique<HostFrame>(m_pszAppName, kWidth, kHeight);
    if (!m_frame->GetHwnd())
        return FALSE;
    if (!m_startFile.empty())
        HostFrame::TakeStartFile(m_startFile);
    return TRUE;
}

int HostApp::Run()
{
    // The project's sound: the output in the format of the wave file beside the archive, the waves
    // from the sample's collection in the sound folder of the settings ("Locations"/"Sound", the
    // archive's folder when they name none), the groups' volumes from their "Sound" section.
    // Without the files the project runs silent.
    std::string folder = m_archive.substr(0, m_archive.find_last_of("/\\") + 1);
    QXRegistry settings(kSettingsName, nullptr);
    KwString sound;
    settings.GetPath("Locations", "Sound", folder.empty() ? "." : folder.substr(0, folder.size() - 1).c_str(), sound);
    InitSound(0);
    PlayWave((folder + "format.wav").c_str());
    SetWaveCollection((std::string(sound) + kSoundCollection).c_str(), nullptr);
    InitSoundGroups("Sound", &settings);
    // A damaged archive ends the load, or the run, with an exception: the user learns that the
    // project could not be loaded and why, and the program ends with -1.
    try {
        m_project = _AnimateLoad(nullptr, m_archive.c_str(), -1);
        if (!m_project)
            return Fail("");
        vivlet::ListenForBroadcasts();
        m_result = _AnimateRun(m_project, m_frame->GetAniWindow(), nullptr, "");
    } catch (...) {
        std::string reason = ExceptionText();
        Unload();
        return Fail(reason);
    }
    Unload();
    return ExitInstance();
}

void HostApp::Unload()
{
    Project* project = m_project;
    m_project = nullptr;
    try {
        _AnimateUnload(project);
    } catch (...) {
        ExceptionText();
    }
}

int HostApp::Fail(const std::string& reason)
{
    std::string text = "The project " + m_archive + " could not be loaded.";
    if (!reason.empty())
        text += " " + reason;
    MessageBox(nullptr, text.c_str(), m_pszAppName, MB_OK);
    m_result = -1;
    return ExitInstance();
}

int HostApp::ExitInstance()
{
    CloseWaveCollection();
    ExitSound();
    m_frame.reset();
    return m_result;
}
