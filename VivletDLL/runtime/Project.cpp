/*
 * Loads a project from its archive, owns what was loaded and finds it again by name. Lookups ask
 * the project first and then its master. Joining a master copies pointers into the master's lists
 * while the slave stays the owner, so a slave must be taken off its master before its objects are
 * deleted. Reading depends on shared state, the current project and its string pool, which is set
 * up before the first field and torn down on success and failure alike. The picture maps of all
 * projects share one lock.
 */
#include "runtime/Project.h"

#include "pages/DynaCursor.h"

#include "core/ArchiveOwnership.h"
#include "core/FilePath.h"
#include "core/LocString.h"
#include "core/MemoryPool.h"
#include "core/SchemaVersionRegistry.h"
#include "core/StringPool.h"
#include "imaging/Font.h"
#include "imaging/ObjectPicture.h"
#include "imaging/Picture.h"
#include "pages/DynaCursor.h"
#include "pages/DynaLib.h"
#include "pages/DynaPage.h"
#include "pages/Page.h"
#include "pages/PageClass.h"
#include "pages/PageNames.h"
#include "runtime/BaseObject.h"
#include "runtime/Bubble.h"
#include "runtime/LiveScreenChild.h"
#include "runtime/SoundServer.h"
#include "text/LiveFont.h"
#include "text/TextField.h"

#include "TraceLogStd.h"

#include "mfc/CException.h"
#include "win32/Input.h"
#include "win32/Window.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

short Project::s_schema = -1;

namespace {

const SchemaVersionRegistry g_projectSchema(&Project::s_schema);

std::atomic<Project*> g_currentProject{nullptr};
// The project whose record is being read.
Project* g_reading = nullptr;
// Guards the picture maps of all projects.
std::recursive_mutex g_pictureLock;

template <class T, class F>
void ForEach(CObList& list, F f)
{
    // GetNext moves pos on before f runs, so f may delete the element it gets or remove it from
    // the list.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        f(static_cast<T*>(list.GetNext(pos)));
}

void DeleteAll(CObList& list)
{
    ForEach<CObject>(list, [](CObject* ob) { delete ob; });
    list.RemoveAll();
}

void AppendAll(CObList& to, CObList& from)
{
    // Pointers are copied and the source list keeps its own; an element already in the target is
    // added again.
    ForEach<CObject>(from, [&](CObject* ob) { to.AddTail(ob); });
}

void RemoveAllOf(CObList& from, CObList& items)
{
    ForEach<CObject>(items, [&](CObject* ob) {
        // Takes out one occurrence per item, the counterpart of one AppendAll.
        if (POSITION pos = from.Find(ob))
            from.RemoveAt(pos);
    });
}

template <class Map>
void EraseEntries(Map& from, const Map& entries)
{
    for (const auto& [key, value] : entries) {
        auto range = from.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == value) {
                // Key and value must both match, since other projects may have entries under the
                // same key. One entry goes per pair, and the loop has to stop because erasing ends
                // the iterator's life.
                from.erase(it);
                break;
            }
    }
}

// The first element of the master chain's lists that answers IsNamed;
// levels: how many masters are asked after the project itself.
template <class T>
T* SearchNamed(Project* project, CObList& (Project::*list)(), const char* name, int levels = INT_MAX)
{
    int level = 0;
    // With levels at 1, the project is asked at level 0 and its master at level 1, and then the
    // loop ends. A null name finds nothing.
    for (Project* p = project; p && name && level <= levels; p = p->GetMaster(), ++level)
        for (POSITION pos = (p->*list)().GetHeadPosition(); pos;) {
            auto* element = static_cast<T*>((p->*list)().GetNext(pos));
            if (element->IsNamed(name))
                return element;
        }
    return nullptr;
}

// Pages whose screen stands for their mother page's in picture lookups.
bool IsMenuPage(Page* page)
{
    const PageClass* cls = page ? page->GetPageClass() : nullptr;
    return cls && PageNames::IsMenuPage(cls->name);
}

LiveScreen* MotherScreen(LiveScreen* screen)
{
    Page* page = screen ? screen->GetPage() : nullptr;
    Page* mother = page ? page->GetMother() : nullptr;
    return mother ? mother->GetScreen() : nullptr;
}

