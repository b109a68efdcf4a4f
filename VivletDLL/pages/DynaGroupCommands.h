// Script commands on the page's dialogs, radio groups and speech bubbles. The page's
// description finds them by name; names it does not know do nothing.
#pragma once

#include "pages/DynaNameCom.h"

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "mfc/CList.h"

// Opens the named dialog.
class DynaDialogCom : public DynaPooledNameCom {
    DECLARE_ARCHIVED(DynaDialogCom)
public:
    DynaDialogCom() = default;
    explicit DynaDialogCom(const char* name) : DynaPooledNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return DialogCom; }

    static short s_schema;
};

// Closes the named dialog.
class DynaKillDialogCom : public DynaPooledNameCom {
    DECLARE_ARCHIVED(DynaKillDialogCom)
public:
    DynaKillDialogCom() = default;
    explicit DynaKillDialogCom(const char* name) : DynaPooledNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return KillDialogCom; }

    static short s_schema;
};

// Activates the named radio group. Records of schema 1 carry the name as a string object.
class DynaRadioCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaRadioCom)
public:
    DynaRadioCom() = default;
    explicit DynaRadioCom(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return RadioCom; }

    static short s_schema;
};

// Deactivates the named radio group.
class DynaKillRadioCom : public DynaPooledNameCom {
    DECLARE_ARCHIVED(DynaKillRadioCom)
public:
    DynaKillRadioCom() = default;
    explicit DynaKillRadioCom(const char* name) : DynaPooledNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return KillRadioCom; }

    static short s_schema;
};

// One line of a bubble text with its offset.
class DynaBubbleComLine : public CObject, public DObject {
    DECLARE_ARCHIVED(DynaBubbleComLine)
public:
    DynaBubbleComLine() = default;
    // Owns text.
    DynaBubbleComLine(SimpString* text, short xOffset, short yOffset);
    ~DynaBubbleComLine() override;
    void Serialize(CArchive& ar) override;

    // The text resolved on the page without a clone handler.
    CString GetText(Page* page);
    short GetXOffset() const { return m_xOffset; }
    short GetYOffset() const { return m_yOffset; }

    static short s_schema;

private:
    SimpString* m_text = nullptr;
    short m_xOffset = 0;
    short m_yOffset = 0;
};

// Shows the named bubble with its lines. The name is resolved without the clone handler, so a
// cloned button shows the bubble of the description it was cloned from.
class DynaBubbleCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaBubbleCom)
public:
    DynaBubbleCom() = default;
    // Owns name; the line list starts empty.
    explicit DynaBubbleCom(SimpString* name) : DynaSourceNameCom(name) {}
    ~DynaBubbleCom() override;
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return BubbleCom; }

    CObList* GetLines() { return &m_lines; }

    static short s_schema;

private:
    CObList m_lines;
};

// Removes the named bubble; the name goes through the clone handler.
class DynaKillBubbleCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaKillBubbleCom)
public:
    DynaKillBubbleCom() = default;
    explicit DynaKillBubbleCom(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return KillBubbleCom; }

    static short s_schema;
};
