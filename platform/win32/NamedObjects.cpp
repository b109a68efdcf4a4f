/*
 * Maps names to the process's open kernel objects under one lock. Entries are weak, so a name
 * lasts only while something else holds its object. Enter settles races between creators: the
 * first object stays, and a later caller gets it back.
 */
#include "win32/NamedObjects.h"

#include "win32/RuntimeFolder.h"

#include <map>
#include <mutex>

namespace ProcessNamedObjects {
namespace {

struct Table {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<KernelObject>> objects;
};

// Names are per VIVLET_HOME, in this process as between processes.
std::string Key(const std::string& name)
{
    return VivletHome() + '\n' + name;
}

Table& TheTable()
{
    // Never destroyed, so threads still running during exit can use it.
    static Table* table = new Table;
    return *table;
}

} // namespace

std::shared_ptr<KernelObject> Find(const std::string& name)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.objects.find(Key(name));
    if (found == table.objects.end())
        return nullptr;
    auto object = found->second.lock();
    // The object is gone; its dead entry goes too.
    if (!object)
        table.objects.erase(found);
    return object;
}

std::shared_ptr<KernelObject> Enter(const std::string& name, std::shared_ptr<KernelObject> object)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto& slot = table.objects[Key(name)];
    if (auto existing = slot.lock())
        return existing;
    slot = object;
    return object;
}

} // namespace ProcessNamedObjects
