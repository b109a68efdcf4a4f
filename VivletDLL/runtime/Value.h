// The engine's small integer expressions: a constant, a random number in a range, a named
// variable of the page, or a list stepped through in order. Descriptions hold them and ask for
// the number, passing the page, whenever they need it.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"

#include <vector>

class CObString;
class Page;

class Value : public CObject, public DObject {
    DECLARE_ARCHIVED(Value)
public:
    Value() = default;
    explicit Value(long constant);

    virtual int GetValue(Page* page);
    virtual int IsArrayValue() { return 0; }
    virtual int IsConstant() { return 1; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

protected:
    int32_t m_constant = 0;
};

// low + (random number modulo (high - low + 1)), a new number on every call.
class RndValue : public Value {
    DECLARE_ARCHIVED(RndValue)
public:
    RndValue() = default;
    RndValue(long low, long high);

    int GetValue(Page* page) override;
    int IsConstant() override { return 0; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    int32_t m_high = 0;
};

// The page's value of that name.
class VarValue : public Value {
    DECLARE_ARCHIVED(VarValue)
public:
    VarValue() = default;
    explicit VarValue(const char* name);
    ~VarValue() override;

    int GetValue(Page* page) override;
    int IsConstant() override { return 0; }
    const char* GetName() const { return m_name; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    const char* m_name = nullptr; // pooled, or the text of m_ownName
    CObString* m_ownName = nullptr;
};

// The items in order, each repeat-count times, starting again after the last. The position
// belongs to the object and is shared by all its users.
class ArrayValue : public Value {
    DECLARE_ARCHIVED(ArrayValue)
public:
    ArrayValue() = default;
    ArrayValue(std::vector<int32_t> items, std::vector<int16_t> repeats);

    int GetValue(Page* page) override;
    int IsArrayValue() override { return 1; }
    int IsConstant() override { return 0; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    std::vector<int32_t> m_items;
    std::vector<int16_t> m_repeats; // empty: each item once
    size_t m_index = 0;
    int m_uses = 0;
};
