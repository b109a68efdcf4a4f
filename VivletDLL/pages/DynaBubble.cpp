/*
 * Shows a project's bubble on a page as a sprite with lines of text, and takes it away again.
 * Activate looks up the bubble, creates the sprite and the still empty texts, then fills them at
 * once or through a page timer; Deactivate undoes this. All state of a showing sits in the page's
 * DynaBubbleShown record, which the methods hand to each other, so the description itself does not
 * change. The sprite's kill callback holds a pointer to that record and must be cleared before the
 * record goes.
 */
#include "pages/DynaBubble.h"

#include "core/ArchiveOwnership.h"
#include "core/SimpString.h"
#include "mfc/CArchive.h"
#include "pages/DynaGroupCommands.h"
#include "runtime/ActiveObject.h"
#include "runtime/AnimateEntryPoints.h"
#include "runtime/Bubble.h"
#include "runtime/Project.h"
#include "text/TextObject.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_ARCHIVED(DynaBubble, CObject, 1)

short DynaBubble::s_schema = -1;
SchemaVersionRegistry DynaBubble::s_schemaRegistry(&DynaBubble::s_schema);

namespace {

// What the delayed fill needs: the description and the page it fills on.
struct FillRecord {
    // The record names the description and page instead of pointing at the shown state, so
    // DelayedFill looks the state up afresh and copes when there is none.
    DynaBubble* description;
    Page* page;
};

} // namespace

DynaBubble::DynaBubble(const char* name) : m_ownName(name)
{
    // m_name points into m_ownName's buffer, so m_ownName must not be changed afterwards. A null
    // name stays null, and IsNamed then matches nothing.
    m_name = name ? static_cast<const char*>(m_ownName) : nullptr;
}

void DynaBubble::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const short schema = SchemaVersionRegistry::Read(ar, s_schema, 3, 1, 7);
    // The reads must keep this order, since each one moves the archive on. A schema 6 record
    // carries both the spare text and the old sequence, schema 7 only the text, schemas 2 to 5
    // only the sequence.
    if (schema >= 6)
        m_spareText = m_parts.ReadSource(ar);
    // An old sequence of the bubble; the load takes it when nobody owns it.
    if (schema >= 2 && schema <= 6)
        ArchiveOwnership::ReadReference(ar, "DynaSeq");
    m_name = SimpString::LoadPooled(ar);
    m_bubbleName = m_parts.ReadSource(ar);
    ar >> m_x >> m_y >> m_zOrder;
    // Up to schema 4 one more short follows; it is read and dropped so that the archive stands at
    // the end of this record.
    if (schema <= 4) {
        short unused = 0;
        ar >> unused;
    }
}

int DynaBubble::IsNamed(const char* name) const
{
    return name && m_name && std::strcmp(name, m_name) == 0;
}

Bubble* DynaBubble::FindBubble(Page* page) const
{
    Project* project = page ? page->GetProject() : nullptr;
    if (!project)
        return nullptr;
    const CString name = SimpString::Char(m_bubbleName, page, nullptr);
    return project->SearchBubble(name);
}

void DynaBubble::Activate(Page* page, CObList* lines)
{
    Bubble* bubble = FindBubble(page);
    if (!bubble)
        return;
    DynaBubbleShown& shown = page->BubbleShown(this);
    // Set on every call, so showing the bubble again while its sprite lives only swaps the lines
    // and refills the existing texts.
    shown.lines = lines;
    if (!shown.sprite) {
        const char* sequence = bubble->GetSequenceName();
        if (sequence && *sequence) {
            shown.sprite =
                _AnimateCreateActiveObject(page->GetProject(), page, m_x, m_y, sequence, m_zOrder);
            if (!shown.sprite)
                return;
            // The callback keeps the address of shown, so the record must not move while the
            // sprite is alive.
            shown.sprite->SetKillCallback(SpriteKilled, &shown);
        }
        MakeTexts(page, shown, bubble);
        // A fill that is already pending is kept: it reads the texts and lines when it fires, so
        // it picks up the new ones.
        if (bubble->GetTextDelay() > 0 && !shown.fillTimer) {
            auto* record = new FillRecord{this, page};
            shown.fillTimer = page->SetTimerDirect(static_cast<unsigned long>(bubble->GetTextDelay()), DelayedFill,
                reinterpret_cast<unsigned long>(record), FreeFillRecord);
            shown.textsDelayed = true;
        }
    }
    // While a fill is pending the texts stay empty, even if another command has just supplied
    // lines.
    if (!shown.textsDelayed)
        FillTexts(page, shown);
}

