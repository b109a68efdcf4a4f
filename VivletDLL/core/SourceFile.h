// The name of the file a sprite frame was made from.
#pragma once

#include "core/ArchivedClass.h"
#include "core/CObString.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"

class SourceFile : public CObject, public DObject {
    DECLARE_ARCHIVED(SourceFile)
public:
    SourceFile() = default;

    CObString GetName() const { return m_name; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    CObString m_name;
};
