// Button descriptions: the read-only description of a named page button as the project archive
// stores it. Activating one on a page makes a live page button (OnButton) and completes it with
// its picture sets, shortcut keys, relative position and initial sequence. A cloned description
// shares everything with its source and rewrites every text it evaluates by one replacement.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/KwString.h"
#include "core/SchemaVersionRegistry.h"
#include "mfc/CString.h"
#include "pages/DescriptionParts.h"
#include "core/DynaCloneHandler.h"
#include "pages/DynaElement.h"

#include <cstdint>
#include <memory>
#include <vector>

class DynaNameSet;
class DynaSeq;
class OnButton;
class Page;
class SimpString;

// The drag directions a description allows for one mouse button and one set of modifier keys.
struct DragDirectionRule {
    bool RightButton = false;
    // Bit 0 Shift, bit 1 Ctrl, bit 2 Alt.
    int32_t Modifiers = 0;
    // Degrees, ascending.
    std::vector<int32_t> Angles;
};

class DynaButton : public CObject, public DObject, public DynaCloneHandler, public DynaElement {
    DECLARE_DYNAMIC(DynaButton)
public:
    static constexpr int32_t kNoKeepVisible = INT32_MIN;

    ~DynaButton() override;

    virtual const char* GetName() = 0;
    const char* GetElementName() override { return GetName(); }
    // Shows the live button's pressed picture set (or the normal one for 0).
    virtual void SetPressed(int pressed);
    virtual void SetPosition(long x, long y);

    DynaButton* GetDynaButton() override { return this; }
    CString StringReplace(CString text) override { return text; }

    // Makes a new live button on the page.
    OnButton* Activate(Page* page);
    // Snaps a drag displacement to the allowed directions for the modifier keys held.
    void RestrictDrag(bool right, int& dx, int& dy);

    void SetDragable(short minX, short minY, short maxX, short maxY);
    void SetRDragable(short minX, short minY, short maxX, short maxY);

