// The image side of the gallery library: its image table, its processing thread and two sets of
// named values that it keeps for the cache and the queue.
#pragma once

#include "GalleryTables.h"
#include "PinakorExport.h"
#include "win32/WinTypes.h"

class PINAKOR_EXPORT ImageManager {
public:
    class PINAKOR_EXPORT CacheGlobals : public GlobalsDB {
    };
    class PINAKOR_EXPORT QueueGlobals : public GlobalsDB {
    };

    // No thread of its own is started here: the handle stays null unless a thread is given.
    explicit ImageManager(HANDLE thread = nullptr, bool batched = false);
    ImageManager(const ImageManager&) = default;
    ImageManager& operator=(const ImageManager&) = default;
    virtual ~ImageManager() = default;

    bool ImageHasExternalSource(int id) { return m_imageDB.IsImageExternal(id); }
    bool CropRotate(int id) { return m_imageDB.AddQueueHead(id); }
    unsigned char* GetOriginalExifData(int id, int* size) { return m_imageDB.GetOriginalExifIptcData(id, size, false); }
    unsigned char* GetOriginalIptcData(int id, int* size) { return m_imageDB.GetOriginalExifIptcData(id, size, true); }
    ImageDB* GetImageDB() { return &m_imageDB; }
    int CheckOrigCache(int id, bool check)
    {
        return m_imageDB.GetOrigCache(nullptr, nullptr, id, true, -1, -1, true, check, nullptr, false, -1);
    }
    HANDLE QueryThreadID() { return m_thread; }

    CacheGlobals& GetCacheGlobals() { return m_cacheGlobals; }
    QueueGlobals& GetQueueGlobals() { return m_queueGlobals; }

private:
    ImageDB m_imageDB;
    HANDLE m_thread;
    CacheGlobals m_cacheGlobals;
    QueueGlobals m_queueGlobals;
};
