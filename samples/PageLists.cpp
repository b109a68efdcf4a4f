#include "PageLists.h"

#include "SamplePanel.h"
#include "SampleProject.h"

#include "ButtonRecords.h"
#include "ElementCommandRecords.h"
#include "PageElementRecords.h"
#include "PageRecords.h"
#include "ProjectRecords.h"
#include "ScriptRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

namespace Sample {

namespace {

using Step = std::function<void(ArchiveWriter&)>;

struct ListedPage {
    std::string name;
    // The sample's page class, or empty for the engine's own page.
    const char* className = "";
    std::vector<Step> steps;
    // The pages the buttons the steps show call, a button a step.
    std::vector<std::string> buttons;
};

// The name of the page's button of that place among its buttons.
std::string ButtonName(size_t index)
{
    return "Button" + std::to_string(index);
}

// The marks after a page's name that give it one of the sample's classes.
struct ClassMark {
    const char* mark;
    const char* className;
};
const ClassMark kClassMarks[] = {{" (F)", "SampleFarewellPage"}, {" (W)", kWelcomeClass}};

// The most rounds a "posts" step takes, which keeps a list's archive small.
constexpr int kMostPosts = 10000;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool ReadStep(const std::string& text, ListedPage& page, Step& step)
{
    std::istringstream words(text);
    std::string verb, argument;
    words >> verb >> argument;
    if (verb == "button") {
        const std::string button = ButtonName(page.buttons.size());
        page.buttons.push_back(argument);
        step = [button](ArchiveWriter& w) { WriteDynaButtonCom(w, button.c_str()); };
    } else if (verb == "sound") {
        step = [](ArchiveWriter& w) {
            WriteDynaStartSound(w, kChime);
            WriteDynaWaitSound(w, kChime);
        };
    } else if (verb == "gosub" || verb == "goto") {
        const char* kind = verb == "gosub" ? "DynaGosub" : "DynaGoto";
        step = [kind, argument](ArchiveWriter& w) { WriteDynaJump(w, kind, argument.c_str()); };
    } else if (verb == "return") {
        step = [](ArchiveWriter& w) { WriteDynaReturn(w); };
    } else if (verb == "finish") {
        step = [argument](ArchiveWriter& w) { WriteDynaCall(w, "Finish", argument.c_str()); };
    } else if (verb == "wait") {
        const int delay = std::atoi(argument.c_str());
        step = [delay](ArchiveWriter& w) { WriteDynaWait(w, delay); };
    } else if (verb == "posts") {
        const int count = std::atoi(argument.c_str());
        if (count < 1 || count > kMostPosts)
            return false;
        step = [count](ArchiveWriter& w) {
            for (int i = 0; i < count; ++i) {
                WriteDynaWait(w, 0);
                WriteDynaWait(w, -1);
            }
        };
    } else if (verb == "panel") {
        step = [argument](ArchiveWriter& w) { WriteDynaCall(w, "OpenPanel", argument.c_str()); };
    } else if (verb == "show") {
        step = [](ArchiveWriter& w) { WriteSourceNameCommand(w, "DynaObjectCom", "Photo", 3, 2); };
    } else {
        return false;
    }
    return (verb == "return" || verb == "show" || verb == "sound") == argument.empty();
}

bool ReadPage(const std::string& line, ListedPage& page)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    std::string head = Trimmed(line.substr(0, colon));
    for (const ClassMark& mark : kClassMarks) {
        const size_t length = std::strlen(mark.mark);
        if (head.size() > length && head.compare(head.size() - length, length, mark.mark) == 0) {
            page.className = mark.className;
            head = Trimmed(head.substr(0, head.size() - length));
        }
    }
    page.name = head;
    std::istringstream steps(line.substr(colon + 1));
    for (std::string text; std::getline(steps, text, ';');) {
        if (Trimmed(text).empty())
            continue;
        Step step;
        if (!ReadStep(Trimmed(text), page, step))
            return false;
        page.steps.push_back(step);
    }
    return !page.name.empty();
}

} // namespace

