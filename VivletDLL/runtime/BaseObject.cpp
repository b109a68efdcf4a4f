/*
 * Restores a named sprite set from an archive and brings its pixels in and out of memory.
 * Serialize fills the lists and then the two name maps; Load finds the data file, inflates it
 * through ReadSpriteData into the pixel store and hands the pictures their places there. Load and
 * Unload share a counter and have to be paired, while the committed size tells whether the store
 * holds pixels. LoadData serves palette screens from the screen's own data and touches neither
 * counter nor store.
 */
#include "runtime/BaseObject.h"

#include "runtime/FrameCtrl.h"
#include "runtime/IPath.h"
#include "runtime/LiveScreen256.h"
#include "runtime/Project.h"
#include "runtime/SoundServer.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"
#include "core/ArchiveOwnership.h"
#include "core/KwInflateStream.h"
#include "core/KwStreamException.h"
#include "core/KwWin32File.h"
#include "core/SchemaVersionRegistry.h"
#include "imaging/ObjectPicture.h"
#include "win32/VirtualMemory.h"

#include <cstring>

IMPLEMENT_ARCHIVED(BaseObject, CObject, 1)

short BaseObject::s_schema = -1;
static SchemaVersionRegistry s_registerBaseObject(&BaseObject::s_schema);

namespace {

template <class T, class F> void ForEach(CObList& list, F f)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        f(static_cast<T*>(list.GetNext(pos)));
}

} // namespace

BaseObject::BaseObject() = default;

BaseObject::~BaseObject()
{
    ForEach<FrameCtrl>(m_frames, [](FrameCtrl* frames) { FrameCtrl::Kill(frames); });
    ForEach<IPath>(m_paths, [](IPath* path) { IPath::Kill(path); });
    // A set that only refers to its pictures must leave them alive for their owner.
    if (m_ownsPictures)
        ForEach<ObjectPicture>(m_pictures, [](ObjectPicture* p) { ObjectPicture::Kill(p); });
    FreePixelStore();
}

void BaseObject::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 5, 1, 11);
    // Up to schema 8 the project owns the frames and the set only refers to them.
    m_ownsPictures = schema > 8;
    if (schema == 11) {
        ar >> m_kept;
        m_dataName = Project::LoadPooled(ar);
        m_name = Project::LoadPooled(ar);
    } else if (schema == 10) {
        m_dataName = Project::LoadPooled(ar);
        m_name = Project::LoadPooled(ar);
    } else if (schema >= 5) {
        m_name = Project::LoadPooled(ar);
        // Schemas 5 and 6 carry one more string after the name, and schemas 2 to 4 carry one in
        // place of both names. It has to be read, though unused, or the lists that follow would
        // start at the wrong byte.
        if (schema <= 6) {
            CString dropped;
            ar >> dropped;
        }
    } else if (schema >= 2) {
        CString dropped;
        ar >> dropped;
    }
    if (schema > 8) {
        ArchiveOwnership::ReadOwnedList(ar, "ObjectPicture", m_pictures);
    } else {
        // Older archives keep the frames in the project's own list; these are references.
        while (CObject* picture = ArchiveOwnership::ReadReference(ar, "ObjectPicture"))
            m_pictures.AddTail(picture);
    }
    ArchiveOwnership::ReadOwnedList(ar, "FrameCtrl", m_frames);
    ArchiveOwnership::ReadOwnedList(ar, "IPath", m_paths);
    ForEach<ObjectPicture>(m_pictures, [&](ObjectPicture* p) { p->AddToNameMap(&m_pictureMap); });
    // A tree without a name is filed under the empty string. SetAt replaces an existing entry, so
    // of several trees with the same name Frames finds the last.
    ForEach<FrameCtrl>(m_frames, [&](FrameCtrl* frames) { m_frameMap.SetAt(frames->GetName() ? frames->GetName() : "", frames); });
}

void BaseObject::Load(Project* project)
{
    QXDebugMonitor("VivletDLL_Baseobject", "BaseObject %s - Load, load counter %d", m_name ? m_name : "",
        m_loadCounter);
    // Counted before anything can fail, so a Load that finds no file still needs its Unload.
    ++m_loadCounter;
    // Committed memory means an earlier Load has read the pixels. While there is none, as after a
    // file that was not found, each further Load tries again.
    if (m_committed)
        return;
    CString path;
    CString file = CString(m_dataName ? m_dataName : "") + ".KWC";
    if (!project || project->SearchFile(file, path) != 0)
        return;
    ReadFile(path);
}

