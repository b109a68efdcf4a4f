// What a page asks of the description of a field in its edit list: an edit field or a scroll
// list. The page finds, activates and keeps either through this one face and treats both alike.
#pragma once

#include "mfc/CString.h"

class DynaSeq;
class Page;
class TextEdit;

class DynaEditField {
public:
    // A formatted field keeps its own text: the page stores no text variable for its keys.
    virtual bool IsFormatted() = 0;
    virtual DynaSeq* GetEnterSeq() = 0;
    // The name of the page text the field edits, evaluated for the page.
    virtual CString GetTextName(Page* page) = 0;
    // The field on the page, or null when the description lacks what it needs.
    virtual TextEdit* Activate(Page* page) = 0;
    // Exact and case-sensitive.
    virtual bool IsNamed(const char* name) = 0;

protected:
    ~DynaEditField() = default;
};