ObjectPicture* PicOfSpriteSets(LiveScreen* screen, const char* name)
{
    // The screen must not be null. Sets are asked in list order and the first hit wins.
    CObList* sets = screen->GetBaseObjects();
    for (POSITION pos = sets->GetHeadPosition(); pos;)
        if (ObjectPicture* found = static_cast<BaseObject*>(sets->GetNext(pos))->Pic(name))
            return found;
    return nullptr;
}

// Page chains and menu hand-overs longer than this are cycles.
constexpr int kMaxPageDepth = 64;

bool StartsWithNoCase(const char* path, const char* prefix)
{
    // A path shorter than the prefix fails at its closing zero, so nothing past its end is read.
    // The casts are needed because tolower is undefined for negative chars.
    for (; *prefix; ++path, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*path)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

} // namespace

// A project inside the project being read would bring its own pool into the load.
CObject* Project::CreateObject()
{
    if (g_reading)
        AfxThrowArchiveException(CArchiveException::badClass);
    return new Project;
}

IMPLEMENT_RUNTIMECLASS(Project, CObject, 1, Project::CreateObject)

Project::Project() : m_pMemoryPool(DObject::GetCurrentMemoryPool())
{
    Project* none = nullptr;
    // A new project becomes the current one if there is none yet; otherwise the exchange leaves
    // the current one in place.
    g_currentProject.compare_exchange_strong(none, this);
}

Project::~Project()
{
    LiveFont::FlushCache();
    // This must come before any deletion: the master's lists point to objects freed below, and
    // RemoveSlaveProject needs this project's lists still full to know what to take out.
    if (m_master)
        m_master->RemoveSlaveProject(this);
    // A slave's destructor takes it off m_slaves through RemoveSlaveProject, so the loop runs over
    // a copy of the list.
    CObList slaves;
    AppendAll(slaves, m_slaves);
    ForEach<Project>(slaves, [](Project* slave) { delete slave; });

    MemoryPool::UseMemoryPoolOfProject(this);
    DObject::SetBlockAlloc(1);
    DeleteAll(m_libraries);
    DeleteAll(m_libraryNames);
    DeleteAll(m_libraryListB);
    DeleteAll(m_stringListC);
    DeleteAll(m_cursors);
    DeleteAll(m_pages);
    for (auto& [name, text] : m_locStrings)
        delete text;
    m_locStrings.clear();
    // The list exists just for records older than version 18.
    if (m_objectPictures)
        DeleteAll(*m_objectPictures);
    delete m_objectPictures;
    DeleteAll(m_baseObjects);
    delete m_filePath;
    DeleteAll(m_fonts);
    DeleteAll(m_bubbles);
    DeleteAll(m_textFields);
    delete m_soundServer;
    DeleteAll(m_unowned);
    delete m_pStringPool;
    delete[] static_cast<char*>(m_scratch);

    // Clears the current project if it is still this one; another made current in the meantime
    // keeps its place.
    Project* self = this;
    g_currentProject.compare_exchange_strong(self, nullptr);
}

Project* Project::GetCurrentProject()
{
    return g_currentProject.load();
}

void Project::SetCurrentProject(Project* project)
{
    g_currentProject.store(project);
}

// Pooled strings come from the string pool that the current project's archive reading creates;
// outside such a reading there is none, and the record is refused.
const char* Project::LoadPooled(CArchive& ar)
{
    Project* project = GetCurrentProject();
    StringPool* pool = project ? project->GetStringPool() : nullptr;
    if (!pool)
        AfxThrowArchiveException(CArchiveException::generic);
    return pool->Load(ar);
}

