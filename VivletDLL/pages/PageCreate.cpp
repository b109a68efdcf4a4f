// Page creation: the one factory through which the first page, navigation and child pages come
// into being, and the page's initialisation from its description.
#include "pages/Page.h"

#include "pages/ChildPageOnButton.h"
#include "pages/DynaPage.h"
#include "pages/DynaSeq.h"
#include "pages/Keyboard.h"
#include "pages/PageNames.h"
#include "pages/WinWinPageTable.h"
#include "runtime/AniWindow.h"
#include "runtime/LiveScreen.h"
#include "runtime/LiveScreenChild.h"
#include "runtime/Project.h"
#include "runtime/SoundServer.h"
#include "runtime/TransformMatrix.h"

#include "core/DummyWindow.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include "win32/Input.h"
#include "win32/Messages.h"
#include "win32/Window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Pages of a kind open at once in all: pages that open pages tick after tick, each bound within
// its own making, would grow without end, each holding a screen of its size. Reaching the bound is
// told once, and again once the pages fell below it and reach it anew.
struct LiveBound {
    const int max;
    const char* const what;
    std::atomic<int> live{0};
    std::atomic<bool> told{false};

    // `freed` places are held by a page about to go.
    bool MayOpen(const char* pageName, int freed)
    {
        const int now = live.load();
        if (now - freed < max)
            return true;
        if (!told.exchange(true))
            TraceLog(9).Format(1, "Page::CreatePage: %d %s are open; page %s and the %s after it are not opened "
                "while they are", now, what, pageName ? pageName : "", what);
        return false;
    }
    void Take(bool& counted)
    {
        counted = true;
        ++live;
    }
    void GiveBack(bool& counted)
    {
        if (std::exchange(counted, false) && --live < max)
            told = false;
    }
};

LiveBound g_childPages{Page::kMaxLiveChildPages, "child pages"};
LiveBound g_windowPages{Page::kMaxLiveWindowPages, "pages with a window of their own"};

constexpr const char kPageWindowClass[] = "Ferrovanta";

using PageNames::Named;

// What the page-name table says of a page's own window.
struct OwnWindow {
    bool windowed = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    BYTE child = 0;
    BYTE second = 0;
    int kind = 0;
};

OwnWindow LookUpOwnWindow(const char* pageName, Page* mother)
{
    OwnWindow own;
    if (const WinWinPageTable::Row* row = WinWinPageTable::Find(pageName)) {
        own.windowed = true;
        own.left = row->left;
        own.top = row->top;
        own.right = row->right;
        own.bottom = row->bottom;
        own.child = row->child;
        own.second = row->secondFlag;
        own.kind = row->kind;
        return own;
    }
    if (Named(pageName, PageNames::kSlideShowDescriptor) || !mother || !mother->IsWinWinPage())
        return own;
    own.windowed = true;
    if (mother->GetDynaPage())
        WinWinPageTable::Lookup(mother->GetDynaPage()->GetPageName(), &own.left, &own.top, &own.right, &own.bottom);
    return own;
}

AniWindow* MakePageWindow(const OwnWindow& own, Page* mother, int x, int y, long height, TransformMatrix* first,
    TransformMatrix* second, const char* pageName, bool show)
{
    int px = x;
    int py = y + static_cast<int>(height);
    if (first)
        first->Apply(px, py);
    if (second)
        second->Apply(px, py);
    RECT rect{px, GetSystemMetrics(SM_CYSCREEN) - py, 0, 0};
    HWND parent = mother ? mother->GetPageWindow() : nullptr;
    auto* window = new AniWindow(parent, own.child ? WS_CHILD : WS_POPUP, &rect, kPageWindowClass, 0, show);
    HWND hwnd = window->GetHwnd();
    SetWindowLong(hwnd, GWL_USERDATA, static_cast<LONG>(Page::PageWindowMarker));
    SetWindowLong(hwnd, 4, MAKELONG(own.left, own.top));
    SetWindowLong(hwnd, 8, MAKELONG(own.right, own.bottom));
    DWORD flags = DWORD(own.child ? 1 : 0) | DWORD(own.second ? 1 : 0) << 8 | DWORD(own.kind & 0xFF) << 16
        | DWORD(Named(pageName, PageNames::kInlineEditor) ? 1 : 0) << 24;
    SetWindowLong(hwnd, 12, static_cast<LONG>(flags));
    return window;
}

