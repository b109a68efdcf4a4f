// The pictures pages delete with themselves. Several pages may list one picture: a count of the
// living pages that list each picture lets the last of them delete it. The project's lookup of a
// name for a page's screen lists what it finds there that another page deletes
// (SharePicOnPageDestruct), so a sprite, button or filtered picture a page makes on another page's
// picture keeps that picture after the other page ended.
#include "pages/Page.h"

#include "commonobject/ComFilterPicture.h"
#include "imaging/Picture.h"
#include "runtime/Project.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Taken after the project's picture-map lock, never before it.
std::mutex g_sharedLock;
// How many living pages delete each picture with themselves.
std::unordered_map<const Picture*, int> g_deletingPages;

// Lists the picture once among a page's pictures, counting the page among those that delete it.
void ListOnPage(std::vector<Picture*>& pictures, Picture* picture)
{
    if (std::find(pictures.rbegin(), pictures.rend(), picture) == pictures.rend()) {
        pictures.push_back(picture);
        ++g_deletingPages[picture];
    }
}

// The picture after the sources it is calculated from, the first source first: a filtered picture
// draws its kept source, which therefore goes with the same pages, and after it. Read before the
// shared lock is taken, as a filtered picture's source is read under its own lock.
std::vector<Picture*> WithSources(Picture* picture)
{
    std::vector<Picture*> chain{picture};
    for (auto* filtered = dynamic_cast<ComFilterPicture*>(picture); filtered && filtered->GetKeepSrc();) {
        Picture* source = filtered->GetSrcPicPtr();
        if (!source || std::find(chain.begin(), chain.end(), source) != chain.end())
            break;
        chain.insert(chain.begin(), source);
        filtered = dynamic_cast<ComFilterPicture*>(source);
    }
    return chain;
}

// Lists the sources of the chain that living pages delete, and its picture when the page deletes
// it regardless.
void ListWithSources(std::vector<Picture*>& pictures, const std::vector<Picture*>& chain, bool deletesPicture)
{
    for (Picture* picture : chain)
        if ((deletesPicture && picture == chain.back()) || g_deletingPages.count(picture))
            ListOnPage(pictures, picture);
}

} // namespace

void Page::DeletePicOnPageDestruct(Picture* picture)
{
    if (!picture || Project::OwnedElsewhere(m_project, picture))
        return;
    std::vector<Picture*> chain = WithSources(picture);
    std::lock_guard<std::mutex> hold(g_sharedLock);
    ListWithSources(m_picturesToDelete, chain, true);
    m_picturesAdded.insert(picture);
}

bool Page::DeletesPicOnPageDestruct(const Picture* picture) const
{
    std::lock_guard<std::mutex> hold(g_sharedLock);
    return std::find(m_picturesToDelete.begin(), m_picturesToDelete.end(), picture) != m_picturesToDelete.end();
}

bool Page::AddedPicture(const Picture* picture) const
{
    std::lock_guard<std::mutex> hold(g_sharedLock);
    return m_picturesAdded.count(picture) != 0;
}

void Page::SharePicOnPageDestruct(Picture* picture)
{
    // An ending page shows nothing any more, and would take the picture up after it let go.
    if (!picture || m_lifeline.IsDead())
        return;
    std::vector<Picture*> chain = WithSources(picture);
    std::lock_guard<std::mutex> hold(g_sharedLock);
    ListWithSources(m_picturesToDelete, chain, false);
}

bool Page::LetGoOfPicture(Picture* picture)
{
    std::lock_guard<std::mutex> hold(g_sharedLock);
    // From the newest, which a page's end lets go of first.
    auto listed = std::find(m_picturesToDelete.rbegin(), m_picturesToDelete.rend(), picture);
    if (listed != m_picturesToDelete.rend()) {
        m_picturesToDelete.erase(std::next(listed).base());
        m_picturesAdded.erase(picture);
        auto deleting = g_deletingPages.find(picture);
        if (deleting != g_deletingPages.end() && --deleting->second == 0)
            g_deletingPages.erase(deleting);
    }
    return g_deletingPages.find(picture) == g_deletingPages.end();
}

void Page::ReleasePicture(Picture* picture)
{
    if (!picture || Project::OwnedElsewhere(m_project, picture))
        return;
    if (m_project)
        m_project->RemovePicture(picture);
    if (LetGoOfPicture(picture))
        delete picture;
}

void Page::DeletePicturesWithPage()
{
    // A picture made on one listed before it (a filtered picture on its source) goes first.
    while (!m_picturesToDelete.empty()) {
        Picture* picture = m_picturesToDelete.back();
        if (LetGoOfPicture(picture)) {
            if (m_project)
                m_project->RemovePicture(picture);
            delete picture;
        }
    }
}
