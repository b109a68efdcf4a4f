// Script commands on the page's buttons: show one from its description, remove it, and switch
// one or all of them off and on.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaNameCom.h"

// Activates the named button description into a new live button. Records of schema 1 carry
// the name as a string object.
class DynaButtonCom : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaButtonCom)
public:
    DynaButtonCom() = default;
    explicit DynaButtonCom(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return ButtonCom; }
    static short s_schema;
};

// Removes the named button.
class DynaKillButtonCom : public DynaPooledNameCom {
    DECLARE_ARCHIVED(DynaKillButtonCom)
public:
    DynaKillButtonCom() = default;
    explicit DynaKillButtonCom(const char* name) : DynaPooledNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return KillButtonCom; }
    static short s_schema;
};

// Disables all buttons of the page.
class DynaDisableButtons : public DynaCom {
    DECLARE_ARCHIVED(DynaDisableButtons)
public:
    DynaDisableButtons() = default;
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return DisableButtons; }
    static short s_schema;
};

// Enables all buttons of the page.
class DynaEnableButtons : public DynaCom {
    DECLARE_ARCHIVED(DynaEnableButtons)
public:
    DynaEnableButtons() = default;
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return EnableButtons; }
    static short s_schema;
};

// Disables the named button.
class DynaDisableButton : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaDisableButton)
public:
    DynaDisableButton() = default;
    explicit DynaDisableButton(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return DisableButton; }
    static short s_schema;
};

// Enables the named button.
class DynaEnableButton : public DynaSourceNameCom {
    DECLARE_ARCHIVED(DynaEnableButton)
public:
    DynaEnableButton() = default;
    explicit DynaEnableButton(SimpString* name) : DynaSourceNameCom(name) {}
    void Serialize(CArchive& ar) override;
    void Execute(Page* page, DynaCloneHandler* clone) override;
    ComType GetComType() override { return EnableButton; }
    static short s_schema;
};
