// Calls the page's callback of its name with its value when it is entered, then passes on.
#pragma once

#include "core/ArchivedClass.h"
#include "runtime/Node.h"

#include "mfc/CString.h"

class CallbackNode : public Node {
    DECLARE_ARCHIVED(CallbackNode)
public:
    CallbackNode() = default;
    // Keeps its own copy of the name.
    CallbackNode(const char* name, short value);

    Picture* StartCycle(NodeSequence* sequence, unsigned long time) override;
    const char* GetName() const { return m_name; }
    short GetValue() const { return static_cast<short>(m_value); }

    void Serialize(CArchive& ar) override;
    static short s_schema;

private:
    const char* m_name = nullptr; // pooled, or the text of m_ownName
    CString m_ownName;
    uint16_t m_value = 0;
};
