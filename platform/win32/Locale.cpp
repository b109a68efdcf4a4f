/*
 * Derives a language id from the first environment variable that has a value, by looking up its
 * language part in a small table. The country is ignored: "en_GB" and "en_US" both give 0x0409.
 */
#include "win32/Locale.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

struct Language {
    const char* code;
    WORD primary;
};

constexpr Language kLanguages[] = {
    {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0a}, {"fi", 0x0b}, {"fr", 0x0c},
    {"hu", 0x0e}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14},
    {"pl", 0x15}, {"pt", 0x16}, {"ru", 0x19}, {"sv", 0x1d}, {"tr", 0x1f}, {"cs", 0x05}, {"zh", 0x04},
};

// The language part of a locale name: the letters before '_', '.' or '@'.
LANGID FromLocaleName(const char* name)
{
    size_t length = std::strcspn(name, "_.@");
    // The lengths must agree as well, or "den" would match "de" by its first two letters.
    for (const Language& language : kLanguages)
        if (length == std::strlen(language.code) && !std::strncmp(name, language.code, length))
            return static_cast<LANGID>((1 << 10) | language.primary);
    return 0;
}

LANGID FromVariables(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // The first non-empty variable decides even when its language is unknown: LC_ALL=C gives 0
        // without a look at LANG.
        if (value && *value)
            return FromLocaleName(value);
    }
    return 0;
}

} // namespace

LANGID GetUserDefaultLangID()
{
    return FromVariables({"LC_ALL", "LC_MESSAGES", "LANG"});
}

LANGID GetSystemDefaultLangID()
{
    return FromVariables({"LANG"});
}
