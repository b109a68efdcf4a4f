/*
 * Exercises an image pool that puts named pictures into a project and takes them out again by lock
 * state and time to live. The pool's calls answer false when they worked and true when they
 * refused, so EXPECT_FALSE marks success here. Lookups go through the project, not the pool, to
 * show what the pool has done to it.
 */
#include "imaging/ImagePool.h"
#include "imaging/PDibPicture.h"
#include "runtime/Project.h"

#include "win32/Time.h"

#include <gtest/gtest.h>

namespace {

class ImagePoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        project = new Project;
        DObject::UseMemoryPool(nullptr);
        pool = std::make_unique<ImagePool>(project);
    }
    void TearDown() override
    {
        // The pool goes before the project it was built on. A test that has already reset it
        // leaves a null pointer, on which reset does nothing.
        pool.reset();
        delete project;
    }
    bool Add(const char* name, int timeToLive)
    {
        return pool->AddImage(name, timeToLive, PDibPicture::CreateDib(24, 4, 3), PDibPicture::CreateDib(-8, 4, 3),
            -1, 10, 1, 2);
    }
    bool Found(const char* name) { return project->Pic(name, nullptr, 0) != nullptr; }

    Project* project = nullptr;
    std::unique_ptr<ImagePool> pool;
};

} // namespace

TEST_F(ImagePoolTest, AddedImagesAreNamedPicturesOfTheProject)
{
    EXPECT_TRUE(pool->AddImage("none", 0, nullptr, nullptr, -1, -1, 0, 0));
    EXPECT_FALSE(Add("photo", 100));
    Picture* first = project->Pic("photo", nullptr, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetXSize(), 4);
    EXPECT_EQ(first->GetHotX(), 1);
    EXPECT_EQ(first->GetHotY(), 2);
    EXPECT_EQ(project->Pic("photo", nullptr, 1), nullptr) << "flag 1 skips the maps";
    EXPECT_TRUE(Add("photo", 100)) << "the second image of a name is freed";
    EXPECT_EQ(project->Pic("photo", nullptr, 0), first);
    EXPECT_FALSE(pool->AddImage(nullptr, 0, new PDibPicture(24, 2, 2, 1, 0)));
    pool.reset();
    EXPECT_FALSE(Found("photo"));
}

TEST_F(ImagePoolTest, UnlockedImagesGoWhenTheirTimeIsUp)
{
    ASSERT_FALSE(Add("zero", 0));
    ASSERT_FALSE(Add("timed", 500));
    ASSERT_FALSE(Add("kept", -1));
    ASSERT_FALSE(Add("locked", 0));
    EXPECT_TRUE(pool->UnlockImage("missing"));
    EXPECT_TRUE(pool->LockImage("missing", 1));

    EXPECT_FALSE(pool->UnlockImage("zero"));
    EXPECT_FALSE(Found("zero")) << "time to live 0 goes at once";
    EXPECT_TRUE(pool->UnlockImage("zero"));

    // The unlock happens between these two readings. At before + 499 at most 499 of its 500 ms
    // have passed, and at after + 500 at least 500 have, however slow the machine is.
    unsigned int before = timeGetTime();
    EXPECT_FALSE(pool->UnlockImage("timed"));
    unsigned int after = timeGetTime();
    EXPECT_TRUE(pool->UnlockImage("timed")) << "already unlocked";
    EXPECT_FALSE(pool->UnlockImage("kept"));
    EXPECT_FALSE(pool->LockImage("locked", 2));

    pool->Cycle(before + 499);
    EXPECT_TRUE(Found("timed"));
    pool->Cycle(after + 500);
    EXPECT_FALSE(Found("timed"));
    pool->Cycle(after + 1000000);
    EXPECT_TRUE(Found("kept")) << "a negative time to live stays";
    EXPECT_TRUE(Found("locked"));

    // Life 0 on an image already unlocked removes it without waiting for a Cycle.
    EXPECT_FALSE(pool->SetTimeToLive("kept", 0));
    EXPECT_FALSE(Found("kept"));
    EXPECT_FALSE(pool->SetTimeToLive("locked", 0));
    EXPECT_TRUE(Found("locked")) << "locked images stay";
    EXPECT_TRUE(pool->SetTimeToLive("missing", 0));
}

TEST_F(ImagePoolTest, OneCycleRemovesEveryExpiredEntry)
{
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (const char* name : names) {
        ASSERT_FALSE(Add(name, 10));
        // Entry c stays locked, as an added image is until it is unlocked, so one pass must remove
        // neighbours on both sides of an entry that stays.
        if (*name != 'c')
            pool->UnlockImage(name);
    }
    pool->Cycle(timeGetTime() + 1000);
    for (const char* name : names)
        EXPECT_EQ(Found(name), *name == 'c') << name;
}
