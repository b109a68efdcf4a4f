// The running page, as far as the core's text sources ask it: its class, the object its
// procedures are called on, and the calls it offers to its runnables.
#pragma once

class Project;
struct PageClass;

class Page {
public:
    virtual ~Page();

    // The descriptor of the page's class; for a plain page the engine's base class, which has no
    // base class and no functions.
    virtual const PageClass* GetPageClass();
    // The object the page's class functions are called on.
    virtual void* GetCallbackThis();

    Project* GetProject() const { return m_project; }

    // Offers a named call to the page's runnables: 0 when one answered, the text result then
    // lying in the page's 1024-byte result buffer, or -1.
    int COMFunktionsAufruf(const char* name, const char* argument, char** result);
    // The same with an integer result.
    int COMFunktionsAufruf(const char* name, const char* argument, int* result);

    static const PageClass s_basePageClass;

protected:
    Page() = default;

private:
    Project* m_project = nullptr;
};