// Input that arrived for the window before the page could answer it is dropped.
void DropEarlyInput(HWND hwnd)
{
    MSG msg;
    while (PeekMessage(&msg, hwnd, WM_KEYDOWN, 0x108, PM_REMOVE)) { }
    while (PeekMessage(&msg, hwnd, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
        Page::ClearIdle();
        Page::ClearQuiet();
    }
}

// The screen mode a colour-mode code of a description means: 0 the project's default.
int ScreenMode(int descriptionMode, Project* project)
{
    switch (descriptionMode) {
    case DynaPage::Palette: return Project::Palette;
    case DynaPage::TrueColor: return Project::TrueColor;
    default: return project->GetDefaultColorMode();
    }
}

} // namespace

// Why a page of the description may not be opened under mother, or null when it may: the chain of
// mothers is as deep as pages go, or a mother of the same description is still being made (its
// start opens itself, directly or through its super pages, and would do so without end).
const char* Page::NestsWithoutEnd(Page* mother, DynaPage* description)
{
    int depth = 0;
    for (Page* page = mother; page; page = page->m_mother) {
        if (++depth >= kMaxPageDepth)
            return "its mother pages are too deep";
        if (page->m_underWay && page->m_description == description)
            return "it opens itself while it starts";
    }
    return nullptr;
}

// Making a page runs its start and its first tick, which may destroy its window (or a mother's):
// the making counts as a tick, so a page whose window goes meanwhile goes once the outermost tick,
// drag, drop or making has let go of it, never while its start still runs. A page that went so is
// not returned.
Page* Page::CreatePage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
    TransformMatrix* first, TransformMatrix* second, const char* pageName, const char* parameter, Page** slot,
    Page* previous, bool show)
{
    Page* page = nullptr;
    LifeWatch alive;
    {
        const MakingScope making;
        page = MakePage(window, project, mother, x, y, zOrder, first, second, pageName, parameter, slot, previous,
            show);
        if (page)
            alive = LifeWatch(page->m_lifeline);
    }
    return alive.Alive() ? page : nullptr;
}