void Project::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Both must be set before any object is read: CreateObject refuses a nested project by
    // g_reading, and LoadPooled finds the string pool through the current project.
    g_reading = this;
    SetCurrentProject(this);
    DObject::SetBlockAlloc(1);
    try {
        short version = SchemaVersionRegistry::Read(ar, s_schema, 13, 16, 20);
        ar >> m_cas;
        if (!m_cas) {
            TraceLog(0).Format(0, "Project archive without string pool refused");
            AfxThrowArchiveException(CArchiveException::generic);
        }
        // The pool has to exist before the lists are read, as their elements may ask LoadPooled
        // for strings. EndLoad deletes it again.
        m_pStringPool = new StringPool(0);
        // The version decides which fields the record holds. Version 17 lacks this list but has an
        // ObjectPicture list and three more dropped references; version 20 has this list and none
        // of those. A field read out of turn would shift all that follow.
        if (version >= 20)
            ArchiveOwnership::ReadOwnedList(ar, RUNTIME_CLASS(CObString), m_libraryListB);
        ArchiveOwnership::ReadOwnedList(ar, RUNTIME_CLASS(CObString), m_stringListC);
        ArchiveOwnership::ReadOwnedList(ar, RUNTIME_CLASS(Bubble), m_bubbles);
        if (version < 19)
            ReadDropped(ar);
        if (version < 18) {
            m_objectPictures = new CObList;
            ArchiveOwnership::ReadOwnedList(ar, "ObjectPicture", *m_objectPictures);
        }
        m_firstPage = m_pStringPool->Load(ar);
        ReadDropped(ar);
        ArchiveOwnership::ReadOwnedList(ar, RUNTIME_CLASS(CObString), m_libraryNames);
        ForEach<CObString>(m_libraryNames, [&](CObString* name) {
            // Older records do not hold this list, so it is filled from the library names. The
            // strings are copied because the destructor deletes the elements of both lists.
            if (version < 20)
                m_libraryListB.AddTail(new CObString(*name));
            LoadLibraryA(*name);
        });
        ArchiveOwnership::ReadOwnedList(ar, "DynaCursor", m_cursors);
        ArchiveOwnership::ReadOwnedList(ar, "DynaPage", m_pages);
        ReadLocStrings(ar);
        ArchiveOwnership::ReadOwnedList(ar, "TextField", m_textFields);
        if (version < 19)
            ReadDropped(ar);
        CString name;
        ar >> name;
        m_name = static_cast<const char*>(name);
        if (version < 19)
            ReadDropped(ar);
        m_filePath = static_cast<FilePath*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(FilePath)));
        ArchiveOwnership::ReadOwnedList(ar, "BaseObject", m_baseObjects);
        ArchiveOwnership::ReadOwnedList(ar, "Font", m_fonts);
    } catch (...) {
        // A read that breaks off still hands its finished, unclaimed objects to this project, so
        // the destructor can free them. The shared reading state is reset before the exception
        // goes on.
        AdoptUnowned(ar);
        EndLoad();
        throw;
    }
    AdoptUnowned(ar);
    EndLoad();
}

void Project::ReadLocStrings(CArchive& ar)
{
    // A null object ends the run of texts.
    while (auto* text = static_cast<LocString*>(ArchiveOwnership::ReadOwned(ar, RUNTIME_CLASS(LocString))))
        m_locStrings.emplace(static_cast<const char*>(text->GetName()), text);
}

void Project::ReadDropped(CArchive& ar)
{
    // The field is read to move the archive past it, and its object is left unclaimed for
    // AdoptUnowned.
    ArchiveOwnership::ReadReference(ar, "CObString");
}

void Project::AdoptUnowned(CArchive& ar)
{
    ArchiveOwnership::Scope* scope = ArchiveOwnership::Current();
    if (!scope)
        return;
    for (CObject* ob : scope->GetReferences()) {
        // A claimed object has an owner that deletes it, so taking it too would delete it twice.
        // The project itself and objects whose reading broke off are left out as well.
        if (ob == this || scope->IsClaimed(ob) || ar.IsUnfinished(ob))
            continue;
        ArchiveOwnership::Claim(ar, ob);
        m_unowned.AddTail(ob);
    }
}

void Project::EndLoad()
{
    delete m_pStringPool;
    // The null keeps the destructor from deleting the pool again and makes a later LoadPooled
    // refuse its record.
    m_pStringPool = nullptr;
    DObject::SetBlockAlloc(0);
    g_reading = nullptr;
}

void* Project::GetScratchBuffer(size_t size)
{
    // The buffer grows but does not shrink. Requests for 100, 50 and 200 bytes allocate, reuse and
    // replace it; replacing loses the contents and ends pointers handed out before. A size of 0
    // still gives a valid pointer.
    if (size > m_scratchSize || !m_scratch) {
        delete[] static_cast<char*>(m_scratch);
        m_scratch = new char[size ? size : 1];
        m_scratchSize = size;
    }
    return m_scratch;
}

DynaPage* Project::GetPage(const char* name)
{
    // The limit of 1 asks this project and its direct master, whereas the other SearchNamed
    // lookups climb the whole chain.
    return SearchNamed<DynaPage>(this, &Project::GetPageList, name, 1);
}

Bubble* Project::SearchBubble(const char* name)
{
    for (Project* p = this; p; p = p->m_master)
        for (POSITION pos = p->m_bubbles.GetHeadPosition(); pos;) {
            auto* bubble = static_cast<Bubble*>(p->m_bubbles.GetNext(pos));
            if (bubble->IsNamed(name))
                return bubble;
        }
    return nullptr;
}

