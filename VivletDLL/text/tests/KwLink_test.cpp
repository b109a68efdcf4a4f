/*
 * Exercises link objects and the RTF and HTML that a FormattedTextApplication makes of them. A
 * link is built with setters, its window options through the object GetBrowser returns, then
 * compared, copied or exported. RTF text is also imported back into new links, so the two
 * directions check each other. Every test builds its own objects and needs no order among tests,
 * but inside a test the steps build on the state left by the ones before.
 */
#include "text/KwLink.h"

#include "text/FormattedText.h"
#include "text/FormattedTextApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Browser = KwLink::KwLinkInNewBrowser;

// Builds a link whose browser options are untouched, so two results for one target compare equal
// until a caller changes one of them.
std::unique_ptr<KwLink> Link(const char* target)
{
    auto link = std::make_unique<KwLink>();
    link->SetLink(KwString(target));
    return link;
}

// Exposes the protected codecs and setters of the host context.
class Application : public FormattedTextApplication {
public:
    using FormattedTextApplication::ExportBrowserOptionsHTML;
    using FormattedTextApplication::RemoveLinkAttributes;
    using FormattedTextApplication::SetLinkAttributes;
};

class OtherLink : public KwLink {
public:
    void* GetIDAdress() override
    {
        // Only the address matters, not the value: a static has one address for the whole run and
        // shares it with no other object, which makes it a unique mark for this kind of link.
        static char kind;
        return &kind;
    }
};

} // namespace