Page* Page::MakePage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
    TransformMatrix* first, TransformMatrix* second, const char* pageName, const char* parameter, Page** slot,
    Page* previous, bool show)
{
    if (!project || !pageName)
        return nullptr;
    const char* lookup = pageName;
    if (std::strncmp(pageName, PageNames::kVariantPrefix, PageNames::kVariantPrefixLength) == 0)
        lookup = std::strlen(pageName) > PageNames::kVariantPrefixLength + 1 ? pageName + PageNames::kVariantPrefixLength + 1
                                                                            : "";
    DynaPage* description = project->GetPage(lookup);
    if (!description) {
        QXDebugMonitor("VivletDLL_Page", "Page %s not found, return to previous page", pageName);
        return nullptr;
    }
    if (const char* why = NestsWithoutEnd(mother, description)) {
        QXDebugMonitor("VivletDLL_Page", "Page %s not opened: %s, return to previous page", pageName, why);
        return nullptr;
    }
    OwnWindow own = LookUpOwnWindow(pageName, mother);
    // A page refused for want of a place is not counted among the pages made.
    if (!MayOpenLivePage(pageName, mother != nullptr, own.windowed, previous) || !DynaSeq::CountPageMade(pageName))
        return nullptr;

    PageClass::Factory factory = nullptr;
    const char* className = description->GetClassNameA();
    if (className && *className)
        factory = project->GetPageConstructor(className);
    if (!factory)
        factory = project->GetPageConstructor(pageName);

    AniWindow* madeWindow = nullptr;
    if (own.windowed) {
        madeWindow = MakePageWindow(own, mother, x, y, description->GetYSize(), first, second, pageName, show);
        window = madeWindow;
    }

    Page* page = factory
        ? factory(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first, second)
        : new Page(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first, second);
    if (!page) {
        TraceLog(9).Format(0, "Page::CreatePage: the class of page %s made no page", pageName);
        delete madeWindow;
        return nullptr;
    }

    page->m_ownsWindow = madeWindow != nullptr;
    page->CountLivePage(mother != nullptr, page->m_ownsWindow);
    Page* const inSlot = slot ? *slot : nullptr;
    // Until it is returned, the page is under way: pages its start opens may not open it again.
    struct UnderWay {
        UnderWay(Page* p) : page(p), alive(p->m_lifeline) { page->m_underWay = true; }
        ~UnderWay()
        {
            if (alive.Alive())
                page->m_underWay = false;
        }
        Page* page;
        LifeWatch alive;
    } underWay(page);
    try {
        page->InitWithSubclass();
    } catch (...) {
        page->DiscardHalfMade(slot, inSlot);
        throw;
    }
    project->ClearAbort();
    HWND hwnd = page->GetPageWindow();
    DropEarlyInput(hwnd);
    if (!own.windowed && hwnd)
        ShowWindow(hwnd, SW_SHOW);
    if (own.child || !own.windowed) {
        page->DuringRunLoop(0);
    } else {
        // A popup has its first tick with its mother's next one; until then it would stand at its
        // creation point with no size, and the redraw below would draw into nothing.
        page->PlaceWindow();
    }
    project->ScreenUpdates(1);
    // A child page drawn in the window of a mother still being made leaves the window to the
    // mother's making, which redraws it whole once its start is done: a tree of pages opened from
    // starts redrew the whole window for every page in it.
    const bool mothersMakingRedraws =
        !own.windowed && mother && mother->m_underWay && hwnd == mother->GetPageWindow();
    if (!mothersMakingRedraws) {
        page->Redraw(nullptr);
        if (hwnd)
            UpdateWindow(hwnd);
    }
    page->m_initState = 2;
    page->BeforeRunLoopHook();
    page->PostInitHook();
    page->RunPostInitSequences(description);
    if (page->m_component.component)
        page->m_component.component->PageCreated();
    return page;
}

bool Page::MayOpenLivePage(const char* pageName, bool child, bool windowed, const Page* previous)
{
    const Page* leaving = previous && previous->m_leaving ? previous : nullptr;
    return (!child || g_childPages.MayOpen(pageName, leaving && leaving->m_countedChild))
        && (!windowed || g_windowPages.MayOpen(pageName, leaving && leaving->m_countedWindow));
}

void Page::CountLivePage(bool child, bool windowed)
{
    if (child)
        g_childPages.Take(m_countedChild);
    if (windowed)
        g_windowPages.Take(m_countedWindow);
}

void Page::ForgetLivePage()
{
    g_childPages.GiveBack(m_countedChild);
    g_windowPages.GiveBack(m_countedWindow);
}

void Page::InitWithSubclass()
{
    if (m_zOrder == kNoInitZOrder || m_initState != 0 || !m_description)
        return;
    const char* name = GetPageName();
    bool menuPage = PageNames::IsMenuPage(name);

    CString dataName;
    m_description->QueryBaseObjectsAndFilename(m_baseObjects, dataName, this);
    m_dataName = static_cast<const char*>(dataName);

    int width = static_cast<int>(m_description->GetXSize());
    int height = static_cast<int>(m_description->GetYSize());
    if (width > 1 && height > 1) {
        m_designWidth = width;
        m_designHeight = height;
    }
    if (width == -1)
        width = GetDisplaySizeX(m_hwnd);
    if (height == -1)
        height = GetDisplaySizeY(m_hwnd);
    if (width == 0)
        width = 10;
    if (height == 0)
        height = 10;

    bool windowed = IsWindowed() || (m_mother && m_mother->IsWinWinPage());
    if (!Named(name, PageNames::kSlideShowDescriptor)) {
        if (windowed)
            CreateWindowedScreen(width, height);
        else if (m_mother)
            CreateChildScreen(width, height);
        else
            CreateTopScreen(width, height);
    }

    if (m_slot)
        *m_slot = this;
    m_initState = 1;

    if (!menuPage)
        CreateAnchors(width, height);

    RegisterNamedSequences(m_description);
    m_description->ActivateValuesAndTexts(this);
    SelectKeySet();

    if (windowed || !m_mother)
        RegisterWindowMessages();
    RegisterInputMessages();
    if (!menuPage)
        TraceLog(9).Format(-1, "Starting Page %s", name);
    RunInitSequences(m_description);
    if (windowed || !m_mother) {
        if (m_window)
            m_window->SetOnMessage<Page>(WM_DYNASEQ_CONTINUE, &Page::OnEnable);
        TakeDescriptionCursor();
    } else {
        // A child page inside its mother's window takes the input focus of the window.
        SetActivePage(this);
    }
    if (m_component.component)
        m_component.component->PageInitialised();
}

