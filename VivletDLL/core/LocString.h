// Localised text sources: one text per language under a key name, chosen by the process-wide
// current language, which also sets the sound library's language letter.
#pragma once

#include "core/ArchivedClass.h"
#include "core/SimpString.h"

class LocString : public SimpString {
    DECLARE_ARCHIVED(LocString)
public:
    enum Language {
        NoLanguage = -1,
        English = 0,
        French = 1,
        German = 2,
        Italian = 3,
        Spanish = 4,
        Portuguese = 5,
        Dutch = 6,
    };
    static constexpr int kLanguages = 7;

    LocString();
    // All texts missing.
    explicit LocString(const char* key);
    // Note the parameter order: Spanish comes before Italian. Each text is copied; null stays
    // missing.
    LocString(const char* key, const char* english, const char* french, const char* german,
              const char* spanish, const char* italian, const char* portuguese, const char* dutch);
    ~LocString() override;

    // Stores the language, then hands its letter to the sound library ('E' for -1 and for
    // values that are no language).
    static void SetLanguage(Language language);
    static Language GetLanguage();
    static char SoundLetter(int language);

    void Serialize(CArchive& ar) override;

    int GetKind() const override { return Localised; }
    int GetChoiceCount() const override { return 3; }
    int GetChoice(Page*) override { return GetLanguage(); }
    BOOL IsShared() const override { return TRUE; }
    // The text for the current language, falling back to other languages and at last to the key,
    // with a warning line when the language's own text is missing.
    CString GetText(Page* page, DynaCloneHandler* clone) override;
    // The text for a given language with its own fallbacks; empty for no language.
    CString GetLanguageText(int language) const;
    BOOL HasName(const char* name) const;

    // Deletes the object; nothing for null.
    static void Kill(LocString* s) { delete s; }

private:
    const char* Lookup(int language, bool forText) const;

    const char* m_texts[kLanguages] = {};
    static Language s_language;
    static short s_schema;
    static SchemaVersionRegistry s_schemaRegistry;
};

// The number in decimal with groups of three digits, separated by '.' in German and ',' otherwise.
CString ThousandsToCString(int value);
