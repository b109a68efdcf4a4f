// Script commands on the page as a whole: its cursor, its menus and context help.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaNameCom.h"

// Sets the page's cursor by name.
class DynaCursorCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaCursorCom)
public:
    DynaCursorCom() = default;
    explicit DynaCursorCom(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return CursorCom; }

    static short s_schema;
};

// Opens the named menu, without a menu handler.
class DynaMenuCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaMenuCom)
public:
    DynaMenuCom() = default;
    explicit DynaMenuCom(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return MenuCom; }

    static short s_schema;
};

// Closes the named menu.
class DynaKillMenuCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaKillMenuCom)
public:
    DynaKillMenuCom() = default;
    explicit DynaKillMenuCom(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return KillMenuCom; }

    static short s_schema;
};

// Shows context help: the command's topic, or without one the page's own topic, leaving the
// override topic as it was.
class DynaHelpCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaHelpCom)
public:
    DynaHelpCom() = default;
    explicit DynaHelpCom(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return HelpCom; }

    static short s_schema;
};
