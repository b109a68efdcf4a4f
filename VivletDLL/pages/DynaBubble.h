// The description of a speech bubble placed on a page: it shows a bubble of the project as a
// sprite with lines of text that the bubble command supplies. The description is shared by every
// page of its kind; what a shown bubble holds (its sprite, its text objects, the command's lines)
// is kept per page, so one description may show on several pages at once.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "mfc/CString.h"
#include "pages/DescriptionParts.h"
#include "pages/DynaElement.h"
#include "pages/Page.h"

#include <vector>

class ActiveObject;
class Bubble;
class CObList;
class SimpString;
class TextObject;

// What one page shows of a bubble description.
struct DynaBubbleShown {
    ActiveObject* sprite = nullptr;
    // Owned; drawn on the page's screen.
    std::vector<TextObject*> texts;
    // The showing command's lines; not owned.
    CObList* lines = nullptr;
    bool textsDelayed = false;
    // The pending delayed fill, or null.
    Page::TimerCallback* fillTimer = nullptr;
};

class DynaBubble : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaBubble)
public:
    DynaBubble() = default;
    // Keeps a copy of the name.
    explicit DynaBubble(const char* name);

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }
    int IsNamed(const char* name) const;

    // Shows the bubble on the page with the command's lines; nothing for a bubble the project
    // does not know.
    void Activate(Page* page, CObList* lines);
    // Removes what the page shows of it.
    void Deactivate(Page* page);
    // The page is going: it forgets its sprite and pending fill; its screen takes the texts.
    static void PageClosing(Page* page, DynaBubbleShown& shown);

    short GetX() const { return m_x; }
    short GetY() const { return m_y; }
    short GetZOrder() const { return m_zOrder; }

    static short s_schema;

private:
    Bubble* FindBubble(Page* page) const;
    void MakeTexts(Page* page, DynaBubbleShown& shown, Bubble* bubble);
    static void FillTexts(Page* page, DynaBubbleShown& shown);
    static void DeleteTexts(DynaBubbleShown& shown);
    static void DelayedFill(unsigned long record);
    static void FreeFillRecord(unsigned long record);
    static void SpriteKilled(void* shown, ActiveObject* dying, bool, void*);

    static SchemaVersionRegistry s_schemaRegistry;
    CString m_ownName;
    const char* m_name = nullptr;
    SimpString* m_bubbleName = nullptr;
    SimpString* m_spareText = nullptr;
    short m_x = 0;
    short m_y = 0;
    short m_zOrder = 0;
    DescriptionParts m_parts;
};
