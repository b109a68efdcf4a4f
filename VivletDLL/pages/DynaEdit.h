// The description of an edit field of a page: the page text it edits, its caret and edit-mark
// sprites, width, character limit, value range, field chain and the sequences run on enter,
// change, focus and loss of focus. The page activates it into an editor when it first needs the
// field.
#pragma once

#include "core/ArchivedClass.h"
#include "core/DObject.h"
#include "core/SchemaVersionRegistry.h"
#include "pages/DynaEditField.h"
#include "pages/DynaElement.h"

#include "mfc/CString.h"

#include <climits>
#include <cstdint>

class DynaSeq;
class Page;
class SimpString;
class TextEdit;

class DynaEdit : public CObject, public DObject, public DynaElement, public DynaEditField {
    DECLARE_ARCHIVED(DynaEdit)
public:
    DynaEdit();
    // Keeps a copy of the name.
    explicit DynaEdit(const char* name);
    ~DynaEdit() override;

    void Serialize(CArchive& ar) override;
    const char* GetElementName() override { return m_name; }

    bool IsFormatted() override { return m_formatted; }
    DynaSeq* GetEnterSeq() override { return m_enterSeq; }
    CString GetTextName(Page* page) override;
    // The editor of the field on the page, or null when the description lacks what it needs.
    TextEdit* Activate(Page* page) override;
    bool IsNamed(const char* name) override;

    const char* GetName() const { return m_name; }
    short GetMaxwidth() const { return m_maxwidth; }
    int GetMaxChars() const { return m_maxChars; }
    const char* GetCaretName() const { return m_caretName; }
    int GetAutoHScroll() const { return m_autoHScroll; }
    int GetStartWithInsert() const { return m_startWithInsert; }
    int GetMinRange() const { return m_minRange; }
    int GetMaxRange() const { return m_maxRange; }
    bool GetFlow1() const { return m_flow1; }
    bool GetFlow2() const { return m_flow2; }
    DynaSeq* GetInSeq() const { return m_inSeq; }
    DynaSeq* GetOutSeq() const { return m_outSeq; }
    DynaSeq* GetChangedSeq() const { return m_changedSeq; }
    DynaSeq* GetNofocusSeq() const { return m_nofocusSeq; }
    CString GetNextEntryField(Page* page);
    CString GetPrevEntryField(Page* page);
    CString GetEditmark(Page* page);

    static short s_schema;

private:
    // A FormattedTextEdit over the page's picture of the formatted text the text name names.
    TextEdit* ActivateFormatted(Page* page);
    // The focus chain's names and the sequences, on either kind of editor.
    template <class Editor>
    void ApplyChainAndSequences(Page* page, Editor* editor);

    CString m_ownName;
    const char* m_name = nullptr; // pooled, or m_ownName's text
    int16_t m_maxwidth = 0;
    int32_t m_maxChars = 0;
    SimpString* m_textName = nullptr;
    const char* m_caretName = nullptr; // pooled
    DynaSeq* m_enterSeq = nullptr;
    DynaSeq* m_changedSeq = nullptr;
    DynaSeq* m_nofocusSeq = nullptr;
    DynaSeq* m_inSeq = nullptr;
    DynaSeq* m_outSeq = nullptr;
    int32_t m_autoHScroll = 0;
    int32_t m_startWithInsert = 0;
    bool m_formatted = false;
    bool m_flow1 = false;
    bool m_flow2 = false;
    int32_t m_minRange = INT_MIN;
    int32_t m_maxRange = INT_MAX;
    SimpString* m_nextEntryField = nullptr;
    SimpString* m_prevEntryField = nullptr;
    SimpString* m_editmark = nullptr;

    static SchemaVersionRegistry s_schemaRegistry;
};
