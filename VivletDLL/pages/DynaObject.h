// The description of a named sprite of a page: where it stands, what it shows (or the picture
// it tiles), the group it moves in, the sprite it follows, and the sequences of its death and of
// dragging it.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "imaging/CPoint32.h"
#include "pages/DynaElement.h"

#include "mfc/CString.h"

#include <cstdint>

class ActiveObject;
class DynaSeq;
class Page;
class SimpString;

class DynaObject : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaObject)
public:
    DynaObject();
    // Keeps a copy of the name.
    explicit DynaObject(const char* name);
    ~DynaObject() override;

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }

    const char* GetObjectName() const { return m_name; }
    CPoint32 GetPosition() const { return CPoint32{m_x, m_y}; }
    short GetZOrder() const { return m_zOrder; }
    bool IsTiled() const { return m_tiled != 0; }
    short GetTiledXSize() const { return m_tiledXSize; }
    short GetTiledYSize() const { return m_tiledYSize; }
    int GetDelay() const { return m_delay; }
    bool IsDragable() const { return m_dragable != 0; }
    DynaSeq* GetKillSeq() const { return m_killSeq; }
    DynaSeq* GetBeginDragSeq() const { return m_beginDragSeq; }
    DynaSeq* GetDoDragSeq() const { return m_doDragSeq; }
    DynaSeq* GetEndDragSeq() const { return m_endDragSeq; }

    // The text sources evaluated for the page; empty when missing.
    CString GetSeqName(Page* page);
    CString GetToDieSeqName(Page* page);
    CString GetGroupName(Page* page);
    CString GetRelativeName(Page* page);

    void SetPosition(long x, long y);
    // Also makes the object tiled.
    void SetTiledSize(long x, long y);


    // Makes the sprite on the page at once, or after the delay through a page timer (then null).
    ActiveObject* Activate(Page* page);
    // The creation itself: the page's object, following its relative sprite when there is one.
    ActiveObject* Create(Page* page);

    static short s_schema;

private:
    CString m_ownName;
    const char* m_name = nullptr; // pooled, or m_ownName's text
    int32_t m_x = 0;
    int32_t m_y = 0;
    SimpString* m_seqName = nullptr;
    SimpString* m_toDieSeqName = nullptr;
    SimpString* m_groupName = nullptr;
    SimpString* m_relativeName = nullptr;
    int16_t m_zOrder = 0;
    int16_t m_dragable = 0;
    int16_t m_tiled = 0;
    int16_t m_tiledXSize = 0;
    int16_t m_tiledYSize = 0;
    int32_t m_delay = 0;
    DynaSeq* m_killSeq = nullptr;
    DynaSeq* m_beginDragSeq = nullptr;
    DynaSeq* m_doDragSeq = nullptr;
    DynaSeq* m_endDragSeq = nullptr;

    static SchemaVersionRegistry s_schemaRegistry;
};
