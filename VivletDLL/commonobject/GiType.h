// Type descriptions shared with the import tool, exported beside the filter faces. No engine code
// uses them.
#pragma once

#include "mfc/CString.h"

#include <cstdint>

struct GiTypeInfo {
    CString name;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;

    GiTypeInfo() = default;
    GiTypeInfo(const GiTypeInfo& other) : name(other.name), a(other.a), b(other.b), c(other.c) {}
    GiTypeInfo& operator=(const GiTypeInfo& other)
    {
        name = other.name;
        a = other.a;
        b = other.b;
        c = other.c;
        return *this;
    }
};

class GiType {
public:
    GiTypeInfo* GetTypeInfo() { return &m_info; }

private:
    GiTypeInfo m_info;
};

// An interface of 29 operations that its users give meaning to; it has no fields, so copies
// copy nothing.
class IGiPtr {
public:
    IGiPtr() = default;
    IGiPtr(const IGiPtr&) {}
    IGiPtr& operator=(const IGiPtr&) { return *this; }

    virtual void Slot01() = 0;
    virtual void Slot02() = 0;
    virtual void Slot03() = 0;
    virtual void Slot04() = 0;
    virtual void Slot05() = 0;
    virtual void Slot06() = 0;
    virtual void Slot07() = 0;
    virtual void Slot08() = 0;
    virtual void Slot09() = 0;
    virtual void Slot10() = 0;
    virtual void Slot11() = 0;
    virtual void Slot12() = 0;
    virtual void Slot13() = 0;
    virtual void Slot14() = 0;
    virtual void Slot15() = 0;
    virtual void Slot16() = 0;
    virtual void Slot17() = 0;
    virtual void Slot18() = 0;
    virtual void Slot19() = 0;
    virtual void Slot20() = 0;
    virtual void Slot21() = 0;
    virtual void Slot22() = 0;
    virtual void Slot23() = 0;
    virtual void Slot24() = 0;
    virtual void Slot25() = 0;
    virtual void Slot26() = 0;
    virtual void Slot27() = 0;
    virtual void Slot28() = 0;
    virtual void Slot29() = 0;
    virtual ~IGiPtr() = default;
};
