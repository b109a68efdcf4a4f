#include "pages/Page.h"

#include "commonobject/CommonObjectBase.h"
#include "pages/COAnimPage.h"
#include "pages/ChildPageOnButton.h"
#include "pages/DynaPage.h"
#include "pages/OnButton.h"
#include "pages/PageClass.h"
#include "pages/PageCollection.h"
#include "pages/PageElementState.h"
#include "pages/PageNames.h"
#include "pages/PageSounds.h"
#include "pages/WinWinPageTable.h"
#include "core/DisplaySize.h"
#include "core/DummyWindow.h"
#include "imaging/Picture.h"
#include "runtime/AniWindow.h"
#include "runtime/LiveScreen.h"
#include "runtime/LiveScreenChild.h"
#include "runtime/Project.h"
#include "runtime/TransformMatrix.h"
#include "runtime/Value.h"

#include "commonobject/COEvent.h"
#include "commonobject/CommonObjectEventManager.h"

#include "QXDebugMonitor.h"
#include "TraceLogStd.h"

#include "win32/Input.h"
#include "win32/Window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

Page* CreateBasePage(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder,
    DynaPage* description, const char* parameter, Page** slot, Page* previous, TransformMatrix* first,
    TransformMatrix* second)
{
    return new Page(window, project, mother, x, y, zOrder, description, parameter, slot, previous, first, second);
}

const PageClass* g_engineClasses = nullptr;

using PageNames::Named;

std::string WithoutLineFeeds(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

} // namespace

PageClass Page::s_basePageClass = [] {
    PageClass cls;
    cls.factory = &CreateBasePage;
    return cls;
}();

static const PageClassRegistration g_basePageRegistration(Page::s_basePageClass, g_engineClasses);

Page::Page() : DWndClient(nullptr) { }

Page::Page(AniWindow* window, Project* project, Page* mother, int x, int y, short zOrder, DynaPage* description,
    const char* parameter, Page** slot, Page* previous, TransformMatrix* first, TransformMatrix* second)
    : DWndClient(window)
{
    m_madeByFactory = true;
    m_eventManager = new CommonObjectEventManager(this);
    m_rootCollection = new PageCollection(m_eventManager);
    const char* name = description ? description->GetPageName() : nullptr;
    if (!Named(name, PageNames::kStartUpScreen) && !Named(name, PageNames::kAutoUnion))
        WinWinPageTable::Fill();
    m_mother = mother;
    m_x = x;
    m_y = y;
    m_zOrder = zOrder;
    m_slot = slot;
    m_previous = previous;
    m_first = first;
    m_second = second;
    m_description = description;
    m_aniWindow = window;
    m_project = project;
    if (m_project)
        m_project->SetWindowHandle(m_hwnd);
    m_parameter = parameter ? parameter : "";

    // Page coordinates count upward from the bottom of the page.
    POINT cursor{0, 0};
    if (m_hwnd && GetCursorPos(&cursor))
        ScreenToClient(m_hwnd, &cursor);
    int height = description ? static_cast<int>(description->GetYSize()) : 0;
    m_mouseX = static_cast<short>(x + cursor.x);
    m_mouseY = static_cast<short>(height + y - cursor.y - 1);

    // The component receives the page's COM face; the page keeps a weak link to it.
    const char* component = description ? description->GetComponentName() : nullptr;
    if (component && *component) {
        m_animPage = new COAnimPage(nullptr, this, false);
        m_component = PageComponent::Create(component, static_cast<IUnknown*>(m_animPage));
    }
    // The component's runnable lives among the page's runnables under the component's name.
    if (m_component.runnable) {
        COMAddAnimRunnable(description->GetComponentName(), m_component.runnable);
        m_component.runnable->Release();
        m_component.runnable = nullptr;
    }
    EnableDragAndDrop();
}

const char* Page::GetPageName() const
{
    return m_description ? m_description->GetPageName() : "";
}

