#include "pages/DynaSeqContinuation.h"

#include <map>
#include <mutex>
#include <optional>

namespace {

struct Registry {
    std::mutex lock;
    std::map<unsigned long, DynaSeqContinuation> runs;
    uint32_t lastId = 0;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

std::optional<DynaSeqContinuation> Take(unsigned long id)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.runs.find(id);
    if (it == registry.runs.end())
        return std::nullopt;
    DynaSeqContinuation run = it->second;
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
    registry.runs.emplace(registry.lastId, continuation);
    return registry.lastId;
}

void DynaSeqContinuation::Resume(unsigned long id)
{
    if (auto run = Take(id))
        run->sequence->ExecuteFrom(run->next, run->page, run->clone, run->kind, run->start);
}

void DynaSeqContinuation::Discard(unsigned long id)
{
    Take(id);
}

void DynaSeqContinuation::Step(unsigned long id)
{
    if (auto run = Take(id))
        run->sequence->ExecuteStep(run->next, run->page, run->clone, run->kind);
}

Page* DynaSeqContinuation::GetPage(unsigned long id)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.runs.find(id);
    return it == registry.runs.end() ? nullptr : it->second.page;
}

void DynaSeqContinuation::DiscardPage(Page* page)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::erase_if(registry.runs, [page](const auto& entry) { return entry.second.page == page; });
}

std::vector<unsigned long> DynaSeqContinuation::TakeRuns(const DynaSeq* sequence, const Page* page,
    const DynaCloneHandler* clone)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::vector<unsigned long> taken;
    std::erase_if(registry.runs, [&](const auto& entry) {
        const DynaSeqContinuation& run = entry.second;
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
