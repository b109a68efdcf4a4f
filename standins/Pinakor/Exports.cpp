/*
 * Reads an import file and writes what it lists into the current gallery database. The Import
 * methods share a path: ReadOrThrow parses the file, then OnCurrent runs the inserts as one
 * transaction, so a failed import leaves no rows behind. The counting methods and ImportScan
 * report an unreadable file by returning false instead of throwing. ExportDesign also keeps state:
 * counting fills the items GetItems hands out.
 */
#include "Exports.h"

#include "GalleryFiles.h"
#include "ImportFile.h"
#include "ProgressBarClient.h"
#include "TraceLogStd.h"
#include "core/RecordId.h"
#include "mfc/CException.h"
#include "win32/FileSystem.h"
#include "win32/LastError.h"

#include <cctype>
#include <csignal>

namespace {

// Reads the file, or throws the file exception that says why not.
ImportFile ReadOrThrow(const char* path)
{
    ImportFile file;
    if (!file.Read(path))
        throw new CFileException(CFileException::invalidFile, -1, path);
    if (file.Is("fail", "exception"))
        throw new CUserException;
    return file;
}

// "name", "NAME" and "Name" all become the item "Name".
std::string ItemName(const std::string& key)
{
    // Only the first letter is raised and the rest lowered: "fILE" gives "File", and an empty key
    // stays empty. The casts are needed because the character functions are undefined for negative
    // values.
    std::string name = key;
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = static_cast<char>(i ? std::tolower(static_cast<unsigned char>(name[i]))
                                      : std::toupper(static_cast<unsigned char>(name[i])));
    return name;
}

// Runs the work inside one write transaction and returns true only once it is committed. BEGIN
// IMMEDIATE takes the write lock before the work starts, so no other writer gets in between its
// checks and its inserts. Work that returns false is rolled back whole.
template <typename Work>
bool OnCurrent(Work work)
{
    SqlDatabase db(gallery::CurrentDatabase().c_str(), SqlDatabase::Mode::Create);
    if (!gallery::OpenCurrent(db) || !db.Exec("BEGIN IMMEDIATE"))
        return false;
    if (!work(db)) {
        db.Exec("ROLLBACK");
        return false;
    }
    return db.Exec("COMMIT");
}

} // namespace

bool ExportImages::ImportCountWork(const char* path, ProgressBarClient* progress, bool, Page*, bool*, int* count,
    bool, CList<int, int>*)
{
    ImportFile file;
    if (!file.Read(path))
        return false;
    int images = static_cast<int>(file.GetAll("Image").size());
    if (progress)
        progress->AddTotal(images);
    if (count)
        *count = images;
    return true;
}

bool ExportImages::Import(const char* path, ProgressBarClient* progress, bool, int gallery)
{
    ImportFile file = ReadOrThrow(path);
    const std::string* source = file.Get("Source");
    std::vector<std::string> images = file.GetAll("Image");
    // An image the database holds already (the same name from the same source into the same
    // gallery: a set imported again, by a later run or one that waited for another) is not added
    // twice.
    bool ok = OnCurrent([&](SqlDatabase& db) {
        // The source is compared with IS because a file without a Source entry binds null, and =
        // never holds for null: such images would be added again on each import.
        for (const std::string& image : images)
            if (!SqlStatement(db, "INSERT INTO Images(name, source, gallery) SELECT ?1, ?2, ?3 WHERE NOT EXISTS "
                                  "(SELECT 1 FROM Images WHERE name = ?1 AND source IS ?2 AND gallery = ?3)")
                     .Bind(1, image.c_str())
                     .Bind(2, source ? source->c_str() : nullptr)
                     .Bind(3, gallery)
                     .Run())
                return false;
        return true;
    });
    if (!ok)
        throw new CFileException(CFileException::generic, -1, path);
    // Images skipped as duplicates are counted too, so the steps add up to the total that
    // ImportCountWork announced for the file.
    if (progress)
        progress->Step(static_cast<int>(images.size()));
    TraceLog(1).Format(2, "Imported %d images of \"%s\"%s", static_cast<int>(images.size()), path,
        m_thumbnails ? " with thumbnails" : "");
    return true;
}

