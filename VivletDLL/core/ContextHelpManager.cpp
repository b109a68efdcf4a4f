/*
 * Turns a topic into one help request and hands it to OpenHelp. The two help file names and the
 * override topic are shared by the whole process, and SetHelpPrefix has to fill the names before
 * ContextHelp can build a complete address. ContextHelp lets a non-empty override win and then
 * branches on the topic's prefix: file and web topics return from their own branch, while the rest
 * become an address inside a compiled help file.
 */
#include "core/ContextHelpManager.h"

#include "TraceLogStd.h"
#include "win32/HelpBackend.h"
#include "win32/PathMapping.h"

#include <filesystem>
#include <string>

CString ContextHelpManager::s_helpFile;
CString ContextHelpManager::s_quickHelpFile;
CString ContextHelpManager::s_overrideTopic;

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A document named by a script opens only when it lies inside the help file's folder.
bool InsideFolder(const std::string& folder, const std::string& document)
{
    std::string nativeFolder, nativeDocument;
    if (!MapPath(folder.c_str(), nativeFolder) || !MapPath(document.c_str(), nativeDocument))
        return false;
    std::error_code ec;
    auto base = std::filesystem::weakly_canonical(nativeFolder, ec);
    auto target = std::filesystem::weakly_canonical(nativeDocument, ec);
    // Comparing whole path components keeps a sibling folder from passing as the base: against
    // /h/Ger, /h/Ger/a.pdf gives a.pdf, while /h/Ger2/a.pdf gives ../Ger2/a.pdf and is refused.
    auto rel = target.lexically_relative(base);
    return !ec && !rel.empty() && *rel.begin() != ".." && std::filesystem::is_regular_file(target, ec);
}

} // namespace

void ContextHelpManager::SetHelpPrefix(CString quickHelpFile, CString helpFile)
{
    s_quickHelpFile = quickHelpFile;
    s_helpFile = helpFile;
}

// The topic stays in force over later ContextHelp calls until it is cleared; an empty topic counts
// as no override.
void ContextHelpManager::SetOverrideHelp(CString topic)
{
    s_overrideTopic = topic;
}

void ContextHelpManager::ClearOverrideHelp()
{
    s_overrideTopic.Empty();
}

CString ContextHelpManager::GetOverrideHelp()
{
    return s_overrideTopic;
}

void ContextHelpManager::ContextHelp(const char* requested)
{
    TraceLog writer(1);
    writer.Format(-1, "ContextHelpManager::ContextHelp called with \"%s\"", requested ? requested : "");
    std::string topic = s_overrideTopic.IsEmpty() ? (requested ? requested : "") : static_cast<const char*>(s_overrideTopic);
    std::string address;
    if (topic.empty()) {
        address = static_cast<const char*>(s_quickHelpFile);
    } else if (StartsWith(topic, "file:")) {
        std::string helpFile = static_cast<const char*>(s_helpFile);
        // Paths may use either separator.
        size_t cut = helpFile.find_last_of("\\/");
        std::string folder = helpFile.substr(0, cut == std::string::npos ? 0 : cut);
        // The folder ends before its last separator, so the topic has to bring one: with the help
        // file C:\Help\QXG.chm, "file:/a.pdf" gives C:\Help/a.pdf.
        std::string document = folder + topic.substr(5);
        if (InsideFolder(folder, document))
            OpenHelp({HelpRequest::Kind::Document, document});
        else
            writer.Format(-1, "ContextHelpManager::ContextHelp refuses \"%s\" outside the help folder", document.c_str());
        return;
    } else if (StartsWith(topic, "http:") || StartsWith(topic, "https:")) {
        if (!OpenHelp({HelpRequest::Kind::Web, topic}))
            writer.Format(-1, "ContextHelpManager::ContextHelp refuses the address \"%s\"", topic.c_str());
        return;
    } else {
        address = StartsWith(topic, "HLP_") ? std::string(s_quickHelpFile) + "::/qhelp.htm#" + topic
                                            : std::string(s_helpFile) + "::/" + topic;
        // The language switch works on the finished address. With the help file
        // C:\Help\Ger\QXG.chm, "lang(e):a.htm" first gives C:\Help\Ger\QXG.chm::/lang(e):a.htm and
        // ends as C:\Help\Eng\QXE.chm::/a.htm.
        if (StartsWith(topic, "lang(e):")) {
            for (const char* other : {"Fre\\QXF.chm", "Ita\\QXI.chm", "Ger\\QXG.chm"})
                ReplaceAll(address, other, "Eng\\QXE.chm");
            ReplaceAll(address, "lang(e):", "");
        } else if (StartsWith(topic, "lang(g):")) {
            for (const char* other : {"Fre\\QXF.chm", "Ita\\QXI.chm", "Eng\\QXE.chm"})
                ReplaceAll(address, other, "Ger\\QXG.chm");
            ReplaceAll(address, "lang(g):", "");
        }
    }
    address = "mk:@MSITStore:" + address;
    OpenHelp({HelpRequest::Kind::Topic, address});
    writer.Format(-1, "ContextHelpManager::ContextHelp run HtmlHelp with \"%s\"", address.c_str());
}
