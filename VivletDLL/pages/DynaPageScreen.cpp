// The sprite sets and screen data of a page description (DynaPage::QueryBaseObjectsAndFilename).
#include "pages/DynaPage.h"

#include "core/ProcString.h"
#include "core/SimpString.h"
#include "pages/Page.h"
#include "runtime/BaseObject.h"
#include "core/BfxMessageBox.h"
#include "runtime/Project.h"

#include "QXDebugMonitor.h"

#include "mfc/CException.h"
#include "win32/MessageBox.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Reports the reason to the debug monitor and in a message box, then throws. It does not return,
// so callers need no exit path after it.
[[noreturn]] void Refuse(const char* what)
{
    QXDebugMonitor("VivletDLL_Dynapage", "QueryBaseObjectsAndFilename - %s", what);
    CString text = CString("DynaPage::QueryBaseObjectsAndFilename - ") + what;
    BfxMessageBox(text, MB_OK, 0);
    AfxThrowNotSupportedException();
}

// Adds a name as one digit of a mixed-radix number, the first name being the least significant.
// Choice 1 of 3 followed by choice 2 of 4 gives index 1 + 3 * 2 = 7 and multiplier 12. The check
// after each name also keeps the later cast of index to int lossless.
void Combine(long long& index, long long& multiplier, SimpString* name, Page* page)
{
    index += multiplier * name->GetChoice(page);
    multiplier *= name->GetChoiceCount();
    if (multiplier > INT_MAX || multiplier < -INT_MAX || index > INT_MAX || index < -INT_MAX)
        Refuse("number of possible Filenames incorrect!");
}

void Append(std::vector<SimpString*>& names, DynaPage* description)
{
    CObList& own = *description->QueryDynamicBaseObjects();
    for (POSITION pos = own.GetHeadPosition(); pos;)
        names.push_back(static_cast<SimpString*>(own.GetNext(pos)));
}

} // namespace

void DynaPage::QueryBaseObjectsAndFilename(CObList& objects, CString& fileName, Page* page)
{
    DynaPage* d = this;
    // A description without sprite sets of its own takes both sets and screen file from the
    // nearest super page that has some, or from the topmost page.
    while (d->m_superPage && d->m_baseObjects.IsEmpty())
        d = d->m_superPage;
    std::vector<DynaPage*> chain;
    for (DynaPage* p = d->m_superPage; p; p = p->m_superPage)
        chain.push_back(p);
    std::vector<SimpString*> names;
    // The chain was gathered upwards, so walking it backwards puts the topmost page's names first.
    // This order fixes the weight of each choice in the index.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        Append(names, *it);
    Append(names, d);
    if (names.empty()) {
        fileName = "";
        return;
    }

    // No screen file has more choices than an int counts; a product beyond that cannot match.
    long long index = 0;
    long long multiplier = 1;
    bool choice = false;
    bool localised = false;
    for (size_t i = 0; i < names.size(); ++i) {
        SimpString* name = names[i];
        switch (name->GetKind()) {
        case SimpString::Procedure:
            Refuse("can't handle ProcString's!");
        case SimpString::Choice: {
            bool seen = false;
            for (size_t j = 0; j < i && !seen; ++j)
                seen = names[j]->GetKind() == SimpString::Choice && names[j]->GetName() == name->GetName();
            // A choice met before is already in the index and must not multiply the count again.
            // The break leaves only the switch.
            if (seen)
                break;
            Combine(index, multiplier, name, page);
            choice = true;
            break;
        }
        case SimpString::Localised:
            if (localised)
                break;
            Combine(index, multiplier, name, page);
            localised = true;
            break;
        default:
            break;
        }
    }

    Project* project = page && page->GetProject() ? page->GetProject() : m_project;
    // Names without a base object are skipped. The list is filled before the file name is checked,
    // so a refusal below leaves these sets in objects.
    for (SimpString* name : names)
        if (BaseObject* set = project ? project->GetBaseObject(name->Char(page, nullptr)) : nullptr)
            objects.AddTail(set);

    SimpString* file = d->m_screenFileName;
    if (choice && file) {
        // Sets with 2 and 3 choices need a file name of exactly 6 texts, of which index picks one.
        auto* choices = dynamic_cast<ProcChoiceString*>(file);
        if (!choices || file->GetKind() != SimpString::Choice || file->GetChoiceCount() != multiplier)
            Refuse("number of possible Filenames incorrect!");
        fileName = choices->GetChoiceText(static_cast<int>(index), nullptr);
        return;
    }
    if (localised && file && file->GetKind() != SimpString::Localised)
        Refuse("number of possible Filenames incorrect!");
    fileName = SimpString::Char(file, page, nullptr);
}
