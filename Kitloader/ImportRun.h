// The import tool's one run: it migrates and checks the gallery database, repairs or restores
// it with the user's consent (asked through setup), creates its standard entries, imports the
// design sets, images and sites of the "Imports" folder, marks the installation as new and
// tells setup that it has finished. Run gives 0 for a run that completed with every file
// imported, kSomeFilesFailed for one that completed while some files failed (the counts went to
// setup), 1 for a cancelled one (also one asked to end by a signal, EndRequest.h) or one refused
// because the settings name no usable database (also one whose files a named pipe or the like
// takes the place of).
#pragma once

#include "ImportStatus.h"
#include "core/KwString.h"
#include "win32/WinTypes.h"

class SetupStatusClient;
class SetupProgressBar;

class ImportRun {
public:
    static constexpr DWORD kMutexWait = 10 * 60 * 1000;
    // The wait for the compression mutex looks for an end request this often.
    static constexpr DWORD kMutexSlice = 300;
    static constexpr int kMaxRepairPasses = 20;
    static constexpr int kSomeFilesFailed = 4;

    // `arguments`: the program's arguments (its command line after the program name).
    explicit ImportRun(const char* arguments);
    virtual ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    int Run();

    // The design-set file name the arguments ask to make the default: from their third
    // character on, trimmed, in lower case.
    static KwString DefaultSetArgument(const char* arguments);
    // The first folder that holds "Imports\*": the current folder, else the program folder.
    static KwString ImportRoot();

protected:
    // One log line of the import phases; a test may make it fail.
    virtual void WriteLogLine(const char* line);

private:
    enum class Outcome { Go, Cancel };

    int RunSteps();
    // A run that switched the settings to a database of the current name that it was to make,
    // and ended before the database was made (cancelled, refused, asked to end), leaves the
    // settings naming no database again, as they were: a database the settings name that is
    // missing is taken for one out of reach, and every later run would refuse it.
    void ForgetUnmadeDatabase();

    // Why the run cannot find its database, and the keys setup shows for it.
    struct Refusal {
        KwString reason;
        const char* message = "DBREP_NO_DATA_ROOT";
        const char* shortMessage = "DBREP_NO_DATA_ROOT_SHORT";
        void Unavailable()
        {
            message = "DBREP_OPEN_FAILED";
            shortMessage = "DBREP_OPEN_FAILED_SHORT";
        }
    };
    // False, with the reason, when the settings give no absolute database path and no data root
    // to resolve one against, when they name a database that is missing and none of the current
    // name exists (unavailable), or when the database of the current name would have a path
    // longer than the settings keep: nothing is created then, and the settings are kept.
    bool MigrateDatabase(Refusal& refusal);
    // True, with the reason, when a name the gallery library keeps for the database holds
    // something else than a file (a named pipe, a folder): it is not the run's to open, replace
    // or delete, and the run is refused at once.
    static bool HoldsForeignFile(const KwString& database, Refusal& refusal);
    bool Migrate(Refusal& refusal);
    Outcome CheckDatabase(SetupStatusClient& client);
    Outcome RestoreDatabase(SetupStatusClient& client);
    Outcome RepairLoop(SetupStatusClient& client, int state, int count, const char* giveUp, const char* giveUpShort);
    Outcome Cancel(SetupStatusClient& client, const char* message = nullptr, const char* shortMessage = nullptr);
    // Cancels a run that cannot go on, saying why in the log, on standard error and to setup.
    Outcome Refuse(SetupStatusClient& client, const char* message, const char* shortMessage, const KwString& reason);
    // False, with the reason, when the database cannot be opened for writing or is not the
    // gallery's: "database ready" is sent only after it holds its tables and its first gallery.
    bool SetUpDatabase(SetupStatusClient& client, KwString& problem);
    Outcome ImportAll(SetupStatusClient& client, SetupProgressBar& progress);
    // Makes the set's gallery the default when the arguments name its file, or when it is the
    // first set and there is no default yet.
    static void ChooseDefault(const KwString& path, int gallery, const KwString& defaultSet, bool& firstDefault);
    int FailedFiles() const;
    // Marks the installation as new, stores what the run set and tells setup the run completed;
    // false, with the run refused in words, when the marks or the settings could not be stored.
    bool Finish(SetupStatusClient& client);
    void SendReturnValue(SetupStatusClient& client);
    void CountFailedDesign(SetupStatusClient& client, const KwString& path);
    // Formats and writes one line of the import phases inside its guard.
    void GuardedLog(int sourceLine, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Takes the compression mutex, which another import may hold, waiting up to kMutexWait; false
    // when it stayed held, or when the run was asked to end meanwhile (the wait ends then).
    bool TakeCompressionMutex();
    void ReleaseCompressionMutex();
    void HandRootToNetworkShare();

    KwString m_arguments;
    KwString m_importRoot;
    KwString m_database;
    bool m_databaseToMake = false;
    ImportStatus m_status;
    HANDLE m_compressionMutex = nullptr;
    bool m_holdsCompressionMutex = false;
    HANDLE m_storageMutex = nullptr;
    HANDLE m_databaseMutex = nullptr;
};
