#include "commonobject/ActiveMenu.h"

#include "commonobject/CommonObjectContext.h"
#include "pages/DynaMenuEntry.h"
#include "pages/DynaSeq.h"
#include "pages/Page.h"

namespace {
ActiveMenu::EntryRunner s_runner = nullptr;
}

ActiveMenu::ActiveMenu(Page* page, const char* menuName) : m_ownerPage(page), m_menuName(menuName) {}

ActiveMenu::~ActiveMenu()
{
    if (CommonObjectContext* context = GetContextMenu())
        delete context;
    m_entryHandlers.clear();
}

void ActiveMenu::SetEntryRunner(EntryRunner runner)
{
    s_runner = runner;
}

void ActiveMenu::SetContextMenu(CommonObjectContext* context)
{
    m_contextID = context ? context->GetID() : 0;
}

CommonObjectContext* ActiveMenu::GetContextMenu()
{
    return m_contextID ? dynamic_cast<CommonObjectContext*>(FindObjectByID(m_contextID)) : nullptr;
}

void ActiveMenu::AddEntryHandler(int lineID, DynaMenuEntry* entry, Page* page)
{
    m_entryHandlers[lineID] = EntryHandler{entry, page};
}

void ActiveMenu::ForgetGoneLines()
{
    std::erase_if(m_entryHandlers, [](const auto& entry) { return !FindObjectByID(entry.first); });
}

bool ActiveMenu::HandleEvent(COEvent* e)
{
    if (e->code == EVT_CO_CLICKED) {
        auto found = m_entryHandlers.find(int32_t(e->sender));
        if (found == m_entryHandlers.end())
            return true;
        const EntryHandler handler = found->second;
        if (s_runner)
            s_runner(handler.entry, handler.page);
        else if (DynaSeq* sequence = handler.entry ? handler.entry->GetClickSeq() : nullptr)
            sequence->Execute(handler.page, nullptr, DynaSeq::SeqKindClick);
        return true;
    }
    if (e->code != EVT_CO_MENU_CLOSED)
        return CommonObjectBase::HandleEvent(e);
    // The page that holds the handler queues it with its popup; both are freed at the end of the
    // tick, so nothing here is gone before this delivery ends. A handler no page holds lets its
    // closed popup go on its own.
    Page* page = GetHolderPage();
    if (page && page->FindMenu(m_menuName) == this) {
        page->MenuOff(m_menuName);
        return true;
    }
    if (CommonObjectContext* context = GetContextMenu())
        DeleteLater(context);
    m_contextID = 0;
    return true;
}
