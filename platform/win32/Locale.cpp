// The user's locale from the Linux environment and the per-thread locale.
#include "platform/win32/Locale.h"

#include "platform/win32/WinError.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One row of the lookup table, which is searched from the top, so a row with a null territory must
// follow the specific rows of its language or it would hide them.
struct LocaleName {
    const char* language;
    const char* territory; // null: any territory
    LCID lcid;
};

// Territory-specific entries come before each language's default.
const LocaleName kLocales[] = {
    {"de", "CH", 0x0807},    {"de", "AT", 0x0C07},    {"de", "LU", 0x1007},    {"de", "LI", 0x1407},
    {"de", nullptr, 0x0407}, {"en", "GB", 0x0809},    {"en", "AU", 0x0C09},    {"en", "CA", 0x1009},
    {"en", "NZ", 0x1409},    {"en", "IE", 0x1809},    {"en", "ZA", 0x1C09},    {"en", nullptr, 0x0409},
    {"fr", "BE", 0x080C},    {"fr", "CA", 0x0C0C},    {"fr", "CH", 0x100C},    {"fr", nullptr, 0x040C},
    {"es", "MX", 0x080A},    {"es", nullptr, 0x0C0A}, {"it", "CH", 0x0810},    {"it", nullptr, 0x0410},
    {"nl", "BE", 0x0813},    {"nl", nullptr, 0x0413}, {"pt", "PT", 0x0816},    {"pt", nullptr, 0x0416},
    {"zh", "TW", 0x0404},    {"zh", nullptr, 0x0804}, {"pl", nullptr, 0x0415}, {"ru", nullptr, 0x0419},
    {"sv", nullptr, 0x041D}, {"da", nullptr, 0x0406}, {"fi", nullptr, 0x040B}, {"nb", nullptr, 0x0414},
    {"no", nullptr, 0x0414}, {"cs", nullptr, 0x0405}, {"hu", nullptr, 0x040E}, {"tr", nullptr, 0x041F},
    {"ja", nullptr, 0x0411}, {"ko", nullptr, 0x0412}, {"el", nullptr, 0x0408}};

constexpr LCID kEnglishUS = 0x0409;

// The environment is read on the first call only; later changes to it have no effect.
LCID UserDefault() {
    static const LCID lcid = [] {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            // The first variable that is set and not empty decides, even if its language is
            // unknown: LC_ALL=C gives English although LANG names German.
            if (v && *v)
                return TlxLcidFromPosixLocale(v);
        }
        return kEnglishUS;
    }();
    return lcid;
}

// 0 can serve as the mark because SetThreadLocale refuses a neutral language and the table holds
// no zero.
thread_local LCID threadLocale = 0; // 0: not set, the user's locale

} // namespace

LCID TlxLcidFromPosixLocale(const char* name) {
    if (!name)
        return kEnglishUS;
    std::string s(name);
    // Drops the encoding and modifier: "de_CH.UTF-8" becomes "de_CH", then language "de" and
    // territory "CH", which gives 0x0807.
    s = s.substr(0, s.find_first_of(".@"));
    std::string language = s.substr(0, s.find('_'));
    std::string territory = s.find('_') == std::string::npos ? "" : s.substr(s.find('_') + 1);
    for (const LocaleName& l : kLocales) {
        if (language != l.language)
            continue;
        // "de_DE" has no row of its own and ends at the "de" row with a null territory, 0x0407.
        if (!l.territory || territory == l.territory)
            return l.lcid;
    }
    return kEnglishUS;
}

LCID GetUserDefaultLCID() {
    return UserDefault();
}
LANGID GetUserDefaultLangID() {
    return LANGIDFROMLCID(UserDefault());
}
LCID GetSystemDefaultLCID() {
    return UserDefault();
}
LANGID GetSystemDefaultLangID() {
    return LANGIDFROMLCID(UserDefault());
}
LANGID GetUserDefaultUILanguage() {
    return LANGIDFROMLCID(UserDefault());
}

BOOL SetThreadLocale(LCID locale) {
    // Must come before the check below: these constants are 0x0400 and 0x0800, whose primary
    // language is 0, and would be refused as neutral.
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) {
        threadLocale = UserDefault();
        return TRUE;
    }
    LANGID lang = LANGIDFROMLCID(locale);
    // Accepts primary languages 0x001 to 0x1FF. Bits 16 to 19 may hold a sort order; anything
    // above them is refused. On failure the thread keeps its former locale.
    if (PRIMARYLANGID(lang) == LANG_NEUTRAL || PRIMARYLANGID(lang) >= 0x200 || (locale >> 20) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    threadLocale = locale;
    return TRUE;
}

LCID GetThreadLocale() {
    return threadLocale ? threadLocale : UserDefault();
}
