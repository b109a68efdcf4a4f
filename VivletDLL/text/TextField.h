// The text fields of a project: a table of field pictures whose widths stand in for the measured
// widths of marked runs of text. A text object with a field attached measures a run between the
// marker bytes 1 and 2 through the first entry whose range covers the run's width.
#pragma once

#include "text/TextObjectNS.h"

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"
#include "mfc/CList.h"
#include "mfc/CString.h"

class ObjectPicture;

class TextFieldField : public CObject, public DObject {
    DECLARE_ARCHIVED(TextFieldField)
public:
    TextFieldField() = default;
    TextFieldField(ObjectPicture* picture, short from, short to);

    void Serialize(CArchive& ar) override;
    static short s_schema;

    // from <= value <= to.
    bool Covers(int value) const { return m_from <= value && value <= m_to; }
    // Not owned; may be null.
    ObjectPicture* GetPicture() const { return m_picture; }
    short GetFrom() const { return m_from; }
    short GetTo() const { return m_to; }

private:
    ObjectPicture* m_picture = nullptr;
    short m_from = 0;
    short m_to = 0;
};

class TextField : public CObject, public DObject {
    DECLARE_ARCHIVED(TextField)
public:
    // As the archive reader makes it: no name, centred.
    TextField() = default;
    // Keeps a copy of the name.
    TextField(const char* name, short first, short second, TextObjectNS::Alignment alignment);
    // Deletes the entries.
    ~TextField() override;

    void Serialize(CArchive& ar) override;
    static short s_schema;

    // Exact, case-sensitive; a field without a name matches nothing.
    bool IsNamed(const char* name) const;
    const char* GetTextFieldName() const { return m_name; }
    short GetFirstValue() const { return m_first; }
    short GetSecondValue() const { return m_second; }
    TextObjectNS::Alignment GetAlignment() const { return m_alignment; }
    CObList& GetEntries() { return m_entries; }
    // Takes ownership.
    void AddEntry(TextFieldField* entry) { m_entries.AddTail(entry); }

    // The first entry whose range covers value; null when none does.
    TextFieldField* FindEntry(int value);

private:
    // Read from an archive: a string of the project's pool; built in code: m_ownName.
    const char* m_name = nullptr;
    CString m_ownName;
    CObList m_entries;
    short m_first = 0;
    short m_second = 0;
    TextObjectNS::Alignment m_alignment = TextObjectNS::Center;
};
