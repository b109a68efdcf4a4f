/*
 * Supplies the objects and helpers with which streams are loaded in the tests. Each TestObject
 * enters one static list when constructed and leaves it when destroyed, so DeleteAll also reaches
 * objects that a failed read never returned. Hex turns readable text into bytes, and ReadAll loads
 * them from memory through CArchiveTestAccess, as TestNode does for its child.
 */
#include "ArchiveTestClasses.h"
#include "ArchiveTestAccess.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

IMPLEMENT_SERIAL(TestLeaf, CObject, 1)
IMPLEMENT_SERIAL(TestNode, CObject, 1)

static std::vector<TestObject*>& Live()
{
    static std::vector<TestObject*> live;
    return live;
}

TestObject::TestObject()
{
    Live().push_back(this);
}

TestObject::~TestObject()
{
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void TestObject::DeleteAll()
{
    // The destructor removes the object from the list, so back() is fetched anew each time; an
    // iterator held across the delete would be invalid.
    while (!Live().empty())
        delete Live().back();
}

size_t TestObject::LiveCount()
{
    return Live().size();
}

void TestLeaf::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << text;
    else
        ar >> text;
}

void TestNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << value << child;
    else {
        // The order must match the storing branch: first the value, then the reference.
        ar >> value;
        child = CArchiveTestAccess::ReadObject(ar, nullptr);
    }
}

std::vector<BYTE> Hex(const char* text)
{
    std::vector<BYTE> out;
    for (const char* p = text; *p;) {
        if (*p == '\'') {
            const char* end = std::strchr(p + 1, '\'');
            if (!end)
                throw std::invalid_argument("unterminated text");
            out.insert(out.end(), p + 1, end);
            // Continues after the closing quote, so "'ab' 0F" gives 61 62 0F.
            p = end + 1;
        } else if (std::isxdigit(static_cast<unsigned char>(p[0])) && std::isxdigit(static_cast<unsigned char>(p[1]))) {
            out.push_back(static_cast<BYTE>(std::stoi(std::string(p, 2), nullptr, 16)));
            p += 2;
        } else if (*p == ' ') {
            ++p;
        } else {
            throw std::invalid_argument(std::string("bad hex at ") + p);
        }
    }
    return out;
}

std::vector<CObject*> ReadAll(const std::vector<BYTE>& bytes, const CRuntimeClass* expected)
{
    // CMemFile takes a writable buffer, so it gets a copy. The copy is declared before the file
    // and the archive and so outlives both.
    std::vector<BYTE> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    std::vector<CObject*> objects;
    // Only a null reference ends the loop normally; a stream without one ends in the archive's
    // exception, and the objects read so far remain in the list.
    while (CObject* ob = CArchiveTestAccess::ReadObject(ar, expected))
        objects.push_back(ob);
    return objects;
}
