// Several processes on one settings record: attach, share, detach, crashes and races.
#include "SettingsHome.h"
#include "win32/FileMapping.h"
#include "win32/KernelObject.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A view of one shared block, as another program would map it.
class RawBlock {
public:
    explicit RawBlock(int number)
    {
        std::string name = "FerrovantaSettingsData70680-76_" + std::to_string(number);
        mapping_ = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
        view_ = mapping_ ? static_cast<unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    }
    ~RawBlock()
    {
        if (view_)
            UnmapViewOfFile(view_);
        if (mapping_)
            CloseHandle(mapping_);
    }
    bool Open() const { return view_ != nullptr; }
    int32_t Int(size_t offset) const
    {
        int32_t value;
        std::memcpy(&value, view_ + offset, 4);
        return value;
    }
    unsigned char* At(size_t offset) { return view_ + offset; }

private:
    HANDLE mapping_ = nullptr;
    unsigned char* view_ = nullptr;
};

// Offsets in a data block: the record's fields lie 12 bytes in.
constexpr size_t kRecord = 12;
constexpr size_t kInUse = kRecord + 70680;

bool NoRecordLeft()
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "FerrovantaSettingsData70680-76_1");
    if (mapping)
        CloseHandle(mapping);
    return mapping == nullptr;
}

} // namespace

TEST(SharedRecord, ProcessesAttachShareValuesAndTheLastOneFreesTheRecord)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    pid_t first = StartHelper({"jpeg", "55", "touch", dir + "first", "wait", dir + "go", "expect-jpeg", "66"});
    WaitForFile(dir + "first");
    {
        RawBlock header(0), data(1);
        ASSERT_TRUE(header.Open() && data.Open());
        EXPECT_EQ(header.Int(0), 1) << "first data block";
        EXPECT_EQ(header.Int(4), -1) << "lock free";
        EXPECT_EQ(data.Int(kRecord + 0), 1) << "one process";
        EXPECT_EQ(data.Int(kRecord + 70380), 70680);
        EXPECT_STREQ(reinterpret_cast<char*>(data.At(kRecord + 70389)), "QXSE");

        pid_t second = StartHelper({"expect-jpeg", "55", "jpeg", "66", "touch", dir + "second", "wait", dir + "end2"});
        WaitForFile(dir + "second");
        EXPECT_EQ(data.Int(kRecord + 0), 2);
        EXPECT_EQ(data.Int(kRecord + 6508), 66) << "the second process's value is in the shared record";
        std::ofstream(dir + "end2").put('1');
        EXPECT_EQ(WaitHelper(second), 0);
        EXPECT_EQ(data.Int(kRecord + 0), 1);

        std::ofstream(dir + "go").put('1');
        EXPECT_EQ(WaitHelper(first), 0) << "the first process sees the second one's value";
        EXPECT_EQ(data.At(kInUse)[0], 0) << "the last process freed the slot";
        EXPECT_EQ(data.Int(4), -1) << "no slot in use";
    }
    EXPECT_TRUE(NoRecordLeft());
    EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "66");
}

TEST(SharedRecord, AKilledProcessLeavesNoStaleRecordForTheNextStart)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    pid_t killed = StartHelper({"ftp", "17", "touch", dir + "up", "wait", dir + "never"});
    WaitForFile(dir + "up");
    kill(killed, SIGKILL);
    EXPECT_EQ(WaitHelper(killed), 128 + SIGKILL);
    EXPECT_TRUE(NoRecordLeft());

    pid_t next = StartHelper({"touch", dir + "next", "wait", dir + "go"});
    WaitForFile(dir + "next");
    {
        RawBlock data(1);
        ASSERT_TRUE(data.Open());
        EXPECT_EQ(data.Int(kRecord + 0), 1) << "a fresh record, counting only the new process";
        EXPECT_EQ(data.Int(kRecord + 6144), 3) << "loaded afresh: the killed process never wrote back";
    }
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(next), 0);
}

