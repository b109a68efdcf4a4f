// The root of a loaded presentation and the root record of a project archive. It owns what the
// archive describes outside the pages themselves (page descriptions, cursors, bubbles, fonts,
// text fields, localised strings, sprite sets), the named pictures added at run time, the
// search folders, the page-class libraries, and answers the name lookups of every page. A
// project may be attached to a master project, which then answers for it too.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"
#include "mfc/CList.h"
#include "mfc/CString.h"
#include "win32/WinTypes.h"

#include "core/CObString.h"
#include "pages/PageClass.h"

#include <map>
#include <set>
#include <string>

class AniWindow;
class BaseObject;
class Bubble;
class DynaCursor;
class DynaPage;
class FilePath;
class Font;
class FrameCtrl;
class LiveScreen;
class LocString;
class MemoryPool;
class Page;
class Picture;
class SoundServer;
class StringPool;
class TextField;

class Project : public CObject, public EObject {
    DECLARE_ARCHIVED(Project)
public:
    enum ColorMode { Palette = 0, TrueColor = 1 };

    // Keeps the pool installed at the time, which is the one its own allocation created.
    Project();
    // Frees everything the project owns inside its pool; the pool goes with the object.
    ~Project() override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

    MemoryPool* GetMemoryPool() const { return m_pMemoryPool; }

    // The process-wide current project: the first one constructed, or the one set; null when
    // none exists. Records read their pooled texts through it.
    static Project* GetCurrentProject();
    static void SetCurrentProject(Project* project);
    // The string pool of the archive load in progress, null outside one. The project's reading
    // sets it for its load and clears it at the end.
    StringPool* GetStringPool() const { return m_pStringPool; }
    void SetStringPool(StringPool* pool) { m_pStringPool = pool; }
    // One pooled string through the current project's pool; the archive exception without one.
    static const char* LoadPooled(CArchive& ar);

    // The buffer, replaced by one of the new size when a larger one is asked for.
    void* GetScratchBuffer(size_t size);

    // Lookups by name: own lists first, then the master's.
    // The first page description of that name in the own list, then in the master's (one level).
    DynaPage* GetPage(const char* name);
    Bubble* SearchBubble(const char* name);
    // The cursor description of that name, here or along the master chain; null when none.
    DynaCursor* GetCursor(const char* name);
    // Exact, byte for byte.
    Font* SearchFont(const char* name);
    TextField* SearchTextField(const char* name);
    BaseObject* GetBaseObject(const char* name);
    LocString* GetLocString(const char* name);
    PageClass::Factory GetPageConstructor(const char* className);
    // The descriptor the factory belongs to, searched the same way.
    const PageClass* GetPageClass(const char* className);
    HICON LoadIconA(const char* name);
    // 0 with the found path, -1 when not found; a name that leaves the search folders (absolute,
    // or with "..") is not looked up.
    int SearchFile(const char* name, CString& path);
    // The first frame control of that name among the sprite sets of the screen, or of the
    // current page's screen when screen is null; null when there is neither.
    FrameCtrl* Frames(const char* name, LiveScreen* screen);
    // The picture of that name: in the picture maps (unless flag is non-zero), then in the
    // sprite sets of the screen (menu pages hand over to their mother page's screen; without a
    // screen or sprite sets, the current page's screen), of its child pages with windows of their
    // own, then of the mother pages' screens in turn. Of several pictures of one name in a map,
    // the newest of those the screen's page added itself, else the newest: a page made while
    // another of its kind still lives (a page that goes to itself) shows its own picture, and a
    // picture a page only took up from another page hides none added since.
    // A picture of the maps that another page deletes with itself becomes the screen's page's to
    // delete as well (Page::SharePicOnPageDestruct): it goes with the last of them.
    Picture* Pic(const char* name, LiveScreen* screen, int flag);

    void AddFilePath(const char* folder);
    CString GetFirstFilePath();
    // The path with the last matching search-folder prefix (case-insensitive) removed.
    CString StripFilePath(const char* path);

    void AddPicture(Picture* picture);
    // A named picture the project's image pool owns; it stays the pool's until it is removed.
    void AddPooledPicture(Picture* picture);
    void RemovePicture(Picture* picture);
    // Whether another owner than a page deletes the picture: a sprite set deletes its pictures, the
    // image pool of the project (or of its master) its own. No page lists or releases such a picture.
    static bool OwnedElsewhere(const Project* project, const Picture* picture);

