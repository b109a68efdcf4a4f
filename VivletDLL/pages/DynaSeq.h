// A script sequence: commands run in order by the interpreter, which suspends the rest of a run
// while a command waits (a time, a posted message, the end of a sound, a flag, single steps).
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"

#include "mfc/CArchive.h"

#include <cstddef>
#include <vector>

class DynaCloneHandler;
class DynaCom;
class Page;

class DynaSeq : public CObject, public DObject {
    DECLARE_ARCHIVED(DynaSeq)
public:
    // Which page events cancel the timer waits of a run.
    enum SeqKind {
        SeqKindInto = 0,
        SeqKindOutOf = 1,
        SeqKindClick = 2,
        SeqKindBeginDrag = 3,
        SeqKindGeneral = 4,
        SeqKindRClick = 5,
        SeqKindBeginRDrag = 6,
    };
    static constexpr size_t npos = static_cast<size_t>(-1);

    DynaSeq() = default;
    ~DynaSeq() override;

    virtual void Execute(Page* page, DynaCloneHandler* clone, SeqKind kind);
    // Runs from the command at position; start 0 means now.
    void ExecuteFrom(size_t position, Page* page, DynaCloneHandler* clone, SeqKind kind, unsigned long start);
    // Runs the one command at position and leaves the rest in the page's step slot.
    void ExecuteStep(size_t position, Page* page, DynaCloneHandler* clone, SeqKind kind);
    // A page's tick (or what counts as one) begins and ends on this thread: the runs counted
    // against the outermost tick are forgotten as it ends.
    static void TickBegan();
    static void TickEnded();
    // A page is about to be made in the outermost tick, making or run: counts it, or false (told
    // once in the trace log) when that one has made as many pages as one may.
    static bool CountPageMade(const char* pageName);
    static constexpr int kMaxPagesMadePerOutermost = 2048;

    void AddCom(DynaCom* command);
    size_t GetCount() const { return m_commands.size(); }
    DynaCom* GetCom(size_t index) const { return index < m_commands.size() ? m_commands[index] : nullptr; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    // Keeps the rest of the run from position next and returns its id.
    unsigned long Suspend(size_t next, Page* page, DynaCloneHandler* clone, SeqKind kind, unsigned long start);
    size_t Next(size_t position) const { return position + 1 < m_commands.size() ? position + 1 : npos; }

    std::vector<DynaCom*> m_commands;
};

class DynaNamedSeq : public DynaSeq {
    DECLARE_ARCHIVED(DynaNamedSeq)
public:
    DynaNamedSeq() = default;
    // Keeps its own copy of the name; null gives no name.
    explicit DynaNamedSeq(const char* name);
    ~DynaNamedSeq() override;

    const char* GetName() const { return m_name; }

    void Serialize(CArchive& ar) override;

    static short s_schema;

private:
    // Pooled when read from an archive; owned (m_ownName) when given to the constructor.
    const char* m_name = nullptr;
    char* m_ownName = nullptr;
};
