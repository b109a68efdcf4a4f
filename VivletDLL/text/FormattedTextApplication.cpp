/*
 * Keeps the served texts with optional link attributes of their own, tells them when the look of
 * links changes, and converts links to RTF and HTML and back from RTF. A change to the default, to
 * one text's attributes or to the link mode is stored first and then announced, so a text that
 * asks during the announcement gets the new values. The exporters write the target first and
 * append what the browser options methods yield; the RTF importer reads that notation back. A text
 * must be added before it can have its own attributes, which are owned here while the text is not.
 */
#include "text/FormattedTextApplication.h"

#include "core/Parameter.h"
#include "mfc/CString.h"
#include "text/FormattedText.h"
#include "text/HTMLControls.h"
#include "win32/CodePoint.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

FormattedTextApplication defaultApplication;

// A text inside a quoted part of an RTF field instruction: RTF's special characters as their
// tokens, the double quote, which the notation cannot escape, as %22, and control characters as
// hexadecimal escapes, since a reader passes over raw line breaks.
KwString RtfQuoted(const KwString& text)
{
    KwString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        char c = text[i];
        if (c == '"') {
            out += "%22";
        } else if (const char* token = FormattedText::GetSpecialCharToken(c)) {
            out += token;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            // With c below 0x20 the first digit is 0 or 1, so byte 0x1f gives \'1f; the closing 0
            // ends the string for the append.
            const char escape[] = { '\\', '\'', hex[(c >> 4) & 15], hex[c & 15], 0 };
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

// A text inside a double-quoted attribute value; the bytes no HTML parser takes are left out.
KwString HtmlEscaped(const KwString& text)
{
    KwString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        // The code point behind the byte decides, not the raw byte value.
        if (html::IsControl(AnsiCodePoint(static_cast<unsigned char>(text[i]))))
            continue;
        switch (char c = text[i]) {
        // Each input byte is looked at once, so the ampersands of the entities written here are
        // not escaped again.
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A text inside a single-quoted script string: quotes, backslash, angle brackets and control
// bytes (those of Windows-1252 too) as \xHH.
KwString ScriptEscaped(const KwString& text)
{
    KwString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The test for c < 0x20 must stay in front: strchr also finds the terminator, so it would
        // match a 0 byte.
        if (c < 0x20 || html::IsControl(AnsiCodePoint(c)) || std::strchr("\\'\"<>", c)) {
            char hex[8];
            // Two digits are always written because a script reads exactly two after \x: an
            // apostrophe becomes \x27, and a digit that follows it stays text.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The text between the double quote at or after `from` and the next one; `from` moves behind
// the closing quote. False when there is no such pair.
bool NextQuoted(const KwString& text, int& from, KwString& value)
{
    // For "ab" with `from` at 0 the quotes are found at 0 and 3, the value is the 2 characters
    // from 1, and `from` becomes 4. Without a pair, `from` and `value` keep what they held.
    int open = text.Find('"', from);
    if (open < 0)
        return false;
    int close = text.Find('"', open + 1);
    if (close < 0)
        return false;
    value = text.Mid(open + 1, close - open - 1);
    from = close + 1;
    return true;
}

} // namespace

FormattedTextApplication::FormattedTextApplication() = default;

FormattedTextApplication::~FormattedTextApplication()
{
    // Texts still served must lose their pointer to this object before it goes. The loop stands on
    // the list itself, so nothing called from here may remove a text from it.
    for (Served& served : m_texts) {
        served.text->ClearFormattedTextApplication();
        delete served.override;
    }
}

FormattedTextApplication* FormattedTextApplication::GetDefault()
{
    return &defaultApplication;
}

CString FormattedTextApplication::GetClearpixelTag(int, bool)
{
    return CString();
}

// Searches in order and yields null for an unserved text. The pointer leads into a list node, so
// it survives additions and removals of other texts but not the removal of this one.
FormattedTextApplication::Served* FormattedTextApplication::Find(FormattedText* text)
{
    for (Served& served : m_texts)
        if (served.text == text)
            return &served;
    return nullptr;
}

void FormattedTextApplication::Notify(FormattedText* text)
{
    text->LinkAttributesChanged();
}

void FormattedTextApplication::NotifyAll(bool onlyDefault)
{
    // A notified text may add or remove texts, which could invalidate a walk over m_texts, so the
    // pointers are copied first. Each is looked up again before its turn: if A's notification
    // removes B, Find(B) gives null and B is never dereferenced.
    std::vector<FormattedText*> texts;
    for (const Served& served : m_texts)
        texts.push_back(served.text);
    for (FormattedText* text : texts)
        if (const Served* served = Find(text); served && !(onlyDefault && served->override))
            Notify(text);
}

bool FormattedTextApplication::AddFormattedText(FormattedText* text)
{
    // A second entry for the same text would survive one removal and leave a stale pointer behind.
    if (!text || Find(text))
        return false;
    // Without an override the text follows the default from the start; it is not notified here.
    m_texts.push_back({ text, nullptr });
    return true;
}

bool FormattedTextApplication::RemoveFormattedText(FormattedText* text)
{
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it) {
        if (it->text == text) {
            // Served has no destructor, so the override must be freed before its entry is erased.
            delete it->override;
            m_texts.erase(it);
            return true;
        }
    }
    return false;
}

void FormattedTextApplication::SetLinkAttributes(LinkAttributes attributes)
{
    m_defaultLinkAttributes = attributes;
    // Texts with an override see no change from a new default and are passed over.
    NotifyAll(true);
}

void FormattedTextApplication::SetLinkAttributes(FormattedText* text, LinkAttributes attributes)
{
    Served* served = Find(text);
    if (!served)
        return;
    // An override that exists is overwritten in place, so one text never holds two allocations.
    if (!served->override)
        served->override = new LinkAttributes;
    *served->override = attributes;
    // Notification comes last, because the text may remove itself in response and `served` would
    // then dangle.
    Notify(text);
}

void FormattedTextApplication::RemoveLinkAttributes(FormattedText* text)
{
    Served* served = Find(text);
    // Without an override nothing changes for the text, so it is not notified.
    if (!served || !served->override)
        return;
    delete served->override;
    // Cleared before the notification, so a text that reads its attributes in response gets the
    // default rather than freed memory.
    served->override = nullptr;
    Notify(text);
}

FormattedTextApplication::LinkAttributes FormattedTextApplication::GetLinkAttributes(FormattedText* text,
    bool* isDefault)
{
    // A null or unserved text is answered with the default, and isDefault is then true. The result
    // is a copy, so changing it affects nothing here.
    Served* served = text ? Find(text) : nullptr;
    bool own = served && served->override;
    if (isDefault)
        *isDefault = !own;
    return own ? *served->override : m_defaultLinkAttributes;
}

void FormattedTextApplication::SetDisplayedLinkMode(TextLinkMode mode)
{
    m_linkMode = mode;
    // The mode picks the entry for overrides and default alike, so every served text is told.
    NotifyAll(false);
}

long FormattedTextApplication::GetDisplayedLinkColor(FormattedText* text)
{
    LinkAttributes a = GetLinkAttributes(text, nullptr);
    // enabled[] has no flag for entry 0, so entry 3 is governed by enabled[2]. In mode 3 with that
    // flag off, entry 0 is used.
    return m_linkMode == 3 && a.enabled[2] ? a.colors[3] : a.colors[0];
}

bool FormattedTextApplication::GetDisplayedLinkUnderline(FormattedText* text)
{
    LinkAttributes a = GetLinkAttributes(text, nullptr);
    return m_linkMode == 3 && a.enabled[2] ? a.underlines[3] : a.underlines[0];
}

KwString FormattedTextApplication::ExportLinkRTF(KwLink* link)
{
    if (!link || link->HasNoLink())
        return KwString();
    // The target has to come first, as ImportLinkRTF takes the first quoted value for it.
    KwString s = "\"" + RtfQuoted(link->GetLink()) + "\"";
    KwString name, options;
    if (ExportBrowserOptionsRTF(link->GetBrowser(), name, options)) {
        // The output holds two backslashes before the letter: target a.htm in window x gives
        // "a.htm" \\t"x".
        s += " \\\\t\"" + RtfQuoted(name) + "\"";
        if (!options.IsEmpty())
            s += " \\\\w\"" + RtfQuoted(options) + "\"";
    }
    return s;
}

bool FormattedTextApplication::ExportBrowserOptionsRTF(KwLink::KwLinkInNewBrowser* b, KwString& name,
    KwString& options)
{
    if (!b || !b->OpensNewBrowser())
        return false;
    name = b->GetBrowserName();
    // An unnamed window is written as _blank, which ImportBrowserOptionsRTF turns back into an
    // empty name.
    if (name.IsEmpty())
        name = "_blank";
    if (!b->HasBrowserOptions())
        return true;
    int x, y, width, height;
    bool useAsBorder, noResize, menubar, toolbar, addressbar, statusbar;
    b->GetBrowserPos(x, y);
    b->GetBrowserSize(width, height, useAsBorder, noResize);
    b->GetBars(menubar, toolbar, addressbar, statusbar);
    Parameter list("");
    list.Set("PosX", x);
    list.Set("PosY", y);
    list.Set("Width", width);
    list.Set("Height", height);
    list.Set("UseAsBorder", useAsBorder);
    list.Set("NoResizeAfterOpen", noResize);
    list.Set("Resizable", b->IsResizable());
    list.Set("Scrollbars", b->HasScrollbars());
    list.Set("Dependent", b->IsDependent());
    list.Set("Menubar", menubar);
    list.Set("Toolbar", toolbar);
    // This key is spelled the same way in ImportBrowserOptionsRTF; changing it on one side only
    // would lose the setting.
    list.Set("Adressbar", addressbar);
    list.Set("Statusbar", statusbar);
    options = static_cast<KwString>(list);
    return true;
}

KwLink* FormattedTextApplication::ImportLinkRTF(KwString s)
{
    auto* link = new KwLink;
    int at = 0;
    KwString target;
    if (!NextQuoted(s, at, target)) {
        // Without a quoted target the caller still gets a link, with an empty target, and not
        // null.
        link->SetLink(KwString());
        return link;
    }
    link->SetLink(target);
    KwString rest = s.Mid(at), name, options;
    bool found = false;
    // Each switch: a blank, one or two backslashes, the letter and a quoted value.
    while (!rest.IsEmpty()) {
        int from = 0;
        KwString value;
        // The next quoted value is fetched first and the characters before it are judged
        // afterwards. Each round consumes at least the two quotes, so the loop ends.
        if (!NextQuoted(rest, from, value))
            break;
        const char* r = rest;
        if (r[0] == ' ') {
            int slashes = r[1] == '\\' ? (r[2] == '\\' ? 2 : 1) : 0;
            // For \\t"x" after a blank, slashes is 2 and letter points to r[3], the t, with the
            // quote right behind it. Anything else in front of the value makes it an unknown
            // switch, which is skipped together with its value.
            const char* letter = r + 1 + slashes;
            if (slashes && letter[1] == '"' && (letter[0] == 't' || letter[0] == 'w')) {
                (letter[0] == 't' ? name : options) = value;
                found = true;
            }
        }
        rest = rest.Mid(from);
    }
    if (found)
        ImportBrowserOptionsRTF(link->GetBrowser(), name, options);
    return link;
}

void FormattedTextApplication::ImportBrowserOptionsRTF(KwLink::KwLinkInNewBrowser* b, KwString name,
    KwString options)
{
    b->SetBrowserName(name.CompareNoCase("_BLANK") == 0 ? KwString() : name);
    // Old options are dropped before the early return, so an empty options string leaves none
    // behind.
    b->ClearBrowserOptions();
    if (options.IsEmpty())
        return;
    Parameter list(options);
    bool bars[4] = { list.GetBool("Menubar"), list.GetBool("Toolbar"), list.GetBool("Adressbar"),
        list.GetBool("Statusbar") };
    b->SetBrowserPos(list.GetInt("PosX", 0), list.GetInt("PosY", 0));
    b->SetBrowserSize(list.GetInt("Width", 0), list.GetInt("Height", 0), list.GetBool("UseAsBorder"),
        list.GetBool("NoResizeAfterOpen"));
    b->SetResizable(list.GetBool("Resizable"));
    b->SetScrollbars(list.GetBool("Scrollbars"));
    b->SetDependent(list.GetBool("Dependent"));
    b->SetBars(&bars[0], &bars[1], &bars[2], &bars[3]);
}

KwString FormattedTextApplication::ExportLinkHTML(KwLink* link, bool urlOnly)
{
    if (!link || link->HasNoLink())
        return KwString();
    KwString url = link->GetLink();
    // The bare target is returned unescaped; only the attribute forms go through HtmlEscaped.
    if (urlOnly)
        return url;
    KwString target, features;
    KwString href = "href=\"" + HtmlEscaped(url) + "\"";
    if (!ExportBrowserOptionsHTML(link->GetBrowser(), target, features))
        return href;
    KwString s = href + " target=\"" + HtmlEscaped(target) + "\"";
    if (!features.IsEmpty()) {
        // The script opens or finds the window by name with the wanted features, and the anchor
        // then loads its href there through the target attribute, so both must carry the same
        // name.
        KwString script = "window.open('','" + ScriptEscaped(target) + "','" + ScriptEscaped(features) + "').focus()";
        // Escaped twice because it is read twice: the HTML parser decodes the attribute, then the
        // script engine reads the strings. The script's own quotes become &#39; here.
        s += " onClick=\"" + HtmlEscaped(script) + "\"";
    }
    return s;
}

bool FormattedTextApplication::ExportBrowserOptionsHTML(KwLink::KwLinkInNewBrowser* b, KwString& name,
    KwString& features)
{
    if (!b || !b->OpensNewBrowser())
        return false;
    name = b->GetBrowserName();
    if (!b->HasBrowserOptions()) {
        if (name.IsEmpty())
            name = "_blank";
        features.Empty();
        return true;
    }
    // With options a real name is needed: _blank would make the anchor open another window instead
    // of using the one the script opened.
    if (name.IsEmpty())
        name = "MyWindow";
    KwString collected, item;
    int x, y, width, height;
    bool useAsBorder, noResize;
    if (b->GetBrowserPos(x, y)) {
        item.Format("screenX=%d,screenY=%d,", x, y);
        collected += item;
    }
    // The size is written only when useAsBorder is set as well.
    if (b->GetBrowserSize(width, height, useAsBorder, noResize) && useAsBorder) {
        item.Format("width=%d,height=%d,", width, height);
        collected += item;
    }
    if (!b->IsResizable())
        collected += "resizable=no,";
    collected += b->HasScrollbars() ? "scrollbars=yes," : "scrollbars=no,";
    bool menubar, toolbar, addressbar, statusbar;
    if (b->GetBars(menubar, toolbar, addressbar, statusbar)) {
        if (menubar)
            collected += "menubar=yes,";
        if (toolbar)
            collected += "toolbar=yes,";
        if (addressbar)
            collected += "locationbar=yes,";
        if (statusbar)
            collected += "statusbar=yes,";
    }
    if (b->IsDependent())
        collected += "dependent=yes,";
    // Every item ends in a comma and the scrollbars item is always present, so there is one to
    // cut. Position 10, 20 on a resizable window with nothing else gives
    // screenX=10,screenY=20,scrollbars=no.
    features = collected.Left(collected.GetLength() - 1);
    return true;
}