    // Repaints the current page's screen when screen updates are on.
    void Redraw(HWND window, HDC dc);
    // The screen of the page now running at the top level (the outermost master's); null when
    // there is none.
    LiveScreen* GetCurrentScreen();
    // The outermost master's sound server, created on first use.
    SoundServer* GetSoundServer();
    // Creates the screen of a top page in the requested mode (0 the default, 1 palette, 2 true
    // colour); a screen that cannot be activated shows a message box and raises the user exception.
    LiveScreen* ActivateScreen(CObList* baseObjects, const char* dataName, int width, int height, int mode, Page* page,
        SoundServer* server);
    // Runs the presentation from the first page until no page is current; the value of the last
    // return or abort, 0 when the window was destroyed, -1 without a first page.
    int Run(AniWindow* window, const char* firstPage, const char* parameter);
    // One animation cycle of the current page's screen; 0 when there is nothing to animate.
    int AnimationCycle(HWND window, unsigned long time);

    void GetMousePos(POINT* point);
    void InvalidateMousePos() { m_mouseValid = 0; }

    void ScreenUpdates(int on) { m_screenUpdates = on; }
    int GetScreenUpdates() const { return m_screenUpdates; }
    void SetSound(int on) { m_sound = on; }
    int IsSoundEnabled() const { return m_sound; }
    void SetWindowHandle(HWND window) { m_window = window; }
    HWND GetWindowHandle() const { return m_window; }
    void Abort() { m_abort = 1; }
    void ClearAbort() { m_abort = 0; }
    int IsAborted() const { return m_abort; }
    int IsCAS() const { return m_cas; }
    const char* GetName() const { return m_name; }
    const char* GetFirstPageName() const { return m_firstPage; }
    int GetColorMode() const { return m_colorMode; }
    int GetDefaultColorMode() const { return m_defaultColorMode; }
    void SetDefaultColorMode(int mode) { m_defaultColorMode = mode; }
    HPALETTE GetHPal() const { return nullptr; }
    void SetCookie(void* cookie) { m_cookie = cookie; }
    void* GetCookie() const { return m_cookie; }
    Page* GetCurrentPage() const { return m_currentPage; }
    Page** GetCurrentPageSlot() { return &m_currentPage; }
    Project* GetMaster() const { return m_master; }

    // The lists as read from the archive.
    CObList& GetBubbleList() { return m_bubbles; }
    CObList& GetLibraryList() { return m_libraries; }
    CObList& GetLibraryNames() { return m_libraryNames; }
    CObList& GetLibraryListB() { return m_libraryListB; }
    CObList& GetStringListC() { return m_stringListC; }
    CObList& GetCursorList() { return m_cursors; }
    CObList& GetPageList() { return m_pages; }
    CObList& GetTextFieldList() { return m_textFields; }
    CObList& GetBaseObjectList() { return m_baseObjects; }
    CObList& GetFontList() { return m_fonts; }
    CObList* GetObjectPictureList() { return m_objectPictures; }
    const std::multimap<std::string, LocString*>& GetLocStrings() const { return m_locStrings; }
    FilePath* GetFilePath() { return m_filePath; }

    void Add2MasterProject(Project* master);
    void RemoveSlaveProject(Project* slave);

private:
    void LoadLibraryA(const char* name);
    void ReadLocStrings(CArchive& ar);
    void ReadDropped(CArchive& ar);
    // Takes every object the load referred to but nobody came to own.
    void AdoptUnowned(CArchive& ar);
    void EndLoad();

    WORD m_cas = 0;
    StringPool* m_pStringPool = nullptr;
    MemoryPool* m_pMemoryPool;
    size_t m_scratchSize = 0;
    void* m_scratch = nullptr;
    int m_colorMode = Palette;
    CObList m_pages;
    CObList* m_objectPictures = nullptr;
    CObList m_baseObjects;
    std::multimap<std::string, Picture*> m_pictures;
    std::set<const Picture*> m_pooledPictures;
    Project* m_master = nullptr;
    CObList m_slaves;
    int m_abort = 0;
    HWND m_window = nullptr;
    FilePath* m_filePath = nullptr;
    CObList m_libraries;
    CObList m_cursors;
    std::multimap<std::string, LocString*> m_locStrings;
    CObList m_libraryNames;
    CObList m_libraryListB;
    CObList m_stringListC;
    POINT m_mousePos{0, 0};
    int m_mouseValid = 0;
    int m_screenUpdates = 1;
    int m_sound = 1;
    CObString m_name;
    CObList m_fonts;
    CObList m_textFields;
    CObList m_bubbles;
    const char* m_firstPage = nullptr;
    SoundServer* m_soundServer = nullptr;
    void* m_cookie = nullptr;
    int m_defaultColorMode = Palette;
    Page* m_currentPage = nullptr;
    // Objects the archive names only where they are dropped or referred to.
    CObList m_unowned;
};
