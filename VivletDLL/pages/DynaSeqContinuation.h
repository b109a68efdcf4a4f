// The rest of a suspended script run. Suspended runs are kept here under an id; timers, page
// callbacks, the step slot and the posted continue message carry only the id, so a run whose
// page is gone is found nowhere and never runs. A run whose page may not go on now
// (Page::MayResumeRuns) is held here instead of running, whatever resumed it, and goes on when
// its page's tick resumes the held runs.
#pragma once

#include "pages/DynaSeq.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct DynaSeqContinuation {
    DynaSeq* sequence;
    // Index of the next command; DynaSeq::npos when the waiting command was the last.
    size_t next;
    Page* page;
    DynaCloneHandler* clone;
    DynaSeq::SeqKind kind;
    // Engine time the run counts its waits from; 0 for the time it resumes.
    unsigned long start;

    // Keeps the record and returns its id (never 0).
    static unsigned long Add(const DynaSeqContinuation& continuation);
    // Each takes the record out first; nothing for an id that is not kept. Resume and Step hold
    // the run instead while its page may not resume runs.
    static void Resume(unsigned long id);
    static void Discard(unsigned long id);
    static void Step(unsigned long id);
    // Resumes (or steps) the held runs of the page, in the order they were held.
    static void ResumeHeld(Page* page);
    // Whether the page has runs held for it.
    static bool HasHeld(const Page* page);
    // The page of a kept run, null for an unknown id.
    static Page* GetPage(unsigned long id);
    // Discards every run of the page.
    static void DiscardPage(Page* page);
    // Takes out the runs of the sequence on the page with the clone handler; their ids.
    static std::vector<unsigned long> TakeRuns(const DynaSeq* sequence, const Page* page,
        const DynaCloneHandler* clone);
    // How many runs are kept (for leak checks).
    static size_t Count();
    // Tests: the id the next ones count on from, as though the ids had come round.
    static void SetLastId(uint32_t id);
};
