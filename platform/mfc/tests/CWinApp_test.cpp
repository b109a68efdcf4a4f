#include "mfc/CDynLinkLibrary.h"
#include "mfc/CWinApp.h"

#include <gtest/gtest.h>

namespace {

class RecordingApp : public CWinApp {
public:
    BOOL InitInstance() override { return init; }
    int ExitInstance() override { return 7; }
    BOOL OnIdle(LONG lCount) override
    {
        counts.push_back(lCount);
        return lCount < 2;
    }
    BOOL init = TRUE;
    std::vector<LONG> counts;
};

TEST(CWinApp, FailedInitInstanceEndsWithExitInstance)
{
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        RecordingApp app;
        app.init = FALSE;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, 0), 7);
        EXPECT_TRUE(app.counts.empty()) << "Run was not entered";
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(CWinApp, RunDoesIdleWorkUntilNoMoreIsAskedFor)
{
    RecordingApp app;
    EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, 0), 7);
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 2}));
}

class ProbeLibrary : public CDynLinkLibrary {
public:
    ProbeLibrary(AFX_EXTENSION_MODULE& state, bool& gone)
        : CDynLinkLibrary(state)
        , gone_(gone)
    {
    }
    ~ProbeLibrary() override { gone_ = true; }
    bool& gone_;
};

TEST(CDynLinkLibrary, TermDeletesOnlyTheLibrariesOfItsModule)
{
    AFX_EXTENSION_MODULE one = {};
    AFX_EXTENSION_MODULE two = {};
    int count = CDynLinkLibrary::GetCount();
    ASSERT_TRUE(AfxInitExtensionModule(one, reinterpret_cast<HMODULE>(0x1000)));
    ASSERT_TRUE(AfxInitExtensionModule(two, reinterpret_cast<HMODULE>(0x2000)));
    bool oneGone = false, twoGone = false;
    new ProbeLibrary(one, oneGone);
    new ProbeLibrary(two, twoGone);
    EXPECT_EQ(CDynLinkLibrary::GetCount(), count + 2);

    AfxTermExtensionModule(one);
    EXPECT_TRUE(oneGone);
    EXPECT_FALSE(twoGone);
    EXPECT_EQ(CDynLinkLibrary::GetCount(), count + 1);
    AfxTermExtensionModule(one);
    AfxTermExtensionModule(two);
    EXPECT_TRUE(twoGone);
    EXPECT_EQ(CDynLinkLibrary::GetCount(), count);
}

} // namespace
