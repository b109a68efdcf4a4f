/*
 * Checks which address a help topic leads to and which topics are refused, without opening a
 * viewer. Ask puts a recording backend in place, sends one topic through ContextHelp and returns
 * the requests seen; an empty result means the topic was refused. The help prefix and the override
 * are static and outlast a call, so each test sets the prefix before it asks, and the override is
 * cleared where it was set.
 */
#include "core/ContextHelpManager.h"

#include "win32/HelpBackend.h"
#include "win32/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Recorded {
    HelpRequest::Kind kind;
    std::string address;
};

std::vector<Recorded> Ask(const char* topic)
{
    std::vector<Recorded> seen;
    // The lambda refers to the local list, so the backend is removed before the function returns.
    SetHelpBackend([&](const HelpRequest& r) { seen.push_back({r.kind, r.address}); });
    ContextHelpManager::ContextHelp(topic);
    SetHelpBackend(nullptr);
    return seen;
}

} // namespace

TEST(ContextHelpManager, TopicsBecomeHelpAddresses)
{
    ContextHelpManager::SetHelpPrefix("C:\\App\\Help\\Eng\\Quick.chm", "C:\\App\\Help\\Ger\\QXG.chm");
    // "lang(e):" switches the second path to Eng\QXE.chm, a plain topic uses that path as it is,
    // and an "HLP_" topic becomes an anchor in the first path's qhelp.htm. An empty topic opens
    // the first file itself.
    struct Case {
        const char* topic;
        const char* address;
    } cases[] = {
        {"lang(e):start", "mk:@MSITStore:C:\\App\\Help\\Eng\\QXE.chm::/start"},
        {"start", "mk:@MSITStore:C:\\App\\Help\\Ger\\QXG.chm::/start"},
        {"HLP_Print", "mk:@MSITStore:C:\\App\\Help\\Eng\\Quick.chm::/qhelp.htm#HLP_Print"},
        {"", "mk:@MSITStore:C:\\App\\Help\\Eng\\Quick.chm"},
    };
    for (const auto& c : cases) {
        auto seen = Ask(c.topic);
        ASSERT_EQ(seen.size(), 1u) << c.topic;
        EXPECT_EQ(seen[0].kind, HelpRequest::Kind::Topic);
        EXPECT_EQ(seen[0].address, c.address) << c.topic;
    }
    ContextHelpManager::SetHelpPrefix("q.chm", "C:\\App\\Help\\Eng\\QXE.chm");
    EXPECT_EQ(Ask("lang(g):x")[0].address, "mk:@MSITStore:C:\\App\\Help\\Ger\\QXG.chm::/x");

    // While set, the override replaces whatever topic is asked for.
    ContextHelpManager::SetOverrideHelp("menu");
    EXPECT_EQ(Ask("other")[0].address, "mk:@MSITStore:C:\\App\\Help\\Eng\\QXE.chm::/menu");
    ContextHelpManager::ClearOverrideHelp();
    EXPECT_EQ(Ask("other")[0].address, "mk:@MSITStore:C:\\App\\Help\\Eng\\QXE.chm::/other");
    EXPECT_STREQ(ContextHelpManager::GetOverrideHelp(), "");
}

TEST(ContextHelpManager, DocumentsOnlyInsideTheHelpFolderAndWebOnlyHttp)
{
    std::string help = VivletHome() + "/help";
    std::filesystem::create_directories(help);
    std::ofstream(help + "/manual.rtf") << "doc";
    // This file exists, so its refusal below is due to its place outside the help folder, not to
    // its absence.
    std::ofstream(VivletHome() + "/secret.txt") << "no";
    ContextHelpManager::SetHelpPrefix("q.chm", (help + "\\QXE.chm").c_str());

    auto doc = Ask("file:\\manual.rtf");
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc[0].kind, HelpRequest::Kind::Document);
    EXPECT_TRUE(Ask("file:\\..\\secret.txt").empty());
    EXPECT_TRUE(Ask("file:\\missing.rtf").empty());
    ContextHelpManager::SetHelpPrefix("q.chm", (help + "/QXE.chm").c_str());
    EXPECT_EQ(Ask("file:/manual.rtf").size(), 1u) << "a help path with slashes";
    EXPECT_TRUE(Ask("file:/../secret.txt").empty());

    auto web = Ask("http://example.org/x");
    ASSERT_EQ(web.size(), 1u);
    EXPECT_EQ(web[0].kind, HelpRequest::Kind::Web);
    EXPECT_EQ(Ask("https://example.org/y").size(), 1u);
    // Starting with "http:" is not enough to be passed on as a web address.
    EXPECT_TRUE(Ask("http:javascript:alert(1)").empty());
}