Page::~Page()
{
    // Code that watches the page sees it gone from here on, while its parts are torn down.
    m_lifeline.MarkDead();
    ForgetLivePage();
    // A page that goes before the page it called returned takes that page along first.
    EndCalleeChain();
    const char* name = GetPageName();
    if (m_description && !PageNames::IsMenuPage(name)) {
        const PageClass* cls = GetPageClass();
        TraceLog(9).Format(-1, "Closing Page %s Class:%s Param: %s", name, cls && cls->name ? cls->name : "",
            WithoutLineFeeds(m_parameter).c_str());
    }
    if (m_rootCollection)
        CommonObjectEventManager::staticSendEvent(0, m_rootCollection->GetID(), EVT_PAGE_RELEASE_PICTURES, nullptr,
            0, 0);
    m_initState = 0;
    RevokeDragAndDrop();
    if (COAnimPage* face = m_animPage) {
        m_animPage = nullptr;
        face->PageGoes();
    }
    s_destroyedPages.erase(std::remove(s_destroyedPages.begin(), s_destroyedPages.end(), this), s_destroyedPages.end());
    m_component.Release();
    for (auto& [name, runnable] : m_runnables)
        runnable->Release();
    m_runnables.clear();

    // Found while the mother link stands: the pages inside this one go with it, and the outermost
    // page must not keep any of them, or their editors, as its focus.
    Page* outermost = m_madeByFactory ? GetOutermostPage() : this;
    const bool hadFocus = ForgetSubtreeFocus(outermost);

    CloseElements();
    DestroyTimersAndCallbacks();
    DestroyPageSounds(this);
    CloseCursor();
    CloseMenus();
    // The menus just queued go with their popups while the page's widgets still stand.
    CommonObjectBase::FlushDeferredDeletes();

    // The showing button forgets the page and leaves the mother with the end of its tick.
    if (auto* button = static_cast<ChildPageOnButton*>(m_myOnButton)) {
        m_myOnButton = nullptr;
        button->ForgetPage();
        if (m_mother && m_madeByFactory)
            m_mother->RemoveButton(button);
    }

    for (Page*& child : m_children) {
        Page* page = child;
        if (!page)
            continue;
        page->m_mother = nullptr;
        // This page's screen deletes the drawn screens of its children, which outlive them.
        if (!page->IsWindowed()) {
            if (page->m_screen)
                page->m_screen->ForgetPage();
            page->m_screen = nullptr;
        }
        try {
            page->Delete();
        } catch (...) {
            TraceLog(9).Format(0, "Page::~Page: a child page failed while it was deleted");
        }
        child = nullptr;
    }
    m_children.clear();

    if (outermost != this && Named(name, PageNames::kSlideShowScreen))
        for (TransformMatrix* matrix : m_matrices)
            outermost->RemoveTransformMatrixReferences(matrix);

    for (TransformMatrix* matrix : m_matrices)
        DeleteTransformMatrix(matrix);
    m_matrices.clear();
    // The manager deletes the page's object trees, the root collection among them.
    delete m_eventManager;
    m_eventManager = nullptr;
    m_rootCollection = nullptr;
    // Posted once the page's manager has gone: the end of the bus's last manager empties the queues.
    if (hadFocus)
        if (long dispatcher = CommonObjectEventManager::staticGetDispatcher("PageEventDispatcher"))
            CommonObjectEventManager::staticPostEvent(0, dispatcher, EVT_PAGE_DESTROYED, nullptr, 0, 0);

    if (m_ownsWindow || m_handedOnWindow) {
        Lock();
        AniWindow::staticLock();
        delete m_screen;
        m_screen = nullptr;
        delete m_window;
        m_window = nullptr;
        if (m_ownsWindow)
            delete m_aniWindow;
        m_aniWindow = nullptr;
        AniWindow::staticUnlock();
        Unlock();
    } else if (m_ownsScreen) {
        // A top page's screen, or the screen of a page drawn in a window of its own kind that it
        // does not own (a panel or a called page in a page's own window): the screen stands as a
        // sprite of the mother's screen and names this page, so it goes with the page whether or
        // not the window does.
        delete m_screen;
        m_screen = nullptr;
    } else if (m_mother && m_madeByFactory) {
        // A screen drawn as a sprite of the mother's screen leaves it with the page.
        if (auto* drawn = dynamic_cast<LiveScreenChild*>(m_screen)) {
            drawn->ForgetPage();
            drawn->Kill();
            m_screen = nullptr;
        }
    }

    for (Value* value : m_ownedValues)
        delete value;
    DeletePicturesWithPage();

    // The place that registered this page forgets it, whichever way the page goes.
    if (m_slot && *m_slot == this)
        *m_slot = nullptr;
    if (m_mother && m_madeByFactory)
        m_mother->NotifyChildPageRemoved(this);

    // The callers go last, once nothing of this page uses the window any more: a page called from a
    // page with a window of its own is made in that window, and the caller that owns it takes it
    // along. This page's hook leaves the window first, so that the window's end reaches no handler
    // of a page half gone. The callers go one after the other, not each inside the next one's end:
    // a long chain must not use the stack for its length.
    if (m_window && !m_ownsWindow)
        m_window->Unhook();
    for (Page* caller = std::exchange(m_caller, nullptr); caller;) {
        Page* next = std::exchange(caller->m_caller, nullptr);
        caller->m_callee = nullptr;
        caller->Delete();
        caller = next;
    }
}