bool ExportDesign::ImportCountWork(const char* path, ProgressBarClient* progress, bool)
{
    ImportFile file;
    if (!file.Read(path)) {
        // The reason is narrowed in order: no file there, then a file that may not be read (mode 4
        // asks for read access), and whatever is left counts as invalid data.
        SetLastError(!gallery::FileExists(path) ? ERROR_FILE_NOT_FOUND
                : _access(path, 4) != 0         ? ERROR_ACCESS_DENIED
                                                : ERROR_INVALID_DATA);
        return false;
    }
    if (file.Is("count", "false")) {
        SetLastError(ERROR_SUCCESS);
        return false;
    }
    for (const auto& entry : file.Entries())
        m_items.SetSubItem(ItemName(entry.first).c_str(), entry.second.c_str());
    if (progress)
        progress->AddTotal(static_cast<int>(file.GetAll("File").size()));
    return true;
}

bool ExportDesign::Import(const char* path, int gallery, ProgressBarClient* progress, bool, bool overwrite)
{
    // An unreadable file throws here, while a later refusal or write failure returns false with
    // the last error set.
    ImportFile file = ReadOrThrow(path);
    if (file.Is("fail", "false")) {
        SetLastError(static_cast<DWORD>(file.GetInt("error", 0)));
        return false;
    }
    // The process is ended (or asked to end) after its gallery was made, before the set's files
    // go in: what a kill, a closed terminal or a power cut does to a run there.
    if (file.Is("fail", "signal"))
        raise(file.GetInt("signal", SIGKILL));
    // A negative gallery stands for the one given to the constructor.
    if (gallery < 0)
        gallery = m_gallery;
    std::vector<std::string> files = file.GetAll("File");
    bool ok = OnCurrent([&](SqlDatabase& db) {
        // The old rows go in the same transaction as the new ones come in, so a failed insert
        // brings the gallery's former designs back.
        if (overwrite && !SqlStatement(db, "DELETE FROM Designs WHERE gallery = ?").Bind(1, gallery).Run())
            return false;
        for (const std::string& name : files)
            if (!SqlStatement(db, "INSERT INTO Designs VALUES(?, ?)").Bind(1, gallery).Bind(2, name.c_str()).Run())
                return false;
        return true;
    });
    if (!ok) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    if (progress)
        progress->Step(static_cast<int>(files.size()));
    return true;
}

bool ExportSite::ImportScan(const char* path, bool* known, bool* present, bool* newer, int* number, KwString* name,
    CList<int, int>* ids)
{
    *known = *present = *newer = false;
    ImportFile file;
    if (!file.Read(path))
        return false;
    *number = file.GetInt("Number", 0);
    const std::string* siteName = file.Get("Name");
    *name = siteName ? siteName->c_str() : "";
    // For example, a file with Skip true whose site is not stored ends with known, present and
    // newer all true; without Skip, a stored site gives known and present true and newer false.
    bool skip = file.Is("Skip", "true");
    *known = *present = skip;
    bool stored = false;
    OnCurrent([&](SqlDatabase& db) {
        SqlStatement row(db, "SELECT id FROM Sites WHERE name = ?");
        row.Bind(1, static_cast<const char*>(*name));
        // A row whose id maps to kNoRecordId still marks the site as stored but is left out of the
        // list; a null list is allowed and only skips the collecting.
        while (row.Step()) {
            stored = true;
            if (int id = RecordIdOf(row.Int(0)); ids && id != kNoRecordId)
                ids->AddTail(id);
        }
        return true;
    });
    // A site the database holds already is known and present: setup does not import it again.
    *known = *present = skip || stored;
    *newer = !stored;
    return true;
}

bool ExportSite::Import(const char* path, int overwrite, const char* name, int number, ProgressBarClient* progress,
    bool, int* count, int)
{
    ImportFile file = ReadOrThrow(path);
    int pages = static_cast<int>(file.GetAll("Page").size());
    bool ok = OnCurrent([&](SqlDatabase& db) {
        // With overwrite, every row of that name is deleted first; if the insert then fails, the
        // rollback restores them.
        if (overwrite && !SqlStatement(db, "DELETE FROM Sites WHERE name = ?").Bind(1, name).Run())
            return false;
        return SqlStatement(db, "INSERT INTO Sites(name, number, file) VALUES(?, ?, ?)")
            .Bind(1, name)
            .Bind(2, number)
            .Bind(3, path)
            .Run();
    });
    if (!ok)
        throw new CFileException(CFileException::generic, -1, path);
    if (count)
        *count = pages;
    if (progress)
        progress->Step(pages);
    return true;
}