TEST(KwLink, OptionsCountOnlyForANewBrowserThatHasThem)
{
    KwLink link;
    Browser* b = link.GetBrowser();
    EXPECT_TRUE(link.HasNoLink());
    EXPECT_TRUE(link.IsEqual(nullptr));
    EXPECT_FALSE(b->OpensNewBrowser());
    // Each start value is the opposite of what is expected below, so the checks prove that the
    // call writes all four outputs even when it returns false.
    int w = 0, h = 0;
    bool border = true, noResize = false;
    EXPECT_FALSE(b->GetBrowserSize(w, h, border, noResize));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_FALSE(border);
    EXPECT_TRUE(noResize);

    // Setting an option creates the option set and turns the new browser on, even when the value
    // is false.
    b->SetResizable(false);
    EXPECT_TRUE(b->HasBrowserOptions());
    EXPECT_TRUE(b->OpensNewBrowser());
    EXPECT_FALSE(b->IsResizable());

    // A width of -1 counts as unset, so there is no size to report although the height of 300 is
    // valid.
    b->SetBrowserSize(-1, 300, true, false);
    EXPECT_FALSE(b->GetBrowserSize(w, h, border, noResize));
    EXPECT_TRUE(border) << "the flags are stored either way";
    b->SetBrowserSize(400, 300, true, false);
    EXPECT_TRUE(b->GetBrowserSize(w, h, border, noResize));
    EXPECT_EQ(w, 400);
    EXPECT_FALSE(noResize);

    b->SetBrowserName("win");
    // Switching the new browser off discards the name and the options for good; switching it on
    // again starts with none.
    b->SetNewBrowser(false);
    EXPECT_TRUE(b->GetBrowserName().IsEmpty());
    b->SetNewBrowser(true);
    EXPECT_FALSE(b->HasBrowserOptions());
    bool m, t, a, s;
    EXPECT_FALSE(b->GetBars(m, t, a, s));
    // A null pointer means "leave this bar alone", so four of them must not create an option set.
    b->SetBars(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(b->HasBrowserOptions());
}

TEST(KwLink, LinksAreEqualByKindTargetAndBrowser)
{
    auto a = Link("http://x");
    auto b = Link("http://x");
    EXPECT_TRUE(a->IsEqual(b.get()));
    // Kind and target still match here; the differing window names alone make the links unequal.
    b->GetBrowser()->SetBrowserName("one");
    a->GetBrowser()->SetBrowserName("two");
    EXPECT_FALSE(a->IsEqual(b.get()));
    // The copy takes the window name "two" along with the target, and the caller owns it.
    std::unique_ptr<KwLink> copy(a->Copy());
    EXPECT_TRUE(copy->IsEqual(a.get()));
    // Targets are compared with regard to case.
    EXPECT_FALSE(Link("http://X")->IsEqual(Link("http://x").get()));

    OtherLink other;
    other.SetLink(KwString("http://x"));
    EXPECT_FALSE(other.IsEqual(Link("http://x").get()));
    // A link accepts another link's contents only from its own kind. The throw must come before
    // anything is changed, which the unchanged target shows.
    EXPECT_THROW(copy->SetLink(&other), KwLink::KindMismatch);
    EXPECT_EQ(std::string(copy->GetLink()), "http://x");
    // The cast selects the overload that takes a link; a null source leaves the target as it was.
    copy->SetLink(static_cast<KwLink*>(nullptr));
    EXPECT_EQ(std::string(copy->GetLink()), "http://x");
}

TEST(FormattedTextApplication, LinkAttributesComeFromTheTextOrTheDefault)
{
    Application app;
    FormattedText t(&app);
    bool isDefault = false;
    // With no text to look up, the default attributes are returned and flagged as such.
    app.GetLinkAttributes(nullptr, &isDefault);
    EXPECT_TRUE(isDefault);

    FormattedTextApplication::LinkAttributes own;
    own.colors[0] = 0x112233;
    own.colors[3] = 0x445566;
    own.underlines[3] = false;
    app.SetLinkAttributes(&t, own);
    EXPECT_EQ(app.GetLinkAttributes(&t, &isDefault).colors[0], 0x112233);
    EXPECT_FALSE(isDefault);
    app.SetDisplayedLinkMode(3);
    EXPECT_EQ(app.GetDisplayedLinkColor(&t), 0x112233) << "entry 3 is not enabled";
    // The enabled flags sit one place lower than the colours: enabled[2] switches on entry 3. Mode
    // 3 now yields 0x445566, where before it fell back to entry 0 and gave 0x112233.
    own.enabled[2] = true;
    app.SetLinkAttributes(&t, own);
    EXPECT_EQ(app.GetDisplayedLinkColor(&t), 0x445566);
    EXPECT_FALSE(app.GetDisplayedLinkUnderline(&t));
    app.RemoveLinkAttributes(&t);
    EXPECT_EQ(app.GetDisplayedLinkColor(&t), 0);
    EXPECT_TRUE(app.GetDisplayedLinkUnderline(&t));

    // A text created without an application cannot hold attributes of its own, so the set call has
    // no effect and the default is still reported.
    FormattedText unserved(nullptr);
    app.SetLinkAttributes(&unserved, own);
    app.GetLinkAttributes(&unserved, &isDefault);
    EXPECT_TRUE(isDefault);
}

TEST(FormattedTextApplication, RtfLinkInstructionsRoundTripTheirBrowser)
{
    FormattedTextApplication app;
    struct Case {
        const char* what;
        void (*make)(KwLink&);
        // The expected text holds two backslashes before the t, because the switch's own backslash
        // is escaped for RTF as well.
        const char* exported;
    } cases[] = {
        { "plain", [](KwLink& l) { l.SetLink(KwString("T")); }, "\"T\"" },
        { "named window",
            [](KwLink& l) {
                l.SetLink(KwString("T"));
                l.GetBrowser()->SetBrowserName("W");
            },
            "\"T\" \\\\t\"W\"" },
        { "unnamed window",
            [](KwLink& l) {
                l.SetLink(KwString("T"));
                l.GetBrowser()->SetNewBrowser(true);
            },
            "\"T\" \\\\t\"_blank\"" },
        { "special characters",
            [](KwLink& l) {
                // One character for each escape: the backslash is doubled, braces get a backslash,
                // the quote becomes %22 so that it cannot end the quoted target, and byte 0xE4
                // becomes \'e4.
                l.SetLink(KwString("a\\b{c}\"d\xE4"));
                l.GetBrowser()->SetBrowserName("w\"");
            },
            "\"a\\\\b\\{c\\}%22d\\'e4\" \\\\t\"w%22\"" },
    };
    for (const auto& c : cases) {
        KwLink link;
        c.make(link);
        EXPECT_EQ(std::string(app.ExportLinkRTF(&link)), c.exported) << c.what;
    }
    EXPECT_TRUE(app.ExportLinkRTF(nullptr).IsEmpty());

    // What the reader hands back after the RTF escapes are undone.
    std::unique_ptr<KwLink> named(app.ImportLinkRTF("\"T\" \\t\"W\""));
    EXPECT_EQ(std::string(named->GetLink()), "T");
    EXPECT_EQ(std::string(named->GetBrowser()->GetBrowserName()), "W");
    // The switch is also understood with its backslash still doubled, and _blank in capitals still
    // means a new browser without a name.
    std::unique_ptr<KwLink> blank(app.ImportLinkRTF("\"T\" \\\\t\"_BLANK\""));
    EXPECT_TRUE(blank->GetBrowser()->OpensNewBrowser());
    EXPECT_TRUE(blank->GetBrowser()->GetBrowserName().IsEmpty());
    // Without an opening quote the target is not read and the switch after it is ignored, yet the
    // result is an empty link and not null.
    std::unique_ptr<KwLink> unquoted(app.ImportLinkRTF("T \\t\"W"));
    EXPECT_TRUE(unquoted->HasNoLink());
    EXPECT_FALSE(unquoted->GetBrowser()->OpensNewBrowser());

    // Options travel as a parameter list; missing positions read as (0, 0).
    KwLink sized;
    sized.SetLink(KwString("T"));
    sized.GetBrowser()->SetBrowserSize(640, 480, true, false);
    sized.GetBrowser()->SetScrollbars(true);
    KwString instruction = app.ExportLinkRTF(&sized);
    std::string text(instruction);
    // Line breaks are written as escapes, which a reader of the RTF gives back as the bytes.
    EXPECT_NE(text.find("\\\\w\"PosX=-1;\\'0d\\'0aPosY=-1;\\'0d\\'0aWidth=640;"), std::string::npos) << text;
    // Each escaped line break is 8 characters long and becomes 2 bytes. The replacement does not
    // contain the pattern, so the loop ends.
    for (size_t at; (at = text.find("\\'0d\\'0a")) != std::string::npos;)
        text.replace(at, 8, "\r\n");
    std::unique_ptr<KwLink> back(app.ImportLinkRTF(KwString(text.c_str())));
    int w, h, x, y;
    bool border, noResize;
    EXPECT_TRUE(back->GetBrowser()->GetBrowserSize(w, h, border, noResize));
    EXPECT_EQ(w, 640);
    EXPECT_TRUE(border);
    EXPECT_TRUE(back->GetBrowser()->HasScrollbars());
    // The exported PosX=-1 and PosY=-1 come back as "unset", unlike a list that leaves the
    // positions out, as below.
    EXPECT_FALSE(back->GetBrowser()->GetBrowserPos(x, y)) << "an unset position stays unset";
    std::unique_ptr<KwLink> noPos(app.ImportLinkRTF("\"T\" \\t\"W\" \\w\"Width=5;\r\nHeight=6;\r\n\""));
    EXPECT_TRUE(noPos->GetBrowser()->GetBrowserPos(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(FormattedTextApplication, HtmlAnchorsEscapeWhatTheyQuote)
{
    Application app;
    KwLink link;
    link.SetLink(KwString("a.html?x=1&y=\"2\""));
    // With false the result is a complete attribute with & and quotes escaped; with true it is the
    // bare target, unescaped.
    EXPECT_EQ(std::string(app.ExportLinkHTML(&link, false)), "href=\"a.html?x=1&amp;y=&quot;2&quot;\"");
    EXPECT_EQ(std::string(app.ExportLinkHTML(&link, true)), "a.html?x=1&y=\"2\"");
    link.GetBrowser()->SetNewBrowser(true);
    EXPECT_EQ(std::string(app.ExportLinkHTML(&link, false)),
        "href=\"a.html?x=1&amp;y=&quot;2&quot;\" target=\"_blank\"");

    KwLink window;
    window.SetLink(KwString("p.html"));
    window.GetBrowser()->SetBrowserName("w'<");
    // An option beyond the name adds the onClick script. The name w'< is then escaped for two
    // places: as entities in target, and as \x27 and \x3c in the script, where an entity would
    // turn back into a quote and end the string.
    window.GetBrowser()->SetDependent(true);
    EXPECT_EQ(std::string(app.ExportLinkHTML(&window, false)),
        "href=\"p.html\" target=\"w&#39;&lt;\" onClick=\"window.open(&#39;&#39;,&#39;w\\x27\\x3c&#39;,"
        "&#39;resizable=no,scrollbars=no,dependent=yes&#39;).focus()\"");

    KwString name, features;
    KwLink bare;
    // Options without a window name get the name MyWindow. Resizable is listed as "no" though it
    // was not set, while dependent is left out here.
    bare.GetBrowser()->SetScrollbars(true);
    ASSERT_TRUE(app.ExportBrowserOptionsHTML(bare.GetBrowser(), name, features));
    EXPECT_EQ(std::string(name), "MyWindow");
    EXPECT_EQ(std::string(features), "resizable=no,scrollbars=yes");
}
