/*
 * Holds seven texts per key, indexed by Language, and picks one by the process-wide s_language.
 * GetText and GetLanguageText check the language first and then go through Lookup, which tries the
 * language's own text, the fallbacks in kFallbacks and last the key. Texts come either as copies
 * made by the constructor or from an archive through Serialize.
 */
#include "core/LocString.h"

#include "core/EngineServices.h"

#include "mfc/CArchive.h"
#include "QXDebugMonitor.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_ARCHIVED(LocString, SimpString, 1)

LocString::Language LocString::s_language = LocString::English;
short LocString::s_schema = -1;
SchemaVersionRegistry LocString::s_schemaRegistry(&LocString::s_schema);

namespace {
constexpr const char* kChannel = "VivletDLL_LocString";
// Indexed by Language, so the order must follow the enum, as in kNames and kFallbacks.
constexpr const char* kLetters = "EFGISPD";
constexpr const char* kNames[LocString::kLanguages] = {
    "English", "French", "German", "Italian", "Spanish", "Portuguese", "Dutch",
};
constexpr int kNone = -1;

// Fallbacks after a language's own text, in order; the key comes last.
struct Fallbacks {
    // Entries are Language values; GetText uses forText, GetLanguageText uses forLanguage. A
    // missing German text tries English, French and Italian in the first case, only English and
    // French in the second.
    int forText[3];
    int forLanguage[3];
};
constexpr Fallbacks kFallbacks[LocString::kLanguages] = {
    {{1, 2, 3}, {1, 2, kNone}},
    {{0, 2, kNone}, {0, 2, kNone}},
    {{0, 1, 3}, {0, 1, kNone}},
    {{0, 2, kNone}, {0, 2, kNone}},
    {{0, 2, kNone}, {0, 2, kNone}},
    {{0, 2, kNone}, {0, 2, kNone}},
    {{0, 2, kNone}, {0, 2, kNone}},
};

bool IsLanguage(int language)
{
    return language >= 0 && language < LocString::kLanguages;
}
}

LocString::LocString() = default;

LocString::LocString(const char* key)
    : SimpString(key)
{
}

LocString::LocString(const char* key, const char* english, const char* french, const char* german,
                     const char* spanish, const char* italian, const char* portuguese, const char* dutch)
    : SimpString(key)
{
    // Enum order, with Italian before Spanish, unlike the parameters.
    const char* texts[kLanguages] = {english, french, german, italian, spanish, portuguese, dutch};
    for (int i = 0; i < kLanguages; ++i)
        m_texts[i] = Copy(texts[i]);
}

LocString::~LocString()
{
    if (m_ownsTexts)
        for (const char* text : m_texts)
            Free(text);
}

void LocString::SetLanguage(Language language)
{
    s_language = language;
    EngineServices::Get().SetSoundLanguage(SoundLetter(language));
}

LocString::Language LocString::GetLanguage()
{
    return s_language;
}

char LocString::SoundLetter(int language)
{
    return IsLanguage(language) ? kLetters[language] : 'E';
}

void LocString::Serialize(CArchive& ar)
{
    SimpString::Serialize(ar);
    if (ar.IsStoring())
        return;
    short schema = SchemaVersionRegistry::Read(ar, s_schema, 2, 2, 6);
    // Texts of later schemas come first in the record, so a schema 4 record holds Italian, German,
    // French and English in that order. Texts a record lacks keep their value, which is null in a
    // new object.
    if (schema >= 6) {
        m_texts[Portuguese] = LoadPooled(ar);
        m_texts[Dutch] = LoadPooled(ar);
    }
    if (schema >= 5)
        m_texts[Spanish] = LoadPooled(ar);
    if (schema >= 4)
        m_texts[Italian] = LoadPooled(ar);
    m_texts[German] = LoadPooled(ar);
    m_texts[French] = LoadPooled(ar);
    m_texts[English] = LoadPooled(ar);
}

// The language must be valid, as it indexes the tables unchecked. The result is null when neither
// a text nor the key exists; an empty text counts as present.
const char* LocString::Lookup(int language, bool forText) const
{
    if (m_texts[language])
        return m_texts[language];
    CString warning;
    warning.Format("warning: no %s string for %s", kNames[language], m_name ? m_name : "");
    QXDebugMonitor(kChannel, "%s", static_cast<const char*>(warning));
    const Fallbacks& f = kFallbacks[language];
    for (int other : forText ? f.forText : f.forLanguage)
        if (other != kNone && m_texts[other])
            return m_texts[other];
    return m_name;
}

CString LocString::GetText(Page*, DynaCloneHandler* clone)
{
    int language = s_language;
    // Having no language set is a legal state that shows the key, so it gives no warning, unlike
    // the illegal values below.
    if (language == NoLanguage)
        return Cloned(m_name, clone);
    if (!IsLanguage(language)) {
        QXDebugMonitor(kChannel, "warning: illegal language %d", language);
        return Cloned(m_name, clone);
    }
    return Cloned(Lookup(language, true), clone);
}

CString LocString::GetLanguageText(int language) const
{
    if (!IsLanguage(language))
        return CString();
    const char* text = Lookup(language, false);
    return CString(text ? text : "");
}

BOOL LocString::HasName(const char* name) const
{
    return m_name && name && std::strcmp(m_name, name) == 0;
}

CString ThousandsToCString(int value)
{
    char separator = LocString::GetLanguage() == LocString::German ? '.' : ',';
    // Widened before negating, because the lowest int has no positive counterpart in int.
    long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    CString digits;
    digits.Format("%lld", magnitude);
    CString text;
    int n = digits.GetLength();
    for (int i = 0; i < n; ++i) {
        // A separator goes in wherever a multiple of three digits remains: 1234567 has 6 left at i
        // = 1 and 3 at i = 4, giving 1,234,567 outside German.
        if (i > 0 && (n - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return value < 0 ? CString("-") + text : text;
}
