/*
 * Keeps an ordered list of search folders, filled by AddDir or from an archive, and finds files
 * through it. The list owns its entries and deletes them with itself. AddDir ends each folder with
 * a backslash, because SearchFile joins folder and name without adding a separator. StaysInside is
 * a separate check on a name's text that SearchFile does not apply.
 */
#include "core/FilePath.h"

#include "core/ArchiveOwnership.h"

#include "core/CObString.h"
#include "core/SchemaVersionRegistry.h"

#include "core/BfxMessageBox.h"

#include "mfc/CException.h"

#include "win32/FileSystem.h"

#include "TraceLogStd.h"

#include <cctype>
#include <cstring>
#include "win32/MessageBox.h"

IMPLEMENT_ARCHIVED(FilePath, CObject, 1)

short FilePath::s_schema = -1;
static SchemaVersionRegistry s_registerFilePath(&FilePath::s_schema);

FilePath::FilePath() : m_list(10)
{
}

FilePath::~FilePath()
{
    for (POSITION pos = m_list.GetHeadPosition(); pos;)
        DObject::Kill(static_cast<CObString*>(m_list.GetNext(pos)));
    m_list.RemoveAll();
}

// A null or empty directory is not taken and stays the caller's; an accepted one is changed in
// place and then belongs to the list.
void FilePath::AddDir(CObString* directory)
{
    if (!directory || directory->GetText().IsEmpty())
        return;
    const CString& text = directory->GetText();
    if (text[text.GetLength() - 1] != '\\')
        *directory += '\\';
    m_list.AddTail(directory);
}

CString FilePath::GetFirstFilePath() const
{
    if (m_list.IsEmpty())
        return CString();
    return static_cast<const CObString*>(m_list.GetHead())->GetText();
}

// The name is tried as given first, then behind each folder in list order, and the first hit wins.
// On -1, found is left unchanged.
int FilePath::SearchFile(const char* name, CString& found) const
{
    if (_access(name, 0) == 0) {
        found = name;
        return 0;
    }
    for (POSITION pos = m_list.GetHeadPosition(); pos;) {
        CString candidate = static_cast<const CObString*>(m_list.GetNext(pos))->GetText() + name;
        if (_access(candidate, 0) == 0) {
            found = candidate;
            return 0;
        }
    }
    return -1;
}

void FilePath::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // Version 1 is refused before the list is read, and the exception ends the load.
    if (SchemaVersionRegistry::Read(ar, s_schema, 2, 1, 3) == 1) {
        BfxMessageBox("Old CAR/CAS file is incompatible", MB_OK, 0);
        AfxThrowNotSupportedException();
    }
    // Kept as written, absolute folders and ".." included: stored presentations look up their
    // files in folders beside or above them.
    ArchiveOwnership::ReadOwnedList(ar, RUNTIME_CLASS(CObString), m_list);
}

bool FilePath::StaysInside(const char* name)
{
    if (!name || name[0] == '/' || name[0] == '\\' || (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'))
        return false;
    for (const char* part = name; *part;) {
        size_t length = std::strcspn(part, "/\\");
        // Only a whole ".." part is refused: "a..b" passes, while "a/../b" fails although it would
        // lead back inside. An empty name has no parts and passes.
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part += length;
        if (*part)
            ++part;
    }
    return true;
}