void Page::DeactivatePrevious(SoundServer* server)
{
    if (!m_previous)
        return;
    m_previous->Deactivate(server);
    m_previousDeactivated = true;
    m_previousServer = server;
}

void Page::DiscardHalfMade(Page** slot, Page* inSlot)
{
    Page* previous = m_previousDeactivated ? m_previous : nullptr;
    SoundServer* server = m_previousServer;
    TraceLog(9).Format(0, "Page::CreatePage: page %s failed while it was initialised", GetPageName());
    try {
        Delete();
    } catch (...) {
        TraceLog(9).Format(0, "Page::CreatePage: the failed page failed again while it was deleted");
    }
    if (slot)
        *slot = inSlot;
    if (previous)
        previous->Reactivate(server, nullptr);
}

void Page::CreateTopScreen(int width, int height)
{
    int described = m_description->GetColorMode();
    SoundServer* server = GetSoundServer();
    if (m_previous && ScreenMode(described, m_project) == m_project->GetColorMode()
        && ScreenMode(described, m_project) == Project::TrueColor) {
        m_screen = m_project->ActivateScreen(&m_baseObjects, m_dataName.c_str(), width, height, described, this,
            nullptr);
        DeactivatePrevious(server);
        // The server keeps what each screen asks for: the page's objects ask through its screen.
        if (server && m_screen)
            server->Update(m_screen->GetBaseObjects());
    } else {
        DeactivatePrevious(nullptr);
        m_screen =
            m_project->ActivateScreen(&m_baseObjects, m_dataName.c_str(), width, height, described, this, server);
    }
    m_ownsScreen = m_screen != nullptr;
    if (m_aniWindow)
        m_aniWindow->SetSize(width, height);
    if (m_window)
        m_window->SetOnMessage<Page>(kSingleStepMessage, &Page::PerformSingleStep);
}

void Page::CreateChildScreen(int width, int height)
{
    auto* screen =
        new LiveScreenChild(m_project, width, height, this, true, m_mother->GetScreen(), m_x, m_y, m_zOrder);
    m_screen = screen;
    auto* button = new ChildPageOnButton(static_cast<ActiveObject*>(screen), m_mother, this);
    m_myOnButton = button;
    m_mother->SetOnButton(button);
    if (m_first)
        static_cast<ActiveObject*>(screen)->SetTransformMatrix(m_first);
    if (m_previous) {
        screen->AddBaseObjects(&m_baseObjects, nullptr);
        DeactivatePrevious(GetSoundServer());
    } else {
        screen->AddBaseObjects(&m_baseObjects, GetSoundServer());
    }
}