    bool GetDownIgnore() const { return m_downIgnore; }
    bool GetRDownIgnore() const { return m_rDownIgnore; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    short GetDragMinX() const { return m_dragMinX; }
    short GetDragMinY() const { return m_dragMinY; }
    short GetDragMaxX() const { return m_dragMaxX; }
    short GetDragMaxY() const { return m_dragMaxY; }
    short GetRDragMinX() const { return m_rDragMinX; }
    short GetRDragMinY() const { return m_rDragMinY; }
    short GetRDragMaxX() const { return m_rDragMaxX; }
    short GetRDragMaxY() const { return m_rDragMaxY; }
    short GetStepX() const { return m_stepX; }
    short GetStepY() const { return m_stepY; }
    short GetDownInitialDelay() const { return m_downInitialDelay; }
    short GetDownDelay() const { return m_downDelay; }
    short GetRDownInitialDelay() const { return m_rDownInitialDelay; }
    short GetRDownDelay() const { return m_rDownDelay; }
    short GetKeepCursor() const { return m_keepCursor; }
    short GetZOrder() const { return m_zOrder; }
    int32_t GetDragKeepVisible() const { return m_dragKeepVisible; }
    int32_t GetRDragKeepVisible() const { return m_rDragKeepVisible; }

    DynaSeq* GetDownSeq() const { return m_downSeq; }
    DynaSeq* GetRDownSeq() const { return m_rDownSeq; }
    DynaSeq* GetClickSeq() const { return m_clickSeq; }
    DynaSeq* GetRClickSeq() const { return m_rClickSeq; }
    DynaSeq* GetCancelClickSeq() const { return m_cancelClickSeq; }
    DynaSeq* GetCancelRClickSeq() const { return m_cancelRClickSeq; }
    DynaSeq* GetDoubleClickSeq() const { return m_doubleClickSeq; }
    DynaSeq* GetRDoubleClickSeq() const { return m_rDoubleClickSeq; }
    DynaSeq* GetInSeq() const { return m_inSeq; }
    DynaSeq* GetOutSeq() const { return m_outSeq; }
    DynaSeq* GetBeginDragSeq() const { return m_beginDragSeq; }
    DynaSeq* GetRBeginDragSeq() const { return m_rBeginDragSeq; }
    DynaSeq* GetCancelDragSeq() const { return m_cancelDragSeq; }
    DynaSeq* GetInitSeq() const { return m_initSeq; }
    DynaSeq* GetKillSeq() const { return m_killSeq; }

    DynaNameSet* GetPressedNameSet() const { return m_pressedNameSet; }
    DynaNameSet* GetGrayedNameSet() const { return m_grayedNameSet; }
    const std::vector<DragDirectionRule>* GetDragDirections() const { return m_dragDirections.get(); }
    OnButton* GetLiveButton() const { return m_liveButton; }
    // Called by a live button as it is destroyed.
    void ForgetLiveButton(OnButton* button)
    {
        if (m_liveButton == button)
            m_liveButton = nullptr;
    }

    SimpString* GetLayoutInfo() const { return m_layoutInfo; }
    SimpString* GetCheckDragDropFuncParm() const { return m_checkDragDropFuncParm; }
    SimpString* GetDoDragDropFuncParm() const { return m_doDragDropFuncParm; }
    // The pooled names of the page functions that check and perform a drop; null when absent.
    const char* GetCheckDragDropFunc() const { return m_checkDragDropFunc; }
    const char* GetDoDragDropFunc() const { return m_doDragDropFunc; }

    // Texts evaluated for the page through this description's clone handler.
    CString GetDynaCursorName(Page* page) { return Text(m_dynaCursorName, page); }
    CString GetDragGroupName(Page* page) { return Text(m_dragGroupName, page); }
    CString GetRDragGroupName(Page* page) { return Text(m_rDragGroupName, page); }
    CString GetClickKey(Page* page) { return Text(m_clickKey, page); }
    CString GetRClickKey(Page* page) { return Text(m_rClickKey, page); }
    CString GetGroupName(Page* page) { return Text(m_groupName, page); }
    CString GetRelativeName(Page* page) { return Text(m_relativeName, page); }
    CString GetMaskName(Page* page) { return Text(m_maskName, page); }
    CString GetInactiveName(Page* page) { return Text(m_inactiveName, page); }
    CString GetActiveName(Page* page) { return Text(m_activeName, page); }
    CString GetRActiveName(Page* page) { return Text(m_rActiveName, page); }
    CString GetRLActiveName(Page* page) { return Text(m_rlActiveName, page); }
    CString GetFocusName(Page* page) { return Text(m_focusName, page); }
    CString GetDisabledName(Page* page) { return Text(m_disabledName, page); }

protected:
    DynaButton() = default;
    // Every value and reference of source, shared, not owned.
    void CopyValues(const DynaButton& source);

    CString Text(SimpString* source, Page* page);

    bool m_downIgnore = false;
    bool m_rDownIgnore = false;
    int32_t m_x = 0, m_y = 0;
    short m_dragMinX = 0, m_dragMinY = 0, m_dragMaxX = 0, m_dragMaxY = 0;
    short m_rDragMinX = 0, m_rDragMinY = 0, m_rDragMaxX = 0, m_rDragMaxY = 0;
    short m_stepX = 0, m_stepY = 0;
    short m_downInitialDelay = 0, m_downDelay = 0;
    short m_rDownInitialDelay = 0, m_rDownDelay = 0;
    short m_keepCursor = 0;
    short m_zOrder = 0;
    int32_t m_dragKeepVisible = kNoKeepVisible, m_rDragKeepVisible = kNoKeepVisible;
    DynaSeq* m_downSeq = nullptr;
    DynaSeq* m_rDownSeq = nullptr;
    DynaSeq* m_clickSeq = nullptr;
    DynaSeq* m_rClickSeq = nullptr;
    DynaSeq* m_cancelClickSeq = nullptr;
    DynaSeq* m_cancelRClickSeq = nullptr;
    DynaSeq* m_doubleClickSeq = nullptr;
    DynaSeq* m_rDoubleClickSeq = nullptr;
    DynaSeq* m_inSeq = nullptr;
    DynaSeq* m_outSeq = nullptr;
    DynaSeq* m_beginDragSeq = nullptr;
    DynaSeq* m_rBeginDragSeq = nullptr;
    DynaSeq* m_cancelDragSeq = nullptr;
    DynaSeq* m_initSeq = nullptr;
    DynaSeq* m_killSeq = nullptr;
    // Shared by clones; null without rules.
    std::shared_ptr<const std::vector<DragDirectionRule>> m_dragDirections;
    SimpString* m_disabledName = nullptr;
    SimpString* m_inactiveName = nullptr;
    SimpString* m_activeName = nullptr;
    SimpString* m_rActiveName = nullptr;
    SimpString* m_rlActiveName = nullptr;
    SimpString* m_focusName = nullptr;
    SimpString* m_maskName = nullptr;
    SimpString* m_groupName = nullptr;
    SimpString* m_dragGroupName = nullptr;
    SimpString* m_rDragGroupName = nullptr;
    DynaNameSet* m_pressedNameSet = nullptr;
    DynaNameSet* m_grayedNameSet = nullptr;
    OnButton* m_liveButton = nullptr;
    SimpString* m_clickKey = nullptr;
    SimpString* m_rClickKey = nullptr;
    SimpString* m_relativeName = nullptr;
    SimpString* m_dynaCursorName = nullptr;
    SimpString* m_layoutInfo = nullptr;
    const char* m_checkDragDropFunc = nullptr;
    const char* m_doDragDropFunc = nullptr;
    SimpString* m_checkDragDropFuncParm = nullptr;
    SimpString* m_doDragDropFuncParm = nullptr;
};

// The description as the archive stores it.
class DynaButton_Scripted : public DynaButton {
    DECLARE_ARCHIVED(DynaButton_Scripted)
public:
    DynaButton_Scripted();
    // Keeps a copy of the name.
    explicit DynaButton_Scripted(const char* name);
    ~DynaButton_Scripted() override;

    void Serialize(CArchive& ar) override;
    const char* GetName() override { return m_name ? m_name : ""; }

    static short s_schema;

private:
    void ReadRightButton(CArchive& ar);
    void ReadDragRules(CArchive& ar);
    DynaSeq* ReadSeq(CArchive& ar);

    static SchemaVersionRegistry s_schemaRegistry;
    const char* m_name = nullptr;
    bool m_ownsName = false;
    DescriptionParts m_parts;
};

// A copy of another description under a new name whose texts pass through one replacement. The
// source must outlive it.
class DynaButton_Cloned : public DynaButton {
public:
    DynaButton_Cloned(KwString name, DynaButton* source, KwString search, KwString replace);

    CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(DynaButton); }
    void Serialize(CArchive&) override {}
    const char* GetName() override { return m_name; }
    // Every occurrence of the search text replaced, left to right, without overlaps.
    CString StringReplace(CString text) override;

private:
    KwString m_name;
    KwString m_search;
    KwString m_replace;
};
