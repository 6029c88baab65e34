/*
 * Picks German or English and keeps the choice in the thread locale instead of a variable here, so
 * CurrentUiLanguage reads back what ApplyUiLanguage set on the same thread.
 */
#include "resources/UiLanguage.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The first of the locale variables that is set and not empty, as the C library reads them.
const char* LocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

} // namespace

UiLanguage ChooseUiLanguage(const char* stored) {
    if (stored)
        return std::strcmp(stored, "en") == 0 ? UiLanguage::English : UiLanguage::German;
    LANGID id = LANGIDFROMLCID(TlxLcidFromPosixLocale(LocaleName()));
    return PRIMARYLANGID(id) == LANG_ENGLISH ? UiLanguage::English : UiLanguage::German;
}

void ApplyUiLanguage(UiLanguage language) {
    WORD sub = language == UiLanguage::English ? SUBLANG_ENGLISH_US : SUBLANG_GERMAN;
    // The enum's values are the LANG_ constants themselves, so the cast gives the primary language
    // number without a lookup.
    SetThreadLocale(MAKELCID(MAKELANGID(static_cast<WORD>(language), sub), SORT_DEFAULT));
}

UiLanguage CurrentUiLanguage() {
    return PRIMARYLANGID(LANGIDFROMLCID(GetThreadLocale())) == LANG_ENGLISH ? UiLanguage::English : UiLanguage::German;
}