DynaCursor* Project::GetCursor(const char* name)
{
    return SearchNamed<DynaCursor>(this, &Project::GetCursorList, name);
}

Font* Project::SearchFont(const char* name)
{
    return SearchNamed<Font>(this, &Project::GetFontList, name);
}

TextField* Project::SearchTextField(const char* name)
{
    return SearchNamed<TextField>(this, &Project::GetTextFieldList, name);
}

BaseObject* Project::GetBaseObject(const char* name)
{
    return SearchNamed<BaseObject>(this, &Project::GetBaseObjectList, name);
}

LocString* Project::GetLocString(const char* name)
{
    // A text of the project's own hides one of the same name in a master.
    for (Project* p = this; p && name; p = p->m_master) {
        auto it = p->m_locStrings.find(name);
        if (it != p->m_locStrings.end())
            return it->second;
    }
    return nullptr;
}

const PageClass* Project::GetPageClass(const char* className)
{
    // A master's list also holds the libraries of its slaves, so a class from a sibling project is
    // found through the master.
    for (Project* p = this; p; p = p->m_master)
        for (POSITION pos = p->m_libraries.GetHeadPosition(); pos;)
            if (const PageClass* cls = static_cast<DynaLib*>(p->m_libraries.GetNext(pos))->GetPageClass(className))
                return cls;
    return nullptr;
}

PageClass::Factory Project::GetPageConstructor(const char* className)
{
    const PageClass* cls = GetPageClass(className);
    return cls ? cls->factory : nullptr;
}

HICON Project::LoadIconA(const char* name)
{
    for (Project* p = this; p; p = p->m_master)
        for (POSITION pos = p->m_libraries.GetHeadPosition(); pos;)
            if (HICON icon = static_cast<DynaLib*>(p->m_libraries.GetNext(pos))->LoadIconA(name))
                return icon;
    return nullptr;
}

int Project::SearchFile(const char* name, CString& path)
{
    if (!FilePath::StaysInside(name)) {
        TraceLog(0).Format(0, "Project::SearchFile: %s leaves the search folders", name ? name : "(null)");
        return -1;
    }
    // The result is 0 for found and -1 for not found. After the project's own folders the direct
    // master's are tried, and no master above that.
    if (m_filePath && m_filePath->SearchFile(name, path) == 0)
        return 0;
    if (m_master && m_master->m_filePath && m_master->m_filePath->SearchFile(name, path) == 0)
        return 0;
    return -1;
}

FrameCtrl* Project::Frames(const char* name, LiveScreen* screen)
{
    if (!screen)
        screen = GetCurrentScreen();
    if (!screen || !name)
        return nullptr;
    // The search stays on this one screen; unlike Pic, it does not go on to the mother page's.
    CObList* sets = screen->GetBaseObjects();
    for (POSITION pos = sets->GetHeadPosition(); pos;)
        if (FrameCtrl* frames = static_cast<BaseObject*>(sets->GetNext(pos))->Frames(name))
            return frames;
    return nullptr;
}

namespace {
Picture* NamedPicture(const std::multimap<std::string, Picture*>& pictures, const char* name, const Page* asking)
{
    // Equal keys keep the order they were added in. With A added by the asking page and a newer B
    // by another, the page gets A, while a lookup without a page gets B.
    auto [first, last] = pictures.equal_range(name);
    if (first == last)
        return nullptr;
    // A page prefers what it added itself; one it took up from another page stays alive for it,
    // but hides no picture of the name added since.
    if (asking)
        for (auto it = last; it != first;)
            if (asking->AddedPicture((--it)->second))
                return it->second;
    // A name added again goes after those added before it.
    return std::prev(last)->second;
}
} // namespace