TEST(SharedRecord, AHolderOfTheLockThatDiesBlocksNobody)
{
    // The holder dies once it has named itself, or between taking the lock and naming itself.
    for (const char* how : {"hold-lock", "half-lock"}) {
        SettingsHome home;
        const std::string dir = home.home + "/" + how;
        pid_t keeper = StartHelper({"touch", dir + "up", "wait", dir + "go", "expect-jpeg", "71"});
        WaitForFile(dir + "up");
        pid_t holder = StartHelper({how, dir + "held"});
        WaitForFile(dir + "held");
        {
            RawBlock header(0);
            ASSERT_TRUE(header.Open());
            EXPECT_EQ(header.Int(4), 0) << how << ": the lock is held";
        }
        kill(holder, SIGKILL);
        WaitHelper(holder);

        EXPECT_EQ(RunHelper({"jpeg", "71", "expect-jpeg", "71"}), 0) << how;
        std::ofstream(dir + "go").put('1');
        EXPECT_EQ(WaitHelper(keeper), 0) << how << ": the record stayed readable and shared";
        EXPECT_EQ(home.Data("Preferences", "ImageJPEGQuality"), "71") << how;
        home.SetData("Preferences", "ImageJPEGQuality", "80");
    }
}

TEST(SharedRecord, AProcessThatMeetsAnotherTagEndsAndTheRunningOnesGoOn)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    pid_t running = StartHelper({"touch", dir + "up", "wait", dir + "go", "attached"});
    WaitForFile(dir + "up");
    RawBlock data(1);
    ASSERT_TRUE(data.Open());
    data.At(kRecord + 70389)[3] = 'X';

    EXPECT_EQ(RunHelper({"jpeg", "12"}), 1);
    EXPECT_EQ(data.Int(kRecord + 0), 1) << "the refused process did not count itself in";
    EXPECT_EQ(data.Int(kRecord + 6508), 80) << "nor change a value";

    data.At(kRecord + 70389)[3] = 'E';
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(running), 0);
}

TEST(SharedRecord, TwoWritersAtOnceLoseNoWrite)
{
    SettingsHome home;
    const std::string dir = home.home + "/";
    // One process keeps the record while the writers come and go.
    pid_t keeper = StartHelper({"touch", dir + "up", "wait", dir + "go"});
    WaitForFile(dir + "up");
    home.SetData("Preferences", "MostRecentCount", "400");
    pid_t a = StartHelper({"wait", dir + "start", "write", "0", "60"});
    pid_t b = StartHelper({"wait", dir + "start", "write", "1", "60"});
    std::ofstream(dir + "start").put('1');
    EXPECT_EQ(WaitHelper(a), 0);
    EXPECT_EQ(WaitHelper(b), 0);
    std::ofstream(dir + "go").put('1');
    EXPECT_EQ(WaitHelper(keeper), 0);

    EXPECT_EQ(home.Data("Preferences", "LastProject"), "60");
    EXPECT_EQ(home.Data("Preferences", "BorderScreenSize"), "60");
    EXPECT_EQ(home.Data("Preferences", "LastFolder"), "60");
    EXPECT_EQ(home.Data("Preferences", "DefaultTextWidth"), "60");
    // Both add to one list: every id of both is in it, each writer's in its own order.
    std::string pages = home.Data("Preferences", "MostRecentPages");
    std::vector<int> ids;
    for (size_t at = 0; at < pages.size(); at = pages.find(',', at) + 1) {
        ids.push_back(std::atoi(pages.c_str() + at));
        if (pages.find(',', at) == std::string::npos)
            break;
    }
    ASSERT_EQ(ids.size(), 120u) << pages;
    int last[2] = {61, 1061};
    for (int id : ids) {
        int writer = id >= 1000;
        EXPECT_EQ(id, last[writer] - 1) << pages;
        last[writer] = id;
    }
}

TEST(SharedRecord, AProcessEndingThroughExitWritesItsRecordValuesBack)
{
    SettingsHome home;
    EXPECT_EQ(RunHelper({"ftp", "9"}), 0);
    EXPECT_EQ(home.Data("Preferences", "FTPMaxErr"), "9");
    EXPECT_EQ(home.Product("Datapaths", "ActivePath"), "0");
}

TEST(SharedRecord, WithoutTheProductFolderTheRecordKeepsItsDefaultsAndNothingIsWrittenBack)
{
    EXPECT_EQ(RunHelper({"ftp", "9", "attached"}), 0);
    QXRegistry product("VURuzided", nullptr);
    KwString value;
    EXPECT_NE(product.GetString("Preferences", "FTPMaxErr", value), 0);
}
