// A cache of named pictures for one project, offered to the host: images are added under a name,
// locked while in use, and let go a time to live after their last unlock. Every cached picture
// is one of the project's named pictures for as long as it is cached.
#pragma once

#include "core/KwString.h"
#include "win32/Gdi.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class Picture;
class Project;

class ImagePool {
public:
    explicit ImagePool(Project* project);
    // Removes every entry.
    virtual ~ImagePool();
    ImagePool(const ImagePool&) = delete;
    ImagePool& operator=(const ImagePool&) = delete;

    // The booleans are failure flags: false means done, true means nothing was done.
    // Wraps the two bitmaps (made by PDibPicture::CreateDib; the pool frees them) in a 24-bit
    // picture without copying them. -1 for an original size means the picture's own.
    bool AddImage(const char* name, int timeToLive, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask,
        int originalWidth, int originalHeight, int hotX, int hotY);
    // Names the picture when a name is given. The pool owns the picture in either case.
    bool AddImage(const char* name, int timeToLive, Picture* picture);
    bool LockImage(const char* name, unsigned int count);
    bool UnlockImage(const char* name);
    // 0 lets an unlocked image go at once; a negative time keeps it until changed.
    bool SetTimeToLive(const char* name, int milliseconds);
    // Removes the unlocked entries whose time is up; 0 means now.
    void Cycle(unsigned int now);

private:
    struct Entry {
        int timeToLive;
        uint32_t expiry;
        uint32_t lockCount;
        BITMAPINFOHEADER* data;
        BITMAPINFOHEADER* mask;
        Picture* picture;
        Project* project;
        ~Entry();
    };
    using Map = std::map<std::string, std::unique_ptr<Entry>>;

    bool Add(int timeToLive, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, Picture* picture);
    // Expiry from now, or removal at once for a time to live of 0. Returns whether it was removed.
    bool Unlocked(Map::iterator it);

    std::recursive_mutex m_lock;
    Map m_entries;
    Project* m_project;
};
