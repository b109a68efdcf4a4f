// Serializable classes for the archive tests. Objects read from a stream are kept in a list
// that each test empties at its end, so a stream that fails half-way leaks nothing and objects
// need not own each other.
#pragma once

#include "mfc/Afx.h"

#include <string>
#include <vector>

class TestObject : public CObject {
public:
    TestObject();
    ~TestObject() override;
    static void DeleteAll();
    static size_t LiveCount();
};

// Record: a length-prefixed string.
class TestLeaf : public TestObject {
    DECLARE_SERIAL(TestLeaf)
public:
    void Serialize(CArchive& ar) override;
    CString text;
};

// Record: a 16-bit value, then one object reference of any class.
class TestNode : public TestObject {
    DECLARE_SERIAL(TestNode)
public:
    void Serialize(CArchive& ar) override;
    WORD value = 0;
    CObject* child = nullptr;
};

// Bytes from hex pairs, with text in single quotes taken as it stands: "FFFF 'ab' 00".
std::vector<BYTE> Hex(const char* text);

// Reads object references until the null reference.
std::vector<CObject*> ReadAll(const std::vector<BYTE>& bytes, const CRuntimeClass* expected = nullptr);
