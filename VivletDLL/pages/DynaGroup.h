// The description of a named group of a page: a coordinate system that is either the product of
// two of the page's matrices or a plain translation, with the sequences run when it changes.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/DynaElement.h"

#include "mfc/CString.h"

#include <cstdint>

class DynaSeq;
class Page;
class SimpString;
class TransformMatrix;

class DynaGroup : public CObject, public DObject, public DynaElement {
    DECLARE_ARCHIVED(DynaGroup)
public:
    DynaGroup();
    // Keeps a copy of the name.
    explicit DynaGroup(const char* name);
    ~DynaGroup() override;

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }

    const char* GetGroupName() const { return m_name; }
    // The two matrices the group is the product of; null when not given.
    SimpString* GetMatrixName1() const { return m_matrixName1; }
    SimpString* GetMatrixName2() const { return m_matrixName2; }
    DynaSeq* GetChangedSeq1() const { return m_changedSeq1; }
    DynaSeq* GetChangedSeq2() const { return m_changedSeq2; }
    short GetX() const { return m_x; }
    short GetY() const { return m_y; }
    void SetPos(short x, short y);

    // A new matrix named after the group: the product of the two named matrices of the page
    // when both exist, else the translation (x, y). The caller owns it.
    TransformMatrix* MakeMatrix(Page* page);

    static short s_schema;

private:
    CString m_ownName;
    const char* m_name = nullptr; // pooled, or m_ownName's text
    SimpString* m_matrixName1 = nullptr;
    SimpString* m_matrixName2 = nullptr;
    DynaSeq* m_changedSeq1 = nullptr;
    DynaSeq* m_changedSeq2 = nullptr;
    int16_t m_x = 0;
    int16_t m_y = 0;

    static SchemaVersionRegistry s_schemaRegistry;
};