Picture* Project::Pic(const char* name, LiveScreen* screen, int flag)
{
    if (!name)
        return nullptr;
    // One round asks the picture maps, the screen's sprite sets and its child windows, then the
    // next round starts from the mother page's screen. A flag other than 0 leaves out the maps.
    for (int depth = 0; depth < kMaxPageDepth; ++depth) {
        if (!flag) {
            // The lock is held until the page has taken its share, so RemovePicture cannot take
            // the entry out between the two steps.
            std::lock_guard<std::recursive_mutex> hold(g_pictureLock);
            Page* asking = screen ? screen->GetPage() : nullptr;
            // Asks this project and then its direct master, and stops. The master's map also holds
            // the pictures its slaves passed on.
            for (Project* p = this; p; p = p == this ? m_master : nullptr)
                if (Picture* picture = NamedPicture(p->m_pictures, name, asking)) {
                    if (asking)
                        asking->SharePicOnPageDestruct(picture);
                    return picture;
                }
        }
        for (int menu = 0; menu < kMaxPageDepth && screen && IsMenuPage(screen->GetPage()); ++menu)
            screen = MotherScreen(screen);
        // An empty screen is replaced by the current one. This can lead back to a screen already
        // searched, and the depth limit then ends the loop.
        if (!screen || screen->GetBaseObjects()->IsEmpty())
            screen = GetCurrentScreen();
        if (!screen)
            return nullptr;
        if (ObjectPicture* found = PicOfSpriteSets(screen, name))
            return found;
        // Child pages with windows of their own stand on the screen as sprites.
        for (const auto& [z, object] : screen->GetObjects())
            if (auto* child = dynamic_cast<LiveScreenWinChild*>(object))
                if (ObjectPicture* found = PicOfSpriteSets(child, name))
                    return found;
        screen = MotherScreen(screen);
        if (!screen)
            return nullptr;
    }
    return nullptr;
}

void Project::AddFilePath(const char* folder)
{
    if (!m_filePath)
        m_filePath = new FilePath;
    auto* directory = new CObString(folder);
    m_filePath->AddDir(directory);
    // Ownership passes with AddDir if the folder was taken, and looking for the pointer afterwards
    // tells whether it was.
    if (m_filePath->GetPathList()->Find(directory) == nullptr) {
        delete directory; // an empty folder is not taken
        return;
    }
    if (m_master) {
        if (!m_master->m_filePath)
            m_master->m_filePath = new FilePath;
        // The master gets the same string object, not a copy, because RemoveSlaveProject finds it
        // by its pointer.
        m_master->m_filePath->GetPathList()->AddTail(directory);
    }
}

CString Project::GetFirstFilePath()
{
    return m_filePath ? m_filePath->GetFirstFilePath() : CString();
}

CString Project::StripFilePath(const char* path)
{
    const char* rest = path;
    if (m_filePath && path)
        ForEach<CObString>(*m_filePath->GetPathList(), [&](CObString* folder) {
            if (StartsWithNoCase(path, *folder))
                rest = path + folder->GetText().GetLength();
        });
    return CString(rest);
}

void Project::AddPicture(Picture* picture)
{
    if (!picture)
        return;
    std::lock_guard<std::recursive_mutex> hold(g_pictureLock);
    // The name at this moment becomes the key. RemovePicture asks the picture for its name again,
    // so the name must not change while the picture is listed.
    std::string name = static_cast<const char*>(picture->GetNameAsString());
    m_pictures.emplace(name, picture);
    if (m_master)
        m_master->m_pictures.emplace(name, picture);
}

void Project::AddPooledPicture(Picture* picture)
{
    if (!picture)
        return;
    // AddPicture takes the lock again, which works because the mutex is recursive. Holding it here
    // makes the map entry and the pooled mark appear together.
    std::lock_guard<std::recursive_mutex> hold(g_pictureLock);
    AddPicture(picture);
    m_pooledPictures.insert(picture);
}

bool Project::OwnedElsewhere(const Project* project, const Picture* picture)
{
    // Sprite frames belong to their sprite set, so they count without a look at the pools.
    if (dynamic_cast<const ObjectPicture*>(picture))
        return true;
    std::lock_guard<std::recursive_mutex> hold(g_pictureLock);
    // The pooled mark is kept in the project that added the picture and is not copied up, so a
    // picture pooled by a slave is not found when the search starts at its master.
    for (; project; project = project->m_master)
        if (project->m_pooledPictures.count(picture))
            return true;
    return false;
}

void Project::RemovePicture(Picture* picture)
{
    if (!picture)
        return;
    std::lock_guard<std::recursive_mutex> hold(g_pictureLock);
    m_pooledPictures.erase(picture);
    std::multimap<std::string, Picture*> entry{{static_cast<const char*>(picture->GetNameAsString()), picture}};
    // One entry goes per call, so a picture added twice needs two calls to leave the maps.
    EraseEntries(m_pictures, entry);
    if (m_master)
        EraseEntries(m_master->m_pictures, entry);
}

