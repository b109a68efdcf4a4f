// Random keys for a formatted edit field and the plain text they make. One byte picks each key
// (typing, Enter, Backspace, Delete, caret moves with and without Shift and Ctrl, select all,
// formatting, cut, copy, paste and undo) or a paragraph format a host's buttons give the
// selection (an alignment, bullets on or off); a plain model follows what each key does at the
// field's selection, and a host hook keeps one undo step of what the editor replaced per key.
// After every key the field must end with its empty final paragraph, keep the caret out of it,
// and show the model's text. The editor's property test drives the keys through a page, the keys
// fuzz target straight into the editor; neither needs a test framework here.
#pragma once

#include "text/FormattedText.h"
#include "text/FormattedTextEdit.h"

#include "win32/Clipboard.h"
#include "win32/Input.h"
#include "win32/InputState.h"
#include "win32/Messages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vivlet::test {

struct EditorKey {
    const char* stroke;     // as the page tests write strokes: C- Ctrl, S- Shift, 'x' typed, _ a blank
    unsigned int key;       // the key-down's virtual key, 0 none
    unsigned int character; // the character message that follows it, 0 none
    bool ctrl, shift;
    // A paragraph format instead of a key: 0 to 3 an alignment, 4 bullets off, 5 bullets on.
    int format = -1;
};

enum class KeyKind { Type, Enter, Back, Del, Copy, Cut, Paste, Undo, Format, Other };

// The key a byte picks: its low part the kind, the rest which one. Without undo, the undo kind
// moves the caret instead.
inline const EditorKey& PickKey(uint8_t byte, bool undo, KeyKind& kind)
{
    static const EditorKey typing[] = {{"'a'", 0, 'a', false, false}, {"'b'", 0, 'b', false, false},
                                       {"'_'", 0, ' ', false, false}};
    static const EditorKey enter{"Enter", VK_RETURN, 13, false, false};
    static const EditorKey back{"Back", VK_BACK, 8, false, false};
    static const EditorKey del{"Del", VK_DELETE, 0, false, false};
    static const EditorKey clipboard[] = {{"C-c", 'C', 3, true, false}, {"C-x", 'X', 24, true, false},
                                          {"C-v", 'V', 22, true, false}};
    static const EditorKey undoKey{"C-z", 'Z', 26, true, false};
    // Formatting leaves the text as it is.
    static const EditorKey others[] = {
        {"Left", VK_LEFT, 0, false, false}, {"Right", VK_RIGHT, 0, false, false}, {"Up", VK_UP, 0, false, false},
        {"Down", VK_DOWN, 0, false, false}, {"Home", VK_HOME, 0, false, false}, {"End", VK_END, 0, false, false},
        {"C-Left", VK_LEFT, 0, true, false}, {"C-Right", VK_RIGHT, 0, true, false},
        {"C-Home", VK_HOME, 0, true, false}, {"C-End", VK_END, 0, true, false},
        {"C-Up", VK_UP, 0, true, false}, {"C-Down", VK_DOWN, 0, true, false},
        {"S-Left", VK_LEFT, 0, false, true}, {"S-Right", VK_RIGHT, 0, false, true},
        {"S-Home", VK_HOME, 0, false, true}, {"S-End", VK_END, 0, false, true},
        {"CS-Left", VK_LEFT, 0, true, true}, {"CS-Right", VK_RIGHT, 0, true, true},
        {"CS-Home", VK_HOME, 0, true, true}, {"CS-End", VK_END, 0, true, true},
        {"S-Up", VK_UP, 0, false, true}, {"S-Down", VK_DOWN, 0, false, true},
        {"CS-Up", VK_UP, 0, true, true}, {"CS-Down", VK_DOWN, 0, true, true},
        {"C-a", 'A', 1, true, false}, {"C-b", 'B', 2, true, false}, {"C-i", 'I', 9, true, false},
        {"C-u", 'U', 21, true, false}};
    static const EditorKey formats[] = {{"[left]", 0, 0, false, false, 0}, {"[centre]", 0, 0, false, false, 1},
                                        {"[right]", 0, 0, false, false, 2}, {"[justify]", 0, 0, false, false, 3},
                                        {"[no bullets]", 0, 0, false, false, 4}, {"[bullets]", 0, 0, false, false, 5}};
    const unsigned which = byte / 10u;
    switch (byte % 10u) {
    case 9: kind = KeyKind::Format; return formats[which % 6];
    case 0:
    case 1: kind = KeyKind::Type; return typing[which % 3];
    case 2: kind = KeyKind::Enter; return enter;
    case 3: kind = KeyKind::Back; return back;
    case 4: kind = KeyKind::Del; return del;
    case 5: kind = static_cast<KeyKind>(static_cast<int>(KeyKind::Copy) + which % 3); return clipboard[which % 3];
    case 6:
        if (undo) {
            kind = KeyKind::Undo;
            return undoKey;
        }
        [[fallthrough]];
    default: kind = KeyKind::Other; return others[which % (sizeof others / sizeof others[0])];
    }
}

