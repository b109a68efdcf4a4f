// A text field that records what the page asks of it.
#pragma once

#include "text/TextEdit.h"

#include <string>
#include <vector>

// Writes "name action" entries to a log that several fields can share, so a test can check the
// order of calls across them. Deletion, activation, deactivation, selecting all and the no-focus
// sequence are logged, while the text and the enabled state are kept in public members to be read
// directly. The other overrides give fixed answers.
class FakeTextEdit : public TextEdit {
public:
    // The log is borrowed and may be null; it must outlive the field, whose destructor still
    // writes to it.
    explicit FakeTextEdit(std::vector<std::string>* log = nullptr, const char* name = "field")
        : m_log(log), m_name(name)
    {
    }
    ~FakeTextEdit() override { Note("deleted"); }

    // The field must have been made with new, and its pointer is dead after this call.
    void Kill() override { delete this; }
    int DispatchKeyboardMessage(unsigned int, unsigned int, long, bool&) override { return 0; }
    int DispatchMouseWheelMessage(unsigned int, long, bool&) override { return 0; }
    CString GetText() override { return text; }
    void SetActive() override { Note("active"); }
    void SetInactive() override { Note("inactive"); }
    void SetText(const char* t) override { text = t; }
    Page* GetPage() override { return nullptr; }
    void Disable() override { enabled = false; }
    void Enable() override { enabled = true; }
    bool IsEnabled() override { return enabled; }
    CString GetNextField() override { return CString(); }
    CString GetPrevField() override { return CString(); }
    bool Cut() override { return false; }
    bool Copy() override { return false; }
    bool Paste() override { return false; }
    bool SelectAll(bool all) override
    {
        if (all)
            Note("select all");
        return all;
    }
    bool Split() override { return false; }
    bool ToggleCase() override { return false; }
    void RunNoFocusSequence() override { Note("no focus"); }

    CString text;
    bool enabled = true;

private:
    void Note(const char* what)
    {
        if (m_log)
            m_log->push_back(m_name + " " + what);
    }
    std::vector<std::string>* m_log;
    std::string m_name;
};