void Page::CreateWindowedScreen(int width, int height)
{
    LiveScreen* current = m_mother ? m_mother->GetScreen() : nullptr;
    auto* screen = new LiveScreenWinChild(m_project, width, height, this, true, current, m_x, m_y, m_zOrder);
    m_screen = screen;
    m_ownsScreen = true;
    if (screen->Activate(&m_baseObjects, m_dataName.c_str(), GetSoundServer()) != 0)
        TraceLog(9).Format(0, "Page::InitWithSubclass: screen %s of page %s not available", m_dataName.c_str(),
            GetPageName());
    WinChildPageOnButton* button = nullptr;
    if (m_mother) {
        button = new WinChildPageOnButton(static_cast<ActiveObject*>(screen), m_mother, this);
        m_myOnButton = button;
        static_cast<ActiveObject*>(screen)->SetTransformMatrix(m_first);
        button->SetState(OnButton::Inactive);
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    IsWinWinPage(&left, &top, &right, &bottom);
    if (m_aniWindow)
        m_aniWindow->SetSize(std::max(-1, width - (left + right)), std::max(-1, height - (top + bottom)));
    if (button)
        m_mother->SetOnButton(button);
    if (!Named(GetPageName(), PageNames::kInfoScroll)) {
        if (button)
            button->Down();
        if (m_hwnd)
            SetFocus(m_hwnd);
    }
    if (m_window) {
        m_window->SetOnMessage<Page>(WM_ERASEBKGND, &Page::OnEraseBackground);
        m_window->SetOnMessage<Page>(kSingleStepMessage, &Page::PerformSingleStep);
    }
}

void Page::CreateAnchors(int width, int height)
{
    int w = width;
    int h = height;
    if (!m_mother) {
        w = GetSystemMetrics(SM_CXSCREEN);
        h = GetSystemMetrics(SM_CYSCREEN);
    }
    struct Anchor {
        int index;
        const char* name;
        int x, y;
    };
    // Made centre first; kept in the order bottom row, centre row, top row.
    const Anchor anchors[] = {{4, "$CC", w / 2, h / 2}, {0, "$LB", 0, 0}, {1, "$CB", w / 2, 0}, {2, "$RB", w, 0},
        {3, "$LC", 0, h / 2}, {5, "$RC", w, h / 2}, {6, "$LT", 0, h}, {7, "$CT", w / 2, h}, {8, "$RT", w, h}};
    for (const Anchor& anchor : anchors) {
        auto* matrix = new TransformMatrix(anchor.x, anchor.y);
        matrix->SetName(anchor.name);
        m_anchors[anchor.index] = matrix;
        AddTransformMatrix(matrix);
    }
}

// The key sets of the super pages, outermost first, then the description's own; 255 leaves the
// keyboard as it is.
void Page::SelectKeySet()
{
    std::vector<DynaPage*> chain;
    for (DynaPage* d = m_description; d && chain.size() < DynaPage::kMaxSuperPageDepth; d = d->GetSuperPage())
        chain.push_back(d);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->GetKeySet() != 255)
            Keyboard::SetKeySet((*it)->GetKeySet());
}

void Page::RegisterWindowMessages()
{
    if (!m_window)
        return;
    m_window->SetOnMessage<Page>(WM_DESTROY, &Page::OnWindowDestroyed);
    m_window->SetOnMessage<Page>(WM_SETCURSOR, &Page::OnSetCursor);
    m_window->SetOnMessage<Page>(WM_QUERYNEWPALETTE, &Page::OnQueryNewPalette);
    m_window->SetOnMessage<Page>(WM_PAINT, &Page::OnPaint);
}

Page* Page::ChildPage(const char* pageName, const char* parameter, int x, int y, short zOrder,
    TransformMatrix* matrix, Project* project, bool show)
{
    auto it = m_children.begin();
    while (it != m_children.end() && *it && (*it)->GetZOrder() > zOrder)
        ++it;
    auto entry = m_children.insert(it, nullptr);

    TransformMatrix* first = nullptr;
    TransformMatrix* second = nullptr;
    if (matrix) {
        second = new TransformMatrix(0, 0);
        first = new TransformMatrix(second, matrix);
        AddTransformMatrix(second);
        AddTransformMatrix(first);
    } else if (OnButton::DragData* drag = m_myOnButton ? m_myOnButton->GetDragData() : nullptr) {
        // A child of a dragged child page moves along with the drag.
        second = drag->matrix;
        first = new TransformMatrix(0, 0);
        AddTransformMatrix(first);
    }
    Page* page = CreatePage(m_aniWindow, project, this, x, y, zOrder, first, second, pageName, parameter,
        &*entry, nullptr, show);
    *entry = page;
    if (page)
        page->m_caller = nullptr;
    return page;
}
