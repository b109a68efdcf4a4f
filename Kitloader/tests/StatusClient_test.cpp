// The status client and the run inside this process: a fake setup behind a plain dispatcher
// records every event and answers as told.
#include "COProcDispatcher.h"
#include "GalleryHeaderParts.h"
#include "ImportRun.h"
#include "ImportStatus.h"
#include "KitloaderApp.h"
#include "Settings.h"
#include "SetupStatusClient.h"
#include "TraceLogStd.h"
#include "commonobject/CODispatcher.h"
#include "commonobject/CommonObjectEventManager.h"
#include "core/Util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The block is copied out of the event, so a test can read it after the handler has returned.
struct Received {
    unsigned code;
    std::vector<unsigned char> data; // the block, or empty
    LONG_PTR word;
};

// The setup end: answers questions with the next of its answers, by posting, as the
// cross-process dispatcher does with what arrives.
class FakeSetup : public CommonObjectBase {
public:
    bool HandleEvent(COEvent* e) override
    {
        // Answers are neither recorded nor handled here, so received holds just what the client
        // sent.
        if (e->code == EVT_KITLDR_ANSWER || e->code == EVT_KITLDR_TEXTANSWER)
            return false;
        const auto* bytes = static_cast<const unsigned char*>(e->Pointer());
        // With length 0 the pointer is not read and the block stays empty; the cancel test checks
        // for that.
        received.push_back({e->code, e->length > 0 ? std::vector<unsigned char>(bytes, bytes + e->length)
                                                   : std::vector<unsigned char>(), e->data});
        if (e->code == EVT_KITLDR_TEXTQUESTION && !texts.empty()) {
            std::string text = texts.front();
            texts.erase(texts.begin());
            // The text goes with its length and without a terminating null: "hello" is sent as 5
            // bytes. The client has to end it itself.
            CommonObjectEventManager::staticPostEvent(0, e->firstReceiver, EVT_KITLDR_TEXTANSWER, text.data(),
                static_cast<int>(text.size()), 0);
        } else if ((e->code == EVT_KITLDR_QUESTION || e->code == EVT_KITLDR_MESSAGE) && !answers.empty()) {
            long answer = answers.front();
            answers.erase(answers.begin());
            // The answer's number travels in the pointer argument itself, with length 0; there is
            // no memory behind it to read. Once answers is empty, nothing is posted.
            CommonObjectEventManager::staticPostEvent(0, e->firstReceiver, EVT_KITLDR_ANSWER,
                reinterpret_cast<void*>(answer), 0, 0);
        }
        return true;
    }
    std::vector<Received> received;
    std::vector<long> answers;
    std::vector<std::string> texts;
};

// A client that finds no dispatcher of its name makes the cross-process one, which stays
// registered for the rest of the process: the test that made it removes it at its end, so that
// the next test finds the name free. Left behind, it would take the place of a later test's own
// plain dispatcher, and every question of that test would go to a setup process nobody runs and
// count as answered no.
class StatusChannel : public testing::Test {
protected:
    // Runs after the test's own client is gone, as that is a local of the test body. Where Find
    // gives null, the delete does nothing.
    void TearDown() override { delete COProcDispatcher::Find(SetupStatusClient::kDispatcher); }

    // A member, so it is there before SetUp and outlives TearDown; the dispatchers and clients
    // come and go within its life.
    CommonObjectEventManager manager{nullptr};
};

class StatusClient : public StatusChannel {
protected:
    void SetUp() override
    {
        // Has to be registered before a test makes its client: the client then finds this
        // dispatcher by name and makes no cross-process one.
        dispatcher = new CODispatcher(SetupStatusClient::kDispatcher);
        setup.Request(SetupStatusClient::kDispatcher);
    }
    // The reverse of SetUp: the fake setup leaves the dispatcher before it is deleted, and the
    // base then looks for one left under the name.
    void TearDown() override
    {
        setup.Unrequest(SetupStatusClient::kDispatcher);
        delete dispatcher;
        StatusChannel::TearDown();
    }
    // Reads up to the first null from the offset on, so a comparison with a full-length text also
    // checks that the field is terminated.
    std::string Text(const Received& r, int offset) { return reinterpret_cast<const char*>(r.data.data() + offset); }

    CODispatcher* dispatcher = nullptr;
    FakeSetup setup;
};