// Ctrl or Shift down or up in the thread's key state, as the page's message loop leaves it.
inline void HoldKey(unsigned int virtualKey, bool down)
{
    MSG msg{};
    msg.message = down ? WM_KEYDOWN : WM_KEYUP;
    msg.wParam = virtualKey;
    msg.lParam = virtualKey == VK_SHIFT ? 42L << 16 : 29L << 16;
    vivlet::ApplyToKeyState(msg);
}

// Gives the field's selection a paragraph format through the editor: 0-3 an alignment, 4 no
// bullets, 5 bullets.
inline void FormatParagraphs(FormattedTextEdit& editor, int format)
{
    editor.FormatSelection([format](FormattedText::TextAttribute& made, const FormattedText::TextAttribute&) {
        if (format < 4) {
            made.hasAlignment = true;
            made.alignment = format;
        } else {
            made.hasNumbering = true;
            made.numbering = format - 4;
        }
        return true;
    }, 0);
}

// A key handed to the editor as the page hands it on: the key-down, then its character, with
// the modifiers held.
inline void PressInto(FormattedTextEdit& editor, const EditorKey& key)
{
    if (key.ctrl)
        HoldKey(VK_CONTROL, true);
    if (key.shift)
        HoldKey(VK_SHIFT, true);
    bool handled = false;
    if (key.key)
        editor.DispatchKeyboardMessage(WM_KEYDOWN, key.key, 1, handled);
    if (key.character)
        editor.DispatchKeyboardMessage(WM_CHAR, key.character, 1, handled);
    if (key.ctrl)
        HoldKey(VK_CONTROL, false);
    if (key.shift)
        HoldKey(VK_SHIFT, false);
}

