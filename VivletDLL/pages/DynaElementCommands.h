// Script commands on the page's sprites, texts and edit fields.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaNameCom.h"

// Shows the named object: its description's activation, or a sprite of that picture.
class DynaObjectCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaObjectCom)
public:
    DynaObjectCom() = default;
    explicit DynaObjectCom(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return ObjectCom; }
    CString GetDynaObjectName(Page* page) { return GetName(page); }

    static short s_schema;
};

// Removes the named object, through its to-die animation when it has one.
class DynaKillObjectCom : public DynaPooledNameCom {
    DECLARE_ARCHIVED(DynaKillObjectCom)
public:
    DynaKillObjectCom() = default;
    explicit DynaKillObjectCom(const char* name) : DynaPooledNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return KillObjectCom; }

    static short s_schema;
};

// Sets the text of a named page text; a cloned button writes into its clone's text.
class DynaTextCom : public DynaPooledNameCom {
    DECLARE_ARCHIVED(DynaTextCom)
public:
    DynaTextCom() = default;
    // Keeps a copy of the element name and owns text.
    DynaTextCom(const char* name, SimpString* text) : DynaPooledNameCom(name), m_text(text) {}
    ~DynaTextCom() override;
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return TextCom; }

    const char* GetDynaTextName() const { return m_name; }
    // The text resolved on the page without a clone handler.
    CString GetText(Page* page);

    static short s_schema;

private:
    SimpString* m_text = nullptr;
};

// Activates the named edit field and gives it the focus.
class DynaEditCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaEditCom)
public:
    DynaEditCom() = default;
    explicit DynaEditCom(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return EditCom; }

    static short s_schema;
};

// Removes the named edit field's editor.
class DynaKillEditCom : public DynaPooledNameCom {
    DECLARE_ARCHIVED(DynaKillEditCom)
public:
    DynaKillEditCom() = default;
    explicit DynaKillEditCom(const char* name) : DynaPooledNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return KillEditCom; }

    static short s_schema;
};