void Page::Delete()
{
    DestroyWithSubClass();
    delete this;
}

void Page::DestroyWithSubClass()
{
    if (m_eventManager)
        m_eventManager->SetNoRearrange(true);
    // The kill sequences the buttons run may show other buttons: an ending page takes none, and a
    // button that still comes in some other way goes with the rest.
    m_buttons.closed = true;
    while (!m_buttons.byZOrder.empty()) {
        OnButton* button = m_buttons.byZOrder.begin()->second;
        Page* owner = button->DetachFromPage();
        RemoveOnButtonFromLists(button);
        if (owner)
            delete button;
    }
    FlushKilledButtons();
}

const PageClass* Page::GetPageClassList()
{
    return g_engineClasses;
}

const PageClass* Page::GetPageClass()
{
    return &s_basePageClass;
}

void* Page::GetCallbackThis()
{
    return this;
}

int Page::GetDisplaySizeX(HWND hwnd)
{
    return ::GetDisplaySizeX(hwnd);
}

int Page::GetDisplaySizeY(HWND hwnd)
{
    return ::GetDisplaySizeY(hwnd);
}

Page* Page::GetOutermostPage()
{
    Page* page = this;
    for (int depth = 0; page->m_mother && depth < kMaxPageDepth; ++depth)
        page = page->m_mother;
    return page;
}

// A page made for a window of its own carries the page-window marker on that window.
bool Page::IsWindowed() const
{
    if (!m_hwnd)
        return false;
    if (Named(GetPageName(), PageNames::kSlideShowDescriptor))
        return false;
    return (static_cast<DWORD>(GetWindowLong(m_hwnd, GWL_USERDATA)) >> 16) == (PageWindowMarker >> 16);
}

bool Page::IsWinWinPage(int* left, int* top, int* right, int* bottom)
{
    Page* outermost = GetOutermostPage();
    bool own = m_hwnd != outermost->m_hwnd && !Named(GetPageName(), PageNames::kSlideShowDescriptor);
    DWORD insets1 = own ? static_cast<DWORD>(GetWindowLong(m_hwnd, 4)) : 0;
    DWORD insets2 = own ? static_cast<DWORD>(GetWindowLong(m_hwnd, 8)) : 0;
    if (left)
        *left = static_cast<int>(LOWORD(insets1));
    if (top)
        *top = static_cast<int>(HIWORD(insets1));
    if (right)
        *right = static_cast<int>(LOWORD(insets2));
    if (bottom)
        *bottom = static_cast<int>(HIWORD(insets2));
    return own;
}

// A button whose callbacks went to the child page calls them on its own page again.
void Page::NotifyChildPageRemoved(Page* child)
{
    for (const auto& entry : m_buttons.byZOrder)
        entry.second->ClearCallbackPage(child);
    for (OnButton* button : m_killedButtons)
        button->ClearCallbackPage(child);
}

void Page::SetNodeCallback(const char* name, NodeCallback function, void* data)
{
    m_nodeCallbacks[name ? name : ""] = NodeCallbackRecord{function, data};
}

void Page::CallNodeCallback(const char* name, short value)
{
    auto it = m_nodeCallbacks.find(name ? name : "");
    if (it != m_nodeCallbacks.end() && it->second.function)
        it->second.function(it->second.data, value);
}

void Page::SetValue(const char* name, Value* value, int owned)
{
    std::string key = name ? name : "";
    if (owned) {
        auto it = m_values.find(key);
        if (it != m_values.end()) {
            auto mine = std::find(m_ownedValues.begin(), m_ownedValues.end(), it->second);
            if (mine != m_ownedValues.end()) {
                m_ownedValues.erase(mine);
                delete it->second;
            }
        }
        m_ownedValues.push_back(value);
    }
    m_values[key] = value;
}

int Page::GetValue(const char* name)
{
    auto it = m_values.find(name ? name : "");
    if (it == m_values.end() || !it->second) {
        QXDebugMonitor("VivletDLL_Page", "Project - Value %s not found", name ? name : "");
        return 0;
    }
    return it->second->GetValue(this);
}

Page* Page::FindChildPage(const char* name, Page* after)
{
    auto it = m_children.begin();
    if (after) {
        auto at = std::find(m_children.begin(), m_children.end(), after);
        if (at == m_children.end())
            return nullptr;
        it = std::next(at);
    }
    for (; it != m_children.end(); ++it) {
        Page* child = *it;
        if (!child)
            continue;
        if (!name)
            return child;
        DynaPage* description = child->GetDynaPage();
        if (description && std::strcmp(description->GetPageName(), name) == 0)
            return child;
    }
    return nullptr;
}
