// Text sources: serializable objects that yield a text when a running page asks for it. The plain
// kind yields its name; the derived kinds compute their text on the page (ProcString.h) or pick it
// by language (LocString.h).
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "mfc/CString.h"

class CArchive;
class DynaCloneHandler;
class Page;
struct PageClass;

class SimpString : public CObject, public DObject {
    // Its operator>> reads an object reference of any text-source class, or null.
    DECLARE_ARCHIVED(SimpString)
public:
    enum Kind { Plain = 0, Procedure = 1, Choice = 2, Localised = 3 };

    // The name stays unset (the archive fills it).
    SimpString();
    // Holds its own copy of the name; null leaves it unset.
    explicit SimpString(const char* name);
    ~SimpString() override;

    void Serialize(CArchive& ar) override;

    virtual int GetKind() const { return Plain; }
    // How many alternative texts the source has: 1, -1 for a computed text, or the choice count.
    virtual int GetChoiceCount() const { return 1; }
    virtual int GetChoice(Page*) { return 0; }
    // Shared sources belong to the project; no holder deletes them.
    virtual BOOL IsShared() const { return FALSE; }
    virtual CString GetText(Page* page, DynaCloneHandler* clone);

    // The text for the page, through the clone handler when there is one.
    CString Char(Page* page, DynaCloneHandler* clone) { return GetText(page, clone); }
    // The same for an optional source: empty for null.
    static CString Char(SimpString* source, Page* page, DynaCloneHandler* clone);
    // The raw name, empty when unset.
    CString GetName() const;

    // The text, passed through the clone handler when there is one.
    static CString Cloned(const char* text, DynaCloneHandler* clone);

    // A text-source field of a record: an object reference of any text-source class, or null. The
    // reader owns what it gets unless the source is shared.
    static SimpString* ReadSource(CArchive& ar);
    // Deletes a source its holder owns: nothing for null or a shared one.
    static void Release(SimpString* source);
    // A text-source field whose holder owns the source when it read it first and it is not
    // shared, and only refers to one read before (ArchiveOwnership::ReadHeld).
    struct Held {
        SimpString* source = nullptr;
        bool owned = false;
    };
    static Held ReadHeldSource(CArchive& ar);

    // One pooled string of the current project's string pool; the archive exception when no pool
    // is in place. Every record with pooled names reads them so.
    static const char* LoadPooled(CArchive& ar);

protected:
    // A heap copy owned by the object, null for null; given back with Free.
    static char* Copy(const char* text);
    static void Free(const char* text);

    const char* m_name = nullptr;
    // Copies made from C strings, freed with the object; pooled texts are never freed here.
    bool m_ownsTexts = false;

private:
    static short s_schema;
    static SchemaVersionRegistry s_schemaRegistry;
};
