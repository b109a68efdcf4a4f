// A page whose class chain carries text and choice procedures, and a clone handler, for the text
// source tests.
#pragma once

#include "core/DynaCloneHandler.h"
#include "pages/Page.h"
#include "pages/PageClass.h"

#include <string>
#include <vector>

class ProcTestPage : public Page {
public:
    explicit ProcTestPage(const PageClass* cls) : m_class(cls) {}
    const PageClass* GetPageClass() override { return m_class; }

    // What the procedures were called with, as "name(argument)".
    std::vector<std::string> calls;
    int choice = 0;

private:
    const PageClass* m_class;
};

// Replaces every "{n}" with "7".
class TestClone : public DynaCloneHandler {
public:
    CString StringReplace(CString text) override
    {
        std::string s(static_cast<const char*>(text));
        for (size_t at; (at = s.find("{n}")) != std::string::npos;)
            s.replace(at, 3, "7");
        return CString(s.c_str());
    }
};
