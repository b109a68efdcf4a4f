// A script sequence without commands whose run calls a C function with the page, the kind of
// the run and a user value; buttons of the widget tree hook their begin-drag into it.
#pragma once

#include "pages/DynaSeq.h"

class FunctionDynaSeq : public DynaSeq {
public:
    using Function = void (*)(Page* page, DynaSeq::SeqKind kind, long user);

    FunctionDynaSeq(Function function, long user) : m_function(function), m_user(user) {}

    void Execute(Page* page, DynaCloneHandler* clone, SeqKind kind) override;

private:
    Function m_function;
    long m_user;
};
