/*
 * Checks what the defaults of TextEdit do for a field without numbers, through a minimal subclass
 * that fills in the rest with fixed answers. The stub keeps just a text and an active flag, and
 * the flag decides whether a key is taken.
 */
#include "text/TextEdit.h"

#include <gtest/gtest.h>

namespace {

// A field that only answers what every field must: the defaults stay as the interface gives them.
class ListField : public TextEdit {
public:
    // The object ends itself, so an instance has to come from new and must not be used after Kill.
    void Kill() override { delete this; }
    int DispatchKeyboardMessage(unsigned int, unsigned int, long, bool& handled) override
    {
        // The flag and the result agree: true and 1 when active, false and 0 otherwise.
        handled = active;
        return active ? 1 : 0;
    }
    int DispatchMouseWheelMessage(unsigned int, long, bool&) override { return 0; }
    CString GetText() override { return text; }
    void SetActive() override { active = true; }
    void SetInactive() override { active = false; }
    void SetText(const char* t) override { text = t; }
    Page* GetPage() override { return nullptr; }
    void Disable() override {}
    void Enable() override {}
    bool IsEnabled() override { return true; }
    CString GetNextField() override { return CString(); }
    CString GetPrevField() override { return CString(); }
    bool Cut() override { return false; }
    bool Copy() override { return false; }
    bool Paste() override { return false; }
    bool SelectAll(bool all) override { return all; }
    bool Split() override { return false; }
    bool ToggleCase() override { return false; }
    void RunNoFocusSequence() override {}

    bool active = false;
    CString text;
};

TEST(TextEdit, FieldsWithoutNumbersKeepTheDefaults)
{
    TextEdit* field = new ListField;
    field->SetText("12");
    field->SetRange(0, 5, true);
    EXPECT_EQ(field->GetText(), "12") << "the default range ignores the call";
    EXPECT_FALSE(field->IsPlainTextEdit());
    bool handled = false;
    // SetActive was not called before, so the key is refused.
    EXPECT_EQ(field->DispatchKeyboardMessage(256, 'A', 1, handled), 0);
    EXPECT_FALSE(handled) << "an inactive field leaves the key to the page";
    field->Kill();
}

} // namespace
