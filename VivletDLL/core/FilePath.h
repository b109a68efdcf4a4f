// The project's search folders, in which files named by the project are looked up.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"
#include "mfc/CList.h"
#include "mfc/CString.h"

class CObString;

class FilePath : public CObject, public DObject {
    DECLARE_ARCHIVED(FilePath)
public:
    FilePath();
    ~FilePath() override;

    // Appends a folder, which the list then owns, with a final backslash; null and empty
    // folders are ignored and stay the caller's.
    void AddDir(CObString* directory);
    CString GetFirstFilePath() const;
    // 0 with the path in found when the name exists as given or in one of the folders, in list
    // order; -1 otherwise.
    int SearchFile(const char* name, CString& found) const;
    CObList* GetPathList() { return &m_list; }
    // False for a name that could leave the search folders: absolute (starting with "/", "\\"
    // or a drive letter) or with a ".." component. File names looked up for a project must pass;
    // the folders themselves may be anywhere.
    static bool StaysInside(const char* name);

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    CObList m_list;
};
