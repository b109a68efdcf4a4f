/*
 * Copies a sound gallery database to its backup and only then drops the journal, since a restore
 * replays that journal on top of the older backup.
 */
#include "SplashScreenPage.h"

#include "GalleryFiles.h"
#include "TraceLogStd.h"

bool SplashScreenPage::staticSaveBackup(ProgressBarClient*)
{
    std::string database = gallery::CurrentDatabase();
    SqlDatabase db(database.c_str(), SqlDatabase::Mode::Existing);
    if (!db.IsSound()) {
        TraceLog(1).Format(1, "No backup of \"%s\": it is no sound database", database.c_str());
        return false;
    }
    if (!gallery::CopyDatabase(db, database + ".backup"))
        return false;
    gallery::DropJournal(database);
    return true;
}
