#include "pages/DynaSeqContinuation.h"

#include "pages/Page.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace {

enum class Held { No, Resume, Step };

struct Kept {
    DynaSeqContinuation run;
    Held held = Held::No;
    // Order among the held runs.
    unsigned long heldAs = 0;
};

struct Registry {
    std::mutex lock;
    std::map<unsigned long, Kept> runs;
    uint32_t lastId = 0;
    unsigned long lastHeld = 0;
    // Set when a run is held, cleared by a look that finds none held: a tick with nothing held
    // anywhere does not go through the runs.
    bool anyHeld = false;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Takes the run out to go on with it, or, while its page may not resume runs, holds it for the
// page (as the given kind of going on) and gives nothing.
std::optional<DynaSeqContinuation> Take(unsigned long id, Held goingOn = Held::No)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.runs.find(id);
    if (it == registry.runs.end())
        return std::nullopt;
    Kept& kept = it->second;
    if (goingOn != Held::No && kept.run.page && !kept.run.page->MayResumeRuns()) {
        if (kept.held == Held::No)
            kept.heldAs = ++registry.lastHeld;
        kept.held = goingOn;
        registry.anyHeld = true;
        return std::nullopt;
    }
    DynaSeqContinuation run = kept.run;
    registry.runs.erase(it);
    return run;
}

} // namespace

unsigned long DynaSeqContinuation::Add(const DynaSeqContinuation& continuation)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Ids are 32-bit, as the messages and timers that carry them; a wrapped id skips those in use.
    do {
        ++registry.lastId;
    } while (registry.lastId == 0 || registry.runs.count(registry.lastId));
    registry.runs.emplace(registry.lastId, Kept{continuation});
    return registry.lastId;
}

void DynaSeqContinuation::Resume(unsigned long id)
{
    if (auto run = Take(id, Held::Resume))
        run->sequence->ExecuteFrom(run->next, run->page, run->clone, run->kind, run->start);
}

void DynaSeqContinuation::Discard(unsigned long id)
{
    Take(id);
}

void DynaSeqContinuation::Step(unsigned long id)
{
    if (auto run = Take(id, Held::Step))
        run->sequence->ExecuteStep(run->next, run->page, run->clone, run->kind);
}

void DynaSeqContinuation::ResumeHeld(Page* page)
{
    std::vector<std::pair<unsigned long, unsigned long>> held; // order held, id
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        if (!registry.anyHeld)
            return;
        bool anyHeld = false;
        for (const auto& [id, kept] : registry.runs) {
            if (kept.held == Held::No)
                continue;
            anyHeld = true;
            if (kept.run.page == page)
                held.emplace_back(kept.heldAs, id);
        }
        registry.anyHeld = anyHeld;
    }
    std::sort(held.begin(), held.end());
    // Each is looked up again: a run that went on before may have discarded the next.
    for (const auto& entry : held) {
        Held goingOn = Held::No;
        {
            Registry& registry = TheRegistry();
            std::lock_guard<std::mutex> guard(registry.lock);
            auto it = registry.runs.find(entry.second);
            if (it != registry.runs.end())
                goingOn = it->second.held;
        }
        if (goingOn == Held::Resume)
            Resume(entry.second);
        else if (goingOn == Held::Step)
            Step(entry.second);
    }
}

Page* DynaSeqContinuation::GetPage(unsigned long id)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.runs.find(id);
    return it == registry.runs.end() ? nullptr : it->second.run.page;
}

void DynaSeqContinuation::DiscardPage(Page* page)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::erase_if(registry.runs, [page](const auto& entry) { return entry.second.run.page == page; });
}

std::vector<unsigned long> DynaSeqContinuation::TakeRuns(const DynaSeq* sequence, const Page* page,
    const DynaCloneHandler* clone)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::vector<unsigned long> taken;
    std::erase_if(registry.runs, [&](const auto& entry) {
        const DynaSeqContinuation& run = entry.second.run;
        if (run.sequence != sequence || run.page != page || run.clone != clone)
            return false;
        taken.push_back(entry.first);
        return true;
    });
    return taken;
}

size_t DynaSeqContinuation::Count()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.runs.size();
}
