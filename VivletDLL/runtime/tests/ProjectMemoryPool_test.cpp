/*
 * Checks that creating a project also creates a memory pool, which serves later DObject
 * allocations until it is switched off.
 */
#include "core/DObject.h"
#include "core/MemoryPool.h"
#include "mfc/CObject.h"
#include "runtime/Project.h"

#include <gtest/gtest.h>

namespace {

struct Small : CObject, DObject {
    char payload[24];
};

TEST(MemoryPool, ProjectAllocationCreatesAndFreesItsPool)
{
    auto* project = new Project;
    MemoryPool* pool = project->GetMemoryPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(DObject::GetCurrentMemoryPool(), pool);
    EXPECT_TRUE(pool->Contains(project));
    Small* member = new Small;
    EXPECT_TRUE(pool->Contains(member));
    // Counts the project itself and the new member.
    EXPECT_EQ(pool->GetLiveObjects(), 2);
    DObject::SetBlockAlloc(0);
    DObject::UseMemoryPool(nullptr);

    // No pool is current here, so the delete has to find the object's own pool; its count drops
    // from 2 to 1.
    delete member;
    EXPECT_EQ(pool->GetLiveObjects(), 1);
    MemoryPool::UseMemoryPoolOfProject(project);
    EXPECT_EQ(DObject::GetCurrentMemoryPool(), pool);
    MemoryPool::UseMemoryPoolOfProject(nullptr);
    delete project;
    EXPECT_EQ(DObject::GetCurrentMemoryPool(), nullptr);
}

} // namespace