std::vector<uint8_t> PageListArchive(const std::vector<std::string>& lines)
{
    std::vector<ListedPage> pages;
    for (const std::string& line : lines) {
        ListedPage page;
        if (!ReadPage(line, page))
            return {};
        pages.push_back(page);
    }
    if (pages.empty())
        return {};
    ProjectSpec spec;
    spec.name = "Pages";
    spec.firstPage = pages.front().name.c_str();
    spec.libraryNames = {"SamplePages.dll"};
    spec.pages = [&pages](ArchiveWriter& w, ArchiveWriter::Ref project) {
        for (const ListedPage& listed : pages) {
            DynaPageSpec page;
            page.name = listed.name.c_str();
            page.className = listed.className;
            page.project = project;
            page.colorMode = 2;
            page.objects = [](ArchiveWriter& aw) {
                DynaObjectSpec photo;
                photo.name = "Photo";
                photo.seqName = kPhotographName;
                photo.x = kPhotographX;
                photo.y = kPhotographY;
                photo.zOrder = kPhotographZ;
                WriteDynaObject(aw, photo);
            };
            page.buttons = [&listed](ArchiveWriter& aw) {
                for (size_t i = 0; i < listed.buttons.size(); ++i) {
                    const std::string name = ButtonName(i);
                    ButtonSpec button;
                    button.name = name.c_str();
                    button.x = 40 + 60 * static_cast<int>(i % 8);
                    button.y = 40;
                    button.z = 60;
                    button.sequences["InitSeq"] = [&listed, i](ArchiveWriter& bw) {
                        WriteDynaSeq(bw, [&] {
                            WriteDynaWait(bw, 50);
                            WriteDynaJump(bw, "DynaGosub", listed.buttons[i].c_str());
                        });
                    };
                    WriteDynaButton(aw, button);
                }
            };
            page.initSeq = [&listed](ArchiveWriter& aw) {
                WriteDynaSeq(aw, [&] {
                    for (const Step& step : listed.steps)
                        step(aw);
                });
            };
            WriteDynaPage(w, page);
        }
    };
    return WriteProjectArchive(spec);
}

namespace {

// How long the step "sound" waits: the sample's chime; and the rounds of "posts" counted as a
// millisecond (a round, a wait of 0 and one for a posted message, takes a tenth of a millisecond
// on a loaded machine).
constexpr long kSoundMs = 400;
constexpr long kPostsPerMs = 2;

// The pages a line's start asks for: the panels it opens (where its class has panels) and its
// first gosub or goto, unless a return of its class comes before; up to its first wait, or,
// through waits, up to its first wait after a navigation, adding the time waited before the last
// page asked for to waitedMs. Through waits, the page of the only button it shows is asked for
// too where its script never navigates (nothing holds the button's run then).
std::vector<std::string> PagesAsked(const std::string& line, std::string& name, bool throughWaits, long& waitedMs)
{
    ListedPage page;
    if (!ReadPage(line, page))
        return {};
    name = page.name;
    const bool panels = std::strcmp(page.className, kWelcomeClass) == 0;
    const bool finishes = std::strcmp(page.className, kClassMarks[0].className) == 0;
    std::vector<std::string> called;
    bool navigated = false;
    long waited = 0;
    std::istringstream steps(line.substr(line.find(':') + 1));
    for (std::string text; std::getline(steps, text, ';');) {
        std::istringstream words(text);
        std::string verb, argument;
        words >> verb >> argument;
        if (verb == "wait" || verb == "sound" || verb == "posts") {
            if (!throughWaits || navigated)
                break;
            const long given = std::max(0, std::atoi(argument.c_str()));
            waited += verb == "sound" ? kSoundMs : verb == "posts" ? given / kPostsPerMs : given;
            continue;
        }
        const size_t before = called.size();
        if (verb == "panel" && panels && argument != name)
            called.push_back(argument);
        if (!navigated && (verb == "gosub" || verb == "goto"))
            called.push_back(argument);
        if (called.size() != before)
            waitedMs = waited;
        navigated = navigated || verb == "gosub" || verb == "goto" || verb == "return" || (verb == "finish" && finishes);
    }
    if (throughWaits && !navigated && page.buttons.size() == 1)
        called.push_back(page.buttons.front());
    return called;
}

} // namespace

