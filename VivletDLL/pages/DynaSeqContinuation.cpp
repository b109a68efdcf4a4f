#include "pages/DynaSeqContinuation.h"

#include "pages/Page.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

enum class Held { No, Resume, Step };

struct Kept {
    DynaSeqContinuation run;
    Held held = Held::No;
    // Order among the held runs.
    unsigned long heldAs = 0;
};

using SequenceKey = std::pair<const DynaSeq*, const DynaCloneHandler*>;

// A page's own runs, so that what a page asks of its runs (a tick's look for held ones, its end, a
// button shown again) costs what that page keeps, not what every page keeps.
struct PageRuns {
    std::map<SequenceKey, std::set<unsigned long>> bySequence;
    // Order held, id.
    std::map<unsigned long, unsigned long> held;
};

struct Registry {
    std::mutex lock;
    std::unordered_map<unsigned long, Kept> runs;
    std::unordered_map<const Page*, PageRuns> pages;
    uint32_t lastId = 0;
    unsigned long lastHeld = 0;

    // Takes the kept run out of the page's lists, then out of the runs.
    void Erase(std::unordered_map<unsigned long, Kept>::iterator it)
    {
        const DynaSeqContinuation& run = it->second.run;
        auto page = pages.find(run.page);
        if (page != pages.end()) {
            PageRuns& own = page->second;
            auto sequence = own.bySequence.find(SequenceKey{run.sequence, run.clone});
            if (sequence != own.bySequence.end()) {
                sequence->second.erase(it->first);
                if (sequence->second.empty())
                    own.bySequence.erase(sequence);
            }
            if (it->second.held != Held::No)
                own.held.erase(it->second.heldAs);
            if (own.bySequence.empty())
                pages.erase(page);
        }
        runs.erase(it);
    }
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
        if (kept.held == Held::No) {
            kept.heldAs = ++registry.lastHeld;
            registry.pages[kept.run.page].held.emplace(kept.heldAs, id);
        }
        kept.held = goingOn;
        return std::nullopt;
    }
    DynaSeqContinuation run = kept.run;
    registry.Erase(it);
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
    registry.pages[continuation.page].bySequence[SequenceKey{continuation.sequence, continuation.clone}].insert(
        registry.lastId);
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
    std::vector<unsigned long> held;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto own = registry.pages.find(page);
        if (own == registry.pages.end())
            return;
        for (const auto& entry : own->second.held)
            held.push_back(entry.second);
    }
    // Each is looked up again: a run that went on before may have discarded the next.
    for (unsigned long id : held) {
        Held goingOn = Held::No;
        {
            Registry& registry = TheRegistry();
            std::lock_guard<std::mutex> guard(registry.lock);
            auto it = registry.runs.find(id);
            if (it != registry.runs.end())
                goingOn = it->second.held;
        }
        if (goingOn == Held::Resume)
            Resume(id);
        else if (goingOn == Held::Step)
            Step(id);
    }
}

bool DynaSeqContinuation::HasHeld(const Page* page)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto own = registry.pages.find(page);
    return own != registry.pages.end() && !own->second.held.empty();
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
    auto own = registry.pages.find(page);
    if (own == registry.pages.end())
        return;
    for (const auto& entry : own->second.bySequence)
        for (unsigned long id : entry.second)
            registry.runs.erase(id);
    registry.pages.erase(own);
}

std::vector<unsigned long> DynaSeqContinuation::TakeRuns(const DynaSeq* sequence, const Page* page,
    const DynaCloneHandler* clone)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::vector<unsigned long> taken;
    auto own = registry.pages.find(page);
    if (own == registry.pages.end())
        return taken;
    auto runs = own->second.bySequence.find(SequenceKey{sequence, clone});
    if (runs == own->second.bySequence.end())
        return taken;
    taken.assign(runs->second.begin(), runs->second.end());
    for (unsigned long id : taken)
        registry.Erase(registry.runs.find(id));
    return taken;
}

size_t DynaSeqContinuation::Count()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.runs.size();
}

void DynaSeqContinuation::SetLastId(uint32_t id)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.lastId = id;
}