LiveScreen* Project::GetCurrentScreen()
{
    Project* top = this;
    while (top->m_master)
        top = top->m_master;
    // The topmost master's page comes first; this project's own page counts when the top has none.
    Page* page = top->m_currentPage ? top->m_currentPage : m_currentPage;
    return page ? page->GetScreen() : nullptr;
}

void Project::Redraw(HWND window, HDC dc)
{
    LiveScreen* screen = GetCurrentScreen();
    if (m_screenUpdates && screen)
        screen->Redraw(window, dc);
}

SoundServer* Project::GetSoundServer()
{
    Project* top = this;
    while (top->m_master)
        top = top->m_master;
    // The whole chain shares one server, made on first use and owned by the topmost master, whose
    // destructor deletes it.
    if (!top->m_soundServer)
        top->m_soundServer = new SoundServer(top);
    return top->m_soundServer;
}

void Project::GetMousePos(POINT* point)
{
    // The position is read once and then kept until m_mouseValid is cleared. It is in client
    // coordinates of the project's window, or of the focus window if the project has none.
    if (!m_mouseValid) {
        POINT p{0, 0};
        GetCursorPos(&p);
        ScreenToClient(m_window ? m_window : GetFocus(), &p);
        m_mousePos = p;
        m_mouseValid = 1;
    }
    if (point)
        *point = m_mousePos;
}

void Project::LoadLibraryA(const char* name)
{
    auto* library = new DynaLib(name);
    m_libraries.AddTail(library);
    // The master gets the same object, but this project deletes it, after RemoveSlaveProject has
    // taken it off the master's list.
    if (m_master)
        m_master->m_libraries.AddTail(library);
}

void Project::Add2MasterProject(Project* master)
{
    // A project joins one master at a time; a second call does nothing until RemoveSlaveProject
    // has released it.
    if (!master || master == this || m_master)
        return;
    master->m_slaves.AddTail(this);
    // Slave entries go behind the master's own, so in these lists the master's element wins a
    // lookup by name. The copy is made once; later libraries, folders and pictures reach the
    // master through LoadLibraryA, AddFilePath and AddPicture.
    AppendAll(master->m_libraries, m_libraries);
    AppendAll(master->m_baseObjects, m_baseObjects);
    if (m_filePath) {
        if (!master->m_filePath)
            master->m_filePath = new FilePath;
        AppendAll(*master->m_filePath->GetPathList(), *m_filePath->GetPathList());
    }
    AppendAll(master->m_pages, m_pages);
    {
        std::lock_guard<std::recursive_mutex> hold(g_pictureLock);
        // Inserted pictures go behind equal names already there, so a lookup without a page now
        // prefers the slave's.
        master->m_pictures.insert(m_pictures.begin(), m_pictures.end());
    }
    AppendAll(master->m_cursors, m_cursors);
    master->m_locStrings.insert(m_locStrings.begin(), m_locStrings.end());
    AppendAll(master->m_fonts, m_fonts);
    AppendAll(master->m_textFields, m_textFields);
    AppendAll(master->m_bubbles, m_bubbles);
    m_master = master;
}

void Project::RemoveSlaveProject(Project* slave)
{
    POSITION pos = slave ? m_slaves.Find(slave) : nullptr;
    // A project that is not a slave of this one is left untouched, so a repeated call does
    // nothing.
    if (!pos)
        return;
    m_slaves.RemoveAt(pos);
    // The removals mirror the copies in Add2MasterProject. A list added there needs its line here
    // too, or the master would keep pointers to objects the slave deletes.
    RemoveAllOf(m_libraries, slave->m_libraries);
    RemoveAllOf(m_baseObjects, slave->m_baseObjects);
    if (m_filePath && slave->m_filePath)
        RemoveAllOf(*m_filePath->GetPathList(), *slave->m_filePath->GetPathList());
    RemoveAllOf(m_pages, slave->m_pages);
    {
        std::lock_guard<std::recursive_mutex> hold(g_pictureLock);
        EraseEntries(m_pictures, slave->m_pictures);
    }
    RemoveAllOf(m_cursors, slave->m_cursors);
    EraseEntries(m_locStrings, slave->m_locStrings);
    RemoveAllOf(m_fonts, slave->m_fonts);
    RemoveAllOf(m_textFields, slave->m_textFields);
    RemoveAllOf(m_bubbles, slave->m_bubbles);
    // This comes last, and lets the slave join another master or be destroyed without calling back
    // here.
    slave->m_master = nullptr;
}
