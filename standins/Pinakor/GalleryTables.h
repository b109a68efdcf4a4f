// The gallery database's tables as the import tool sees them. Each object works on the
// database that the settings name at the time of the call.
#pragma once

#include "ADODatabase.h"
#include "PinakorExport.h"
#include "core/KwString.h"

#include <ctime>
#include <memory>

// No message box when a database cannot be created; checks of a file's structure.
class PINAKOR_EXPORT Nv5Database {
public:
    Nv5Database() = default;
    virtual ~Nv5Database() = default;
    static void NoMessageBoxOnCreateDB();
    static bool IsMessageBoxOnCreateDB();
    // Adds the missing tables to a sound database; a file that is no sound database is marked
    // for repair and left as it is; a missing file stays missing (false); a sound one that cannot
    // be written or holds another schema gives false and is not marked.
    static bool CheckFullStructure(const char* path);
};

// Named values of the database.
class PINAKOR_EXPORT GlobalsDB {
public:
    GlobalsDB() = default;
    virtual ~GlobalsDB() = default;
    KwString GetValue(const char* name);
    bool SetValue(const char* name, const char* value);
};

class PINAKOR_EXPORT ImageDB {
public:
    ImageDB() : m_cacheQuery(std::make_shared<CADOQuery>(static_cast<const char*>(Database()), "ImageCache")) {}
    ImageDB(const ImageDB&) = default;
    ImageDB& operator=(const ImageDB&) = default;
    virtual ~ImageDB() = default;

    // The variables every database holds, where missing.
    bool CreateStandardVariables();
    // Counts of galleries and images, stored for the programs that start next.
    bool UpdateSystemFlags();
    bool IsImageExternal(int id);
    // Puts the image at the head of the processing queue.
    bool AddQueueHead(int id);
    // A copy of the image's EXIF (or IPTC) block, new[]-allocated, with its size; null when none.
    unsigned char* GetOriginalExifIptcData(int id, int* size, bool iptc);
    // The cache entry of the image at that size, -1 when none; with `lock` it is marked locked
    // and becomes the query's current row.
    int GetCache(int id, int width, int height, bool original, bool lock);
    // 1 when the image has an original-size cache entry.
    int GetOrigCache(KwString* file, int* size, int id, bool original, int width, int height, bool keep,
        bool check, void* progress, bool wait, int quality);

    int GetCacheLockingTable(int id, int width, int height, bool original)
    {
        return GetCache(id, width, height, original, true);
    }
    bool RemoveCacheRecord() { return m_cacheQuery->RemoveRecord(); }
    bool UnlockCacheTable() { return m_cacheQuery->TableUnlock(); }
    void SetBatchedMode(bool batched) { m_batched = batched; }
    bool IsBatchedMode() { return m_batched; }

private:
    static KwString Database();

    std::shared_ptr<CADOQuery> m_cacheQuery;
    bool m_batched = false;
};

// Defaults of a new gallery's project, upload and publishing settings.
struct PINAKOR_EXPORT ProjectDB {
    int project = -1;
};
struct PINAKOR_EXPORT FtpDB {
    KwString server;
};
struct PINAKOR_EXPORT PubTimeDB {
    int interval = 0;
};

class PINAKOR_EXPORT GalleriesDB {
public:
    // Empty when there is no gallery of that id.
    KwString GetGalName(int id);
    // The new gallery's id (0 for the first one), or -1 with the last error ERROR_ALREADY_EXISTS
    // when the folder already holds a gallery of that name, ERROR_WRITE_FAULT when the database
    // cannot be opened or written. The objects give the new gallery's defaults and stay the caller's.
    int NewGal(const char* name, int folder, const char* description, const char* kind, bool published,
        bool shared, int project, int layout, ProjectDB* projectDefaults, FtpDB* ftp, PubTimeDB* pubTime);
    int GetGalIDFromName(int folder, const char* name, bool anyFolder);
    // The number of design-set files the gallery holds, -1 when the database cannot be read.
    int GetGalDesignCount(int id);
};

class PINAKOR_EXPORT DirsDB {
public:
    virtual ~DirsDB() = default;
    // The folder entry's id; with `create` a missing entry is made, else -1.
    int GetDirIDFromName(const char* name, bool create);
};

class PINAKOR_EXPORT SetDirsDB : public DirsDB {
};

class PINAKOR_EXPORT InstallDB {
public:
    bool SetNewInstalledFlag(int flag);
    bool SetDate(std::time_t when);
    int GetNewInstalledFlag();
};

// The run ended normally: the next start finds no sign of a broken-off run.
PINAKOR_EXPORT void QXTerminatedCorrectly();
PINAKOR_EXPORT bool QXWasTerminatedCorrectly();