TEST_F(StatusClient, QuestionBlockAndAnswer)
{
    SetupStatusClient client;
    // Filled before the call, because Ask returns only with its result and the fake answers from
    // this queue on the way.
    setup.answers = {1};
    EXPECT_EQ(client.Ask("DBREP_REPAIR_NOW", "COMMON_YES", "COMMON_NO", nullptr), 1);
    ASSERT_EQ(setup.received.size(), 1u);
    const Received& q = setup.received[0];
    EXPECT_EQ(q.code, static_cast<unsigned>(EVT_KITLDR_QUESTION));
    // The key has 576 bytes and the three button labels 32 each, at 576, 608 and 640: 576 + 3 * 32
    // = 672.
    ASSERT_EQ(q.data.size(), 672u);
    EXPECT_EQ(Text(q, 0), "DBREP_REPAIR_NOW");
    EXPECT_EQ(Text(q, 576), "COMMON_YES");
    EXPECT_EQ(Text(q, 608), "COMMON_NO");
    EXPECT_EQ(q.data[640], 0) << "an unwanted button has an empty label";
    EXPECT_FALSE(client.PeerLost());
}

TEST_F(StatusClient, LongKeysAreCutInsideTheirFields)
{
    SetupStatusClient client;
    // Two answers, since the fake takes one for a message as well as for a question.
    setup.answers = {0, 0};
    std::string key(700, 'k'), label(40, 'l');
    client.Ask(key.c_str(), label.c_str(), label.c_str(), label.c_str());
    client.ShowMessage("DBREP_RESTORE_FAILED", std::string(120, 's').c_str());
    ASSERT_EQ(setup.received.size(), 2u);
    const Received& q = setup.received[0];
    // Each field keeps its last byte for the null: 700 characters become 575 in the 576 bytes of
    // the key, and 40 become 31 in the 32 of a label.
    EXPECT_EQ(Text(q, 0), std::string(575, 'k'));
    EXPECT_EQ(Text(q, 576), std::string(31, 'l'));
    EXPECT_EQ(Text(q, 640), std::string(31, 'l'));
    const Received& m = setup.received[1];
    EXPECT_EQ(m.code, static_cast<unsigned>(EVT_KITLDR_MESSAGE));
    EXPECT_EQ(Text(m, 0), "DBREP_RESTORE_FAILED");
    // In a message the second text has the room of all three labels, 96 bytes, so 120 characters
    // become 95.
    EXPECT_EQ(Text(m, 576), std::string(95, 's'));
}

TEST_F(StatusClient, TextQuestionTakesTheTextAnswerCutToItsField)
{
    SetupStatusClient client;
    // The second text is longer than the 672 bytes of the block: 671 characters remain, and the
    // last byte ends the text.
    setup.texts = {"hello", std::string(700, 'x')};
    EXPECT_STREQ(client.AskText("ENTER_NAME"), "hello");
    ASSERT_EQ(setup.received.size(), 1u);
    EXPECT_EQ(setup.received[0].code, static_cast<unsigned>(EVT_KITLDR_TEXTQUESTION));
    EXPECT_EQ(setup.received[0].data.size(), 672u);
    EXPECT_EQ(Text(setup.received[0], 0), "ENTER_NAME");
    EXPECT_EQ(client.AskText("AGAIN").GetLength(), 671) << "an unterminated text ends inside the field";
}

TEST_F(StatusClient, AStrayAnswerIsReplacedByTheNextQuestion)
{
    SetupStatusClient client;
    CommonObjectEventManager::staticPostEvent(0, client.GetID(), EVT_KITLDR_ANSWER, reinterpret_cast<void*>(1), 0, 0);
    // Delivers the posted 1 now, before there is a question. If the client kept it as the answer,
    // Ask below would return 1 instead of the 0 the fake gives.
    CommonObjectEventManager::staticDispatchEvents(0);
    setup.answers = {0};
    EXPECT_EQ(client.Ask("DBREP_RESTORE_NOW", "COMMON_YES", "COMMON_NO", nullptr), 0);
}