void DynaBubble::MakeTexts(Page* page, DynaBubbleShown& shown, Bubble* bubble)
{
    // Texts of an earlier showing go first; otherwise a bubble whose sprite has died, or that has
    // none, would gather a second set.
    DeleteTexts(shown);
    CObList* lines = bubble->GetLineList();
    // The texts lie just above the bubble, never wrapped round to the bottom of the depths.
    for (POSITION pos = lines->GetHeadPosition(); pos;) {
        auto* line = static_cast<BubbleLine*>(lines->GetNext(pos));
        // The sum is an int, so a depth of 10 gives 11, while 32767 stays 32767 instead of turning
        // negative in the cast to short.
        shown.texts.push_back(new TextObject(line->GetFont(), nullptr, m_x + line->GetXOffset(),
            m_y + line->GetYOffset(), TextObjectNS::Alignment(line->GetAlign()), page, page->GetScreen(),
            static_cast<short>(std::min(m_zOrder + 1, 32767)), nullptr));
    }
}

// The command's lines fill the texts in order; texts left over are emptied.
void DynaBubble::FillTexts(Page* page, DynaBubbleShown& shown)
{
    if (!shown.lines)
        return;
    POSITION pos = shown.lines->GetHeadPosition();
    for (TextObject* text : shown.texts) {
        if (!text)
            continue;
        // With three texts and two lines the third text is emptied; lines beyond the number of
        // texts are not shown.
        if (!pos) {
            text->SetTextOnly(nullptr);
            continue;
        }
        auto* line = static_cast<DynaBubbleComLine*>(shown.lines->GetNext(pos));
        const CString content = line->GetText(page);
        text->SetTextWithOffset(content, line->GetXOffset(), line->GetYOffset());
    }
}

void DynaBubble::DeleteTexts(DynaBubbleShown& shown)
{
    for (TextObject* text : shown.texts)
        delete text;
    shown.texts.clear();
}

void DynaBubble::DelayedFill(unsigned long data)
{
    auto* record = reinterpret_cast<FillRecord*>(data);
    if (DynaBubbleShown* shown = record->page->FindBubbleShown(record->description)) {
        // Cleared before the fill, because the timer has fired and Deactivate must not cancel it
        // any more.
        shown->fillTimer = nullptr;
        shown->textsDelayed = false;
        FillTexts(record->page, *shown);
    }
    // Freed whether or not the page still has state for the bubble.
    FreeFillRecord(data);
}

void DynaBubble::FreeFillRecord(unsigned long data)
{
    delete reinterpret_cast<FillRecord*>(data);
}

void DynaBubble::SpriteKilled(void* shown, ActiveObject* dying, bool, void*)
{
    auto* state = static_cast<DynaBubbleShown*>(shown);
    // A sprite that has since been replaced must not clear the pointer to its successor.
    if (state->sprite == dying)
        state->sprite = nullptr;
}

void DynaBubble::Deactivate(Page* page)
{
    DynaBubbleShown* shown = page ? page->FindBubbleShown(this) : nullptr;
    if (!shown || (!shown->sprite && !shown->lines))
        return;
    Bubble* bubble = FindBubble(page);
    if (!bubble)
        return;
    if (ActiveObject* sprite = shown->sprite) {
        // The callback goes first, so that killing the sprite does not call back into a state that
        // has already let go of it.
        sprite->ClearKillCallback(SpriteKilled, shown);
        shown->sprite = nullptr;
        const char* toDie = bubble->GetToDieSequenceName();
        // With a closing sequence the sprite is switched to it and lives on untracked; without one
        // it is killed here.
        if (toDie && *toDie)
            _AnimateObjectSetPicture(page->GetProject(), sprite, toDie);
        else
            _AnimateKillActObj(sprite);
    }
    DeleteTexts(*shown);
    shown->lines = nullptr;
    shown->textsDelayed = false;
    if (Page::TimerCallback* timer = shown->fillTimer) {
        shown->fillTimer = nullptr;
        page->CancelTimer(timer);
    }
}

void DynaBubble::PageClosing(Page*, DynaBubbleShown& shown)
{
    // The sprite is not killed here, only cut off from the record, so its later death cannot write
    // into it.
    if (shown.sprite)
        shown.sprite->ClearKillCallback(SpriteKilled, &shown);
    shown.sprite = nullptr;
    // The page's screen tears the texts down with the page's other texts.
    shown.texts.clear();
    shown.fillTimer = nullptr;
}
