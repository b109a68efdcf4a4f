// Script commands of single stepping: the interpreter turns the rest of a run into single steps
// at DynaStartSingleStep, returns it to normal running at DynaStopSingleStep, and any run of the
// page advances a stepped run by one command with DynaSingleStep.
#pragma once

#include "core/ArchivedClass.h"
#include "pages/DynaCom.h"

class DynaStartSingleStep : public DynaCom {
    DECLARE_ARCHIVED(DynaStartSingleStep)
public:
    void Execute(Page*, DynaCloneHandler*) override {}
    ComType GetComType() override { return StartSingleStep; }
    void Serialize(CArchive& ar) override;
    static short s_schema;
};

class DynaStopSingleStep : public DynaCom {
    DECLARE_ARCHIVED(DynaStopSingleStep)
public:
    void Execute(Page*, DynaCloneHandler*) override {}
    ComType GetComType() override { return StopSingleStep; }
    void Serialize(CArchive& ar) override;
    static short s_schema;
};

class DynaSingleStep : public DynaCom {
    DECLARE_ARCHIVED(DynaSingleStep)
public:
    void Execute(Page* page, DynaCloneHandler*) override;
    ComType GetComType() override { return SingleStep; }
    void Serialize(CArchive& ar) override;
    static short s_schema;
};
