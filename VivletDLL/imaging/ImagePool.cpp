/*
 * Keeps pictures in a map under their names, each with a lock count and an expiry tick. A new
 * entry starts locked once; when UnlockImage brings the count to zero, Unlocked either erases it
 * or stamps the expiry that Cycle later compares with the clock. Erasing an entry runs its
 * destructor, which takes the picture out of the project and frees it. Additions, lookups and
 * removals hold m_lock.
 */
#include "imaging/ImagePool.h"

#include "imaging/ImagingServices.h"
#include "imaging/PDibPicture.h"
#include "imaging/Picture.h"

#include "win32/Time.h"

using Hold = std::lock_guard<std::recursive_mutex>;

ImagePool::Entry::~Entry()
{
    // Must come before the delete, because RemovePicture is handed the picture. A null project
    // marks an entry that was not registered.
    if (project)
        ImagingServices::Get().RemovePicture(project, picture);
    // The picture goes before the bitmaps it was built on.
    delete picture;
    PDibPicture::DeleteDib(data);
    PDibPicture::DeleteDib(mask);
}

ImagePool::ImagePool(Project* project) : m_project(project)
{
}

ImagePool::~ImagePool()
{
    Hold hold(m_lock);
    m_entries.clear();
}

bool ImagePool::AddImage(const char* name, int timeToLive, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask,
    int originalWidth, int originalHeight, int hotX, int hotY)
{
    if (!data && !mask)
        return true;
    Hold hold(m_lock);
    auto* picture = new PDibPicture(24, data, mask, 0, nullptr, nullptr, false);
    picture->SetHotspot(hotX, hotY);
    picture->SetOrigSize(originalWidth == -1 ? picture->GetXSize() : originalWidth,
        originalHeight == -1 ? picture->GetYSize() : originalHeight);
    picture->SetName(name);
    return Add(timeToLive, data, mask, picture);
}

bool ImagePool::AddImage(const char* name, int timeToLive, Picture* picture)
{
    if (!picture)
        return true;
    Hold hold(m_lock);
    if (name)
        picture->SetName(name);
    return Add(timeToLive, nullptr, nullptr, picture);
}

bool ImagePool::Add(int timeToLive, BITMAPINFOHEADER* data, BITMAPINFOHEADER* mask, Picture* picture)
{
    // The adder holds the first lock and owes one UnlockImage. The project stays null until the
    // name is accepted, so dropping a duplicate does not unregister a picture that was not
    // registered.
    auto entry = std::unique_ptr<Entry>(new Entry{timeToLive, 0, 1, data, mask, picture, nullptr});
    std::string key = static_cast<const char*>(picture->GetNameAsString());
    if (m_entries.count(key))
        return true; // the entry frees the picture and its bitmaps
    entry->project = m_project;
    if (m_project)
        ImagingServices::Get().AddPooledPicture(m_project, picture);
    m_entries.emplace(key, std::move(entry));
    return false;
}

bool ImagePool::LockImage(const char* name, unsigned int count)
{
    Hold hold(m_lock);
    auto it = m_entries.find(name ? name : "");
    if (it == m_entries.end())
        return true;
    it->second->lockCount += count;
    return false;
}

bool ImagePool::UnlockImage(const char* name)
{
    Hold hold(m_lock);
    auto it = m_entries.find(name ? name : "");
    if (it == m_entries.end() || it->second->lockCount == 0)
        return true;
    // Unlocked may erase the entry, so the iterator must not be used after this call.
    if (--it->second->lockCount == 0)
        Unlocked(it);
    return false;
}

bool ImagePool::SetTimeToLive(const char* name, int milliseconds)
{
    Hold hold(m_lock);
    auto it = m_entries.find(name ? name : "");
    if (it == m_entries.end())
        return true;
    it->second->timeToLive = milliseconds;
    // An entry already unlocked starts its new time from now; a locked one picks it up at its last
    // unlock.
    if (it->second->lockCount == 0)
        Unlocked(it);
    return false;
}

bool ImagePool::Unlocked(Map::iterator it)
{
    Entry& entry = *it->second;
    if (entry.timeToLive == 0) {
        m_entries.erase(it);
        return true;
    }
    entry.expiry = static_cast<uint32_t>(timeGetTime()) + static_cast<uint32_t>(entry.timeToLive);
    return false;
}

void ImagePool::Cycle(unsigned int now)
{
    Hold hold(m_lock);
    if (now == 0)
        now = timeGetTime();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const Entry& entry = *it->second;
        // The sign is tested because a negative time also leaves an expiry behind. An entry
        // unlocked at tick 20000 with 5000 to live goes once now reaches 25000.
        if (entry.lockCount == 0 && entry.timeToLive >= 0 && entry.expiry <= now)
            it = m_entries.erase(it);
        else
            ++it;
    }
}