inline void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// The text a user sees in a field: every paragraph but the empty final one, end marks as line
// feeds, bullet prefixes left out.
inline std::string VisibleText(FormattedText& t)
{
    std::string out;
    for (int p = 0; p < t.GetNumOfPars(); ++p)
        for (const auto& c : t.GetPar(p)->GetChars())
            if (!c.HasNoVisibleSelection())
                out += static_cast<char>(c.code);
    const int last = t.GetNumOfPars() - 1;
    if (last > 0 && t.GetPar(last)->GetNumOfChars() == 0 && !out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Where a position falls in VisibleText.
inline size_t VisibleOffset(FormattedText& t, FormattedText::Position at)
{
    size_t n = 0;
    for (int p = 0; p < t.GetNumOfPars() && p <= at.paragraph; ++p) {
        const auto& chars = t.GetPar(p)->GetChars();
        const size_t end = p == at.paragraph ? std::min(static_cast<size_t>(std::max(at.index, 0)), chars.size())
                                             : chars.size();
        for (size_t i = 0; i < end; ++i)
            n += !chars[i].HasNoVisibleSelection();
    }
    return n;
}

// The paragraph formats of a text, one a paragraph: alignment, numbering, indents and tab stops.
inline std::string ParagraphFormats(FormattedText& t)
{
    std::string out;
    for (int p = 0; p < t.GetNumOfPars(); ++p) {
        FormattedText::Absatz* P = t.GetPar(p);
        out += "[a" + std::to_string(P->GetAlignment()) + " n" + std::to_string(P->GetNumbering()) + " f" +
               std::to_string(P->GetFirstIndent()) + " l" + std::to_string(P->GetLeftIndent()) + " r" +
               std::to_string(P->GetRightIndent());
        for (const auto& tab : P->GetTabs())
            out += " t" + std::to_string(tab.type) + "@" + std::to_string(tab.pos);
        out += "]";
    }
    return out;
}

// What every edit leaves: an empty final paragraph after an end mark, and the caret outside it.
inline std::string FinalParagraphBroken(FormattedText& t)
{
    const int final = t.GetNumOfPars() - 1;
    if (final < 1)
        return "no end mark before the final paragraph";
    if (t.GetPar(final)->GetNumOfChars() != 0)
        return "the final paragraph holds characters";
    const auto& before = t.GetPar(final - 1)->GetChars();
    if (before.empty() || before.back().code != 10)
        return "no end mark before the final paragraph";
    const FormattedText::Marker m = t.GetMarker(0);
    if (m.start.paragraph >= final)
        return "the caret stands in the final paragraph";
    // Behind the last end mark is the final paragraph too.
    if (m.IsCursor() && m.start.paragraph == final - 1 && m.start.index >= static_cast<int>(before.size()))
        return "the caret stands behind the last end mark";
    return "";
}

// A host that takes every replacement and keeps, for each key, what the replacements took and
// where their text went; Undo puts the last key's old text back over it, last replacement first,
// and leaves the caret behind it.
class UndoingHost : public FormattedText::ReplaceTextExit {
public:
    explicit UndoingHost(FormattedText& text) : m_text(text) { }

    void NextKey() { m_open = false; }
    size_t Steps() const { return m_steps.size(); }

    void ReplaceText(FormattedText* text, FormattedText* newText, FormattedText::Marker& marker,
                     FormattedText& oldText, Mergeability) override
    {
        text->doReplaceText(newText, marker, oldText);
        auto old = std::make_unique<FormattedText>(text->GetApplication());
        const FormattedText::Marker taken = oldText.GetMarker(0);
        oldText.MarkAll();
        oldText.CopyText(*old);
        oldText.SetMarker(taken, 0);
        if (!m_open)
            m_steps.emplace_back();
        m_open = true;
        m_steps.back().push_back(Replacement{marker, std::move(old)});
    }
    void Undo() override
    {
        if (m_steps.empty())
            return;
        std::vector<Replacement> step = std::move(m_steps.back());
        m_steps.pop_back();
        FormattedText::Marker back;
        for (auto it = step.rbegin(); it != step.rend(); ++it) {
            m_text.SetMarker(it->inserted, 0);
            FormattedText again(m_text.GetApplication());
            m_text.doReplaceText(it->old.get(), back, again);
        }
        FormattedText::Position caret = back.end;
        const int final = m_text.GetNumOfPars() - 1;
        if (final > 0 && caret.paragraph >= final)
            caret = FormattedText::Position(final - 1, std::max(m_text.GetPar(final - 1)->GetNumOfChars() - 1, 0));
        m_text.SetMarker(FormattedText::Marker(caret, caret, false), 0);
    }
    void Redo() override { }
    void RClick() override { }
    void SetMarker(FormattedText* text, FormattedText::Marker marker, int index) override
    {
        text->SetMarker(marker, index);
    }
    bool CanSplit() override { return false; }
    void Split(KwString) override { }
    bool PasteFormatted() override { return true; }
    bool CanSetAttributes() override { return true; }
    void FilterPlainText(KwString&) override { }
    bool InsertChar(char) override { return false; }
    void BeginDrag(KwString, IDataObject*, int) override
    {
        if (onBeginDrag)
            onBeginDrag();
    }
    void EndDrag() override { }

    // What a drag of the field does inside its loop (a page test injects the pointer there).
    std::function<void()> onBeginDrag;

private:
    struct Replacement {
        FormattedText::Marker inserted;
        std::unique_ptr<FormattedText> old;
    };
    FormattedText& m_text;
    std::vector<std::vector<Replacement>> m_steps;
    bool m_open = false;
};

// A host that keeps a field to at most limit characters (end marks not counted): it refuses a
// replacement that would make the text longer than that, as the hook may, by not replacing;
// every other one it takes with undo.
class LimitedHost : public UndoingHost {
public:
    LimitedHost(FormattedText& text, size_t limit) : UndoingHost(text), limit(limit) { }

    static size_t Letters(FormattedText& t, FormattedText::Marker range)
    {
        size_t n = 0;
        for (char c : std::string(static_cast<const char*>(t.ExtractPlainTextOfRange(range))))
            n += c != '\n';
        return n;
    }
    static FormattedText::Marker All(FormattedText& t)
    {
        const int last = t.GetNumOfPars() - 1;
        return FormattedText::Marker(FormattedText::Position(0, 0),
                                     FormattedText::Position(last, t.GetPar(last)->GetNumOfChars()), false);
    }
    static size_t Letters(FormattedText& t) { return Letters(t, All(t)); }
    static KwString PlainText(FormattedText& t) { return t.ExtractPlainTextOfRange(All(t)); }
    void ReplaceText(FormattedText* text, FormattedText* newText, FormattedText::Marker& marker,
                     FormattedText& oldText, Mergeability merge) override
    {
        const size_t now = Letters(*text), taken = Letters(*text, text->GetMarker(0));
        const size_t added = newText ? Letters(*newText) : 0;
        if (added > 0 && refuseInsertions > 0) {
            --refuseInsertions;
            ++refused;
            return;
        }
        if (added > taken && now - taken + added > limit) {
            ++refused;
            return;
        }
        UndoingHost::ReplaceText(text, newText, marker, oldText, merge);
    }

    size_t limit;
    // So many insertions are refused whatever their length.
    int refuseInsertions = 0;
    int refused = 0;
};

// A host that lets in part of what a replacement inserts, as the hook's two common uses do: a
// length-limited field cuts the new text to the room left (nothing when there is none), a filter
// leaves out the letters it does not take. Either way it calls doReplaceText, with the part. Of
// the first replacement it takes, sent is the plain text of the new text and arrived that of the
// range it inserted.
class PartialHost : public UndoingHost {
public:
    enum Kind { Truncates, Filters };
    PartialHost(FormattedText& text, Kind kind, size_t limit = SIZE_MAX, char filtered = 'q')
        : UndoingHost(text), kind(kind), limit(limit), filtered(filtered)
    {
    }

    void ReplaceText(FormattedText* text, FormattedText* newText, FormattedText::Marker& marker,
                     FormattedText& oldText, Mergeability merge) override
    {
        FormattedText part(text->GetApplication());
        FormattedText* passed = newText;
        if (newText) {
            newText->CopyRange(LimitedHost::All(*newText), part);
            const size_t now = LimitedHost::Letters(*text), taken = LimitedHost::Letters(*text, text->GetMarker(0));
            const size_t room = now - taken >= limit ? 0 : limit - (now - taken);
            // Backwards, so that the positions still to visit stay where they were.
            size_t letters = LimitedHost::Letters(part);
            for (int p = part.GetNumOfPars() - 1; p >= 0; --p)
                for (int i = part.GetPar(p)->GetNumOfChars() - 1; i >= 0; --i) {
                    const int code = part.GetPar(p)->GetChars()[static_cast<size_t>(i)].code;
                    if (code != 10)
                        --letters;
                    // Everything behind the room's last letter goes, line ends too.
                    const bool over = kind == Truncates && letters >= room;
                    if (over || (kind == Filters && code == static_cast<unsigned char>(filtered))) {
                        const FormattedText::Position behind = code == 10 ? FormattedText::Position(p + 1, 0)
                                                                          : FormattedText::Position(p, i + 1);
                        FormattedText::Marker one(FormattedText::Position(p, i), behind, false);
                        part.DeleteRange(one, false);
                        ++cut;
                    }
                }
            passed = &part;
        }
        UndoingHost::ReplaceText(text, passed, marker, oldText, merge);
        if (replacements++ == 0) {
            sent = newText ? static_cast<const char*>(LimitedHost::PlainText(*newText)) : "";
            arrived = static_cast<const char*>(text->ExtractPlainTextOfRange(marker));
        }
    }

    Kind kind;
    size_t limit;
    char filtered;
    int cut = 0;
    int replacements = 0;
    std::string sent, arrived;
};

// Plays keys on one field and follows them with the plain model. The field's document must
// hold the host; press delivers a key.
class EditorKeys {
public:
    EditorKeys(FormattedTextEdit& editor, UndoingHost* host)
        : m_editor(editor), m_text(*editor.GetFormattedText()), m_host(host), m_model(VisibleText(m_text))
    {
    }

    // "" when the field holds what it should after the key, else what is wrong.
    template <typename Press> std::string Key(uint8_t byte, Press&& press)
    {
        KeyKind kind;
        const EditorKey& key = PickKey(byte, m_host != nullptr, kind);
        const size_t steps = m_host ? m_host->Steps() : 0;
        const State before{m_model, ParagraphFormats(m_text)};
        m_undoneFormats.clear();
        Follow(kind, key);
        if (m_host)
            m_host->NextKey();
        // What a format applies to: the selection under the end-of-text rule.
        FormattedText::Marker selected = m_text.EditableRange(m_text.GetMarker(0));
        if (selected.end < selected.start)
            selected.Swap();
        if (kind == KeyKind::Format)
            FormatParagraphs(m_editor, key.format);
        else
            press(key);
        if (m_host && kind != KeyKind::Undo && m_host->Steps() > steps)
            m_states.push_back(before);
        m_done += key.stroke;
        m_done += ' ';
        if (std::string broken = FinalParagraphBroken(m_text); !broken.empty())
            return broken;
        if (VisibleText(m_text) != m_model)
            return "the text is \"" + VisibleText(m_text) + "\", the model \"" + m_model + "\"";
        // A format of an RTF field is every paragraph's that the selection touches, partly
        // selected ones too, or the caret's paragraph's; a selection that ends at a paragraph's
        // text start (behind a bullet) takes nothing of it. A plain field has none.
        if (kind == KeyKind::Format && m_text.IsRTF()) {
            int last = selected.end.paragraph;
            const auto& ending = m_text.GetPar(last)->GetChars();
            bool textStart = true;
            for (int i = 0; i < selected.end.index; ++i)
                textStart = textStart && ending[static_cast<size_t>(i)].HasNoVisibleSelection();
            if (last > selected.start.paragraph && textStart)
                --last;
            for (int p = selected.start.paragraph; p <= last; ++p) {
                const FormattedText::Absatz* P = m_text.GetPar(p);
                if ((key.format < 4 ? P->GetAlignment() : P->GetNumbering()) != key.format % 4)
                    return "paragraph " + std::to_string(p) + " of the selection " + std::to_string(selected.start.paragraph) +
                           "." + std::to_string(selected.start.index) + "-" + std::to_string(selected.end.paragraph) +
                           "." + std::to_string(selected.end.index) + " has the formats " + ParagraphFormats(m_text);
            }
        }
        // An undo gives back the paragraph formats too.
        if (!m_undoneFormats.empty() && ParagraphFormats(m_text) != m_undoneFormats)
            return "the paragraph formats are " + ParagraphFormats(m_text) + ", before the key " + m_undoneFormats;
        // A plain field reads back as the text itself, an RTF field as RTF of it.
        std::string read = static_cast<const char*>(m_editor.GetText());
        if (m_text.IsRTF()) {
            FormattedText back(nullptr, read.c_str(), true, nullptr, false, nullptr, -1, 1.0);
            back.EnsureLastCR(true);
            read = VisibleText(back);
        }
        if (read != m_model)
            return "GetText gives \"" + read + "\", the model \"" + m_model + "\"";
        return "";
    }
    const std::string& Done() const { return m_done; }
    const std::string& Model() const { return m_model; }

private:
    // What the key does to the plain text at the field's selection.
    void Follow(KeyKind kind, const EditorKey& key)
    {
        FormattedText::Marker m = m_text.GetMarker(0);
        if (m.end < m.start)
            m.Swap();
        const size_t length = m_model.size();
        const size_t a = std::min(VisibleOffset(m_text, m.start), length);
        const size_t b = std::min(VisibleOffset(m_text, m.end), length);
        const int final = m_text.GetNumOfPars() - 1;
        const FormattedText::Position beforeFinal(final - 1, m_text.GetPar(final - 1)->GetNumOfChars() - 1);
        switch (kind) {
        case KeyKind::Type: m_model.replace(a, b - a, 1, static_cast<char>(key.character)); break;
        case KeyKind::Enter:
            // Enter over nothing but the final end mark changes nothing.
            if (!(m.start == beforeFinal && m.end == FormattedText::Position(final, 0)))
                m_model.replace(a, b - a, "\n");
            break;
        case KeyKind::Back:
            if (a < b)
                m_model.erase(a, b - a);
            else if (a > 0 && m.IsCursor())
                m_model.erase(a - 1, 1);
            break;
        case KeyKind::Del:
            if (a < b)
                m_model.erase(a, b - a);
            else if (a < length && m.IsCursor())
                m_model.erase(a, 1);
            break;
        case KeyKind::Copy:
        case KeyKind::Cut:
            if (a < b) {
                m_clip = m_model.substr(a, b - a);
                m_clipped = true;
                if (kind == KeyKind::Cut)
                    m_model.erase(a, b - a);
            }
            break;
        case KeyKind::Paste:
            if (m_clipped)
                m_model.replace(a, b - a, m_clip);
            break;
        case KeyKind::Undo:
            if (m_host && m_host->Steps() > 0) {
                m_model = m_states.back().text;
                m_undoneFormats = m_states.back().formats;
                m_states.pop_back();
            }
            break;
        case KeyKind::Format:
        case KeyKind::Other: break;
        }
    }
    FormattedTextEdit& m_editor;
    FormattedText& m_text;
    UndoingHost* m_host;
    std::string m_model, m_clip, m_done;
    struct State {
        std::string text, formats;
    };
    std::vector<State> m_states;
    std::string m_undoneFormats;
    bool m_clipped = false;
};

} // namespace vivlet::test