void BaseObject::ReadFile(const char* path)
{
    try {
        KwWin32File in(path, 0x40);
        // The compressed stream starts behind four leading bytes, which are read only to get past
        // them.
        unsigned char skipped[4];
        if (in.stRead(skipped, 4) != 4)
            return;
        KwInflateStream inflated(&in);
        // The inflater's result is known only after the data has been drawn through it, so the
        // store is filled first and judged afterwards. The pictures are attached last, so they get
        // no addresses in a store that is about to be released.
        size_t written = ReadSpriteData(&inflated);
        // Damaged or cut compressed data ends the stream early: what came before it is no
        // sprite data to show.
        if (inflated.InflateFailed()) {
            QXDebugMonitor("VivletDLL_Baseobject", "BaseObject %s - %s is damaged (zlib %d)", m_name ? m_name : "",
                path, inflated.GetInflateResult());
            FreePixelStore();
            return;
        }
        AttachPictures(m_store, written);
    } catch (KwStreamException* e) {
        QXDebugMonitor("VivletDLL_Baseobject", "BaseObject %s - can't read %s", m_name ? m_name : "", path);
        delete e;
    }
}

void BaseObject::AttachPictures(const unsigned char* data, size_t size)
{
    // All pictures share this one cursor: each starts where the one before it left off, so the
    // list order has to match the order of the records in the file. The end is set by the bytes
    // written, not by the size of the store.
    const unsigned char* cursor = data;
    const unsigned char* end = data ? data + size : nullptr;
    ForEach<ObjectPicture>(m_pictures, [&](ObjectPicture* p) { p->SetPixelData(nullptr, 1, &cursor, end); });
}

void BaseObject::DetachPictures()
{
    ForEach<ObjectPicture>(m_pictures, [](ObjectPicture* p) { p->Unload(); });
}

void BaseObject::Unload()
{
    QXDebugMonitor("VivletDLL_Baseobject", "BaseObject %s - Unload, load counter %d", m_name ? m_name : "",
        m_loadCounter);
    if (m_loadCounter > 1) {
        --m_loadCounter;
        return;
    }
    // The last user returns the memory but keeps the address range: m_store stays set, and
    // EnsurePixelStore can commit it again. The zeroed m_committed is what makes the next Load
    // read the file anew.
    if (m_loadCounter == 1) {
        m_loadCounter = 0;
        if (m_store && m_committed)
            VirtualFree(m_store, m_committed, MEM_DECOMMIT);
        m_committed = 0;
    }
    // Also reached with a counter of 0, since LoadData attaches pixels without counting.
    DetachPictures();
}

void BaseObject::LoadData(LiveScreen* screen, int, unsigned char** position)
{
    QXDebugMonitor("VivletDLL_Baseobject", "BaseObject %s - LoadData, load counter %d", m_name ? m_name : "",
        m_loadCounter);
    auto* palette = dynamic_cast<LiveScreen256*>(screen);
    if (!palette || !position)
        return;
    const unsigned char* cursor = *position;
    const unsigned char* end = palette->GetSpriteDataEnd();
    ForEach<ObjectPicture>(m_pictures,
        [&](ObjectPicture* p) { p->SetPixelData(&palette->GetAlphaTables(), 0, &cursor, end); });
    *position = const_cast<unsigned char*>(cursor);
}

void BaseObject::RegisterSounds(SoundServer* server)
{
    ForEach<FrameCtrl>(m_frames, [&](FrameCtrl* frames) { frames->RegisterSounds(server); });
}

ObjectPicture* BaseObject::Pic(const char* name)
{
    CObject* found = nullptr;
    return name && m_pictureMap.Lookup(name, found) ? static_cast<ObjectPicture*>(found) : nullptr;
}

FrameCtrl* BaseObject::Frames(const char* name)
{
    CObject* found = nullptr;
    return name && m_frameMap.Lookup(name, found) ? static_cast<FrameCtrl*>(found) : nullptr;
}

bool BaseObject::IsNamed(const char* name) const
{
    return m_name && name && std::strcmp(m_name, name) == 0;
}

unsigned char* BaseObject::EnsurePixelStore(size_t size)
{
    // A block that is too small is replaced, not grown. With 1000 bytes reserved, a request for
    // 4000 releases them and reserves 4000; a later request for 500 gets the same block back
    // unchanged.
    if (m_store && m_reserved < size)
        FreePixelStore();
    if (!m_store) {
        m_store = static_cast<unsigned char*>(VirtualAlloc(nullptr, size ? size : 1, MEM_RESERVE, PAGE_READWRITE));
        if (!m_store)
            return nullptr;
        m_reserved = size ? size : 1;
    }
    if (m_committed < size) {
        if (!VirtualAlloc(m_store, size, MEM_COMMIT, PAGE_READWRITE))
            return nullptr;
        m_committed = size;
    }
    return m_store;
}

void BaseObject::FreePixelStore()
{
    // MEM_RELEASE takes a size of 0 and gives up the whole reservation, committed or not.
    if (m_store)
        VirtualFree(m_store, 0, MEM_RELEASE);
    m_store = nullptr;
    m_reserved = m_committed = 0;
}