std::vector<std::string> PagesCalledAtStart(const std::string& line, std::string& name)
{
    long waited = 0;
    return PagesAsked(line, name, false, waited);
}

std::vector<std::string> PagesCalledThroughWaits(const std::string& line, std::string& name, long& waitedMs)
{
    waitedMs = 0;
    return PagesAsked(line, name, true, waitedMs);
}

std::vector<std::string> RandomPageList(std::mt19937& random)
{
    // One list in four has its first page queue posted messages for its window while a panel drawn
    // there calls a page: the panel's callee, mostly of the window table, must leave the mother's
    // messages to the mother, whose page asked for after them must start.
    const bool queues = random() % 4 == 0;
    // Plain pages by letter, and the two pages of the window table, which get a window of their own.
    const int letters = (queues ? 3 : 2) + static_cast<int>(random() % 4);
    std::vector<std::string> names;
    for (int i = 0; i < letters; ++i)
        names.push_back(std::string(1, static_cast<char>('A' + i)));
    std::vector<std::string> windowed;
    for (const char* name : {"AboutPage", "EnterNumberPage"})
        if (random() % 2 == 0)
            windowed.push_back(name);
    if (queues && windowed.empty())
        windowed.push_back(random() % 2 ? "AboutPage" : "EnterNumberPage");
    names.insert(names.end(), windowed.begin(), windowed.end());
    const auto count = static_cast<long>(names.size());
    std::vector<std::string> lines;
    for (const std::string& name : names) {
        // The sample's classes: the last page's (F) with its return, the first page's (W) with its panels.
        const long kind = static_cast<long>(random() % 4);
        std::string line = name + (kind == 0 ? " (F):" : kind == 1 ? " (W):" : ":");
        const int steps = 1 + static_cast<int>(random() % 5);
        for (int s = 0; s < steps; ++s) {
            const std::string other = names[static_cast<size_t>(static_cast<long>(random()) % count)];
            switch (random() % 10) {
            case 0:
            case 1:
                line += " gosub " + other + ";";
                break;
            case 2:
                line += " goto " + other + ";";
                break;
            case 3:
                line += " return;";
                break;
            case 4:
                line += " finish " + std::to_string(random() % 5) + ";";
                break;
            case 5: {
                // A wait of 0, one for the page's posted message (-1), or a short time.
                const long wait = static_cast<long>(random() % 4);
                line += " wait " + std::to_string(wait < 2 ? -wait : static_cast<long>(random() % 400)) + ";";
                break;
            }
            case 6:
                line += " panel " + other + ";";
                break;
            case 7:
                line += " sound;";
                break;
            case 8:
                line += " button " + other + ";";
                break;
            default:
                line += " show;";
                break;
            }
        }
        lines.push_back(line);
    }
    if (queues) {
        // The panel waits a moment, so that the mother has queued her messages, and calls; or it
        // calls at once and returns, which it must carry out in that order. The mother then goes
        // to or calls a page only she names, each followed by the steps drawn for it.
        const std::string callee = random() % 4 == 0 ? names[2] : windowed[random() % windowed.size()];
        const size_t mother = lines[0].find(':'), panel = lines[1].find(':');
        lines[0] = names[0] + " (W): panel " + names[1] + "; posts " + std::to_string(1500 + random() % 1500) + ";"
            + (random() % 2 ? " goto " : " gosub ") + "Z;" + lines[0].substr(mother + 1);
        const std::string wait = " wait " + std::to_string(random() % 30) + ";";
        lines[1].insert(panel + 1, random() % 3 == 0 ? " gosub " + callee + "; return;" : wait + " gosub " + callee + ";");
        // No other page names the mother's page, so that only her asking starts it.
        lines.push_back("Z: wait 300;");
    }
    return lines;
}

} // namespace Sample