TEST_F(StatusClient, CancelHasNoDataAndSleepsBeforeItReturns)
{
    SetupStatusClient client;
    int sleepingDuringSend = -1;
    // SendCancel keeps the test's thread busy until it returns, so a second thread has to look. It
    // waits for the event to arrive, then samples the count of sleeping threads once a
    // millisecond, up to 1000 times, and stops at the first above 0.
    std::thread watch([&] {
        while (setup.received.empty())
            std::this_thread::yield();
        for (int i = 0; i < 1000 && sleepingDuringSend <= 0; ++i) {
            sleepingDuringSend = utilGetSleepingThreads();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    client.SendCancel();
    // Joined before the checks, so the sampled count is final when it is read.
    watch.join();
    ASSERT_EQ(setup.received.size(), 1u);
    EXPECT_EQ(setup.received[0].code, static_cast<unsigned>(EVT_KITLDR_CANCEL));
    EXPECT_TRUE(setup.received[0].data.empty());
    EXPECT_GT(sleepingDuringSend, 0) << "the client sleeps after the send";
}

using StatusClientAlone = StatusChannel;

TEST_F(StatusClientAlone, WithoutSetupEveryQuestionIsANo)
{
    SetupStatusClient client; // its own cross-process dispatcher, with nobody at the other end
    EXPECT_EQ(client.Ask("DBREP_REPAIR_NOW", "COMMON_YES", "COMMON_NO", nullptr), SetupStatusClient::kNo);
    // Ask gives a plain kNo here; PeerLost tells this case from a question that was answered,
    // after which it is false.
    EXPECT_TRUE(client.PeerLost());
    EXPECT_TRUE(client.AskText("ENTER_NAME").IsEmpty());
}

TEST(ImportStatusRecord, SixteenBytesLittleEndian)
{
    ImportStatus status;
    status.dbReady = 1;
    status.failedQxi = 2;
    status.failedQxd = -1;
    status.failedQxs = 0x01020304;
    auto bytes = status.Encode();
    // Four 32-bit numbers in the order the fields are set above, lowest byte first: 0x01020304
    // becomes 4, 3, 2, 1. The -1 becomes four 0xFF and has to come back signed.
    const unsigned char expected[16] = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), std::vector<unsigned char>(expected, expected + 16));
    ImportStatus back = ImportStatus::Decode(bytes.data());
    EXPECT_EQ(back.failedQxd, -1);
    EXPECT_EQ(back.failedQxs, 0x01020304);
}

TEST(RunArguments, DefaultSetAndCommandLine)
{
    // What follows -d or /d is trimmed and put in lower case, while blanks between names stay:
    // "/d\tA.qxd B.QXD" gives "a.qxd b.qxd". A bare -d gives the same empty set as no arguments.
    struct {
        const char* arguments;
        const char* defaultSet;
    } sets[] = {{"", ""}, {"-d", ""}, {"-dx", "x"}, {"-d  Classic.QXD  ", "classic.qxd"}, {"/d\tA.qxd B.QXD", "a.qxd b.qxd"}};
    for (const auto& c : sets)
        EXPECT_STREQ(ImportRun::DefaultSetArgument(c.arguments), c.defaultSet) << c.arguments;
    // The program's name is dropped with the blanks after it. A quoted name ends at its closing
    // quote, so the blank in "/a b/Kitloader" does not split it; without a closing quote there are
    // no arguments.
    struct {
        const char* commandLine;
        const char* arguments;
    } lines[] = {{"Kitloader", ""}, {"Kitloader   -dx", "-dx"}, {"\"/a b/Kitloader\" -dx y", "-dx y"}, {"\"/a b/K", ""}};
    for (const auto& c : lines)
        EXPECT_STREQ(KitloaderApp::Arguments(c.commandLine), c.arguments) << c.commandLine;
}

// A run whose log lines of the import phases fail.
class FailingLogRun : public ImportRun {
public:
    using ImportRun::ImportRun;

protected:
    void WriteLogLine(const char* line) override
    {
        // Only lines that begin with this text throw; the others reach the real log, where the
        // test looks for them afterwards.
        if (std::string(line).rfind("Sent EVT_KITLDR_RETURNVALUE Event: Failed", 0) == 0)
            throw std::runtime_error("log down");
        ImportRun::WriteLogLine(line);
    }
};

TEST_F(StatusClient, AFailingLogLineIsCaughtAndTheRunGoesOn)
{
    std::string home = std::getenv("VIVLET_HOME");
    std::filesystem::create_directories(home + "/work/Imports");
    // This file's import fails and the next one's succeeds, so the run has a failure to log and
    // work left after it.
    std::ofstream(home + "/work/Imports/bad.qxd") << "Name=Bad\nfail=exception\n";
    std::ofstream(home + "/work/Imports/good.qxd") << "Name=Good\nPath=Basic\\\n";
    // The folder is given to the run nowhere else: it finds Imports through the current folder.
    std::filesystem::current_path(home + "/work");
    Settings::SetDBFileName((home + "/Ferrovanta3.mdb").c_str());

    FailingLogRun run("");
    EXPECT_EQ(run.Run(), ImportRun::kSomeFilesFailed);
    std::vector<unsigned> codes;
    for (const Received& r : setup.received)
        codes.push_back(r.code);
    // COMPLETED at the end shows that the exception did not stop the run. This has to be an
    // ASSERT, as the next check reads the second event.
    ASSERT_EQ(codes, (std::vector<unsigned>{EVT_KITLDR_RETURNVALUE, EVT_KITLDR_RETURNVALUE, EVT_KITLDR_COMPLETED}));
    // One bad file of the two gives a count of 1: the failed log line neither hides the failure
    // nor adds to it.
    EXPECT_EQ(ImportStatus::Decode(setup.received[1].data.data()).failedQxd, 1);
    std::ifstream log(TraceLog::GetLogFileName());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Exception in logging "), std::string::npos);
    EXPECT_NE(text.str().find("ImportDesign: Name \"Good\""), std::string::npos) << "later lines are written";
}

} // namespace
