// Text sources that a page computes: ProcString asks a named procedure of the page for its text,
// ProcChoiceString lets a named procedure pick one of its texts.
#pragma once

#include "core/ArchivedClass.h"
#include "core/SimpString.h"

#include <vector>

class Project;

class ProcString : public SimpString {
    DECLARE_ARCHIVED(ProcString)
public:
    ProcString();
    ProcString(const char* name, Project* project);
    // Deletes the argument unless it is shared.
    ~ProcString() override;

    void Serialize(CArchive& ar) override;

    int GetKind() const override { return Procedure; }
    int GetChoiceCount() const override { return -1; }
    // With a page, the procedure's result; without one, the name through the clone handler.
    CString GetText(Page* page, DynaCloneHandler* clone) override;
    virtual CString Evaluate(Page* page, DynaCloneHandler* clone, const PageClass* pageClass);

    // Takes ownership of the argument (unless it is shared).
    void SetArgument(SimpString* argument);
    Project* GetProject() const { return m_project; }
    // How many procedure strings the text goes through: 1 and those nested in the argument (the
    // count stops past the depth a load accepts).
    int Nesting() const;

protected:
    // The argument's text for the page, empty without an argument.
    CString ArgumentText(Page* page, DynaCloneHandler* clone);

    SimpString* m_argument = nullptr;
    bool m_ownsArgument = false;
    Project* m_project = nullptr;

private:
    static short s_schema;
    static SchemaVersionRegistry s_schemaRegistry;
};

class ProcChoiceString : public ProcString {
    DECLARE_ARCHIVED(ProcChoiceString)
public:
    using ChoiceList = std::vector<const char*>;

    ProcChoiceString();
    ProcChoiceString(const char* name, Project* project);
    ~ProcChoiceString() override;

    void Serialize(CArchive& ar) override;

    int GetKind() const override { return Choice; }
    int GetChoiceCount() const override;
    // Without a page there is nothing to ask: choice 0.
    int GetChoice(Page* page) override;
    CString Evaluate(Page* page, DynaCloneHandler* clone, const PageClass* pageClass) override;
    // Always within 0 to the choice count - 1 (0 when the list is empty).
    virtual int ComputeChoice(Page* page, DynaCloneHandler* clone, const PageClass* pageClass);

    // The choice at that position through the clone handler; empty outside the list.
    CString GetChoiceText(int choice, DynaCloneHandler* clone) const;
    // Appends a copy of the text, held by the object.
    void AddChoice(const char* text);

private:
    int Bounded(int choice) const;

    ChoiceList m_choices;
    std::vector<char*> m_ownCopies;
    static short s_schema;
    static SchemaVersionRegistry s_schemaRegistry;
};
