// Languages and locales: the user's default from the Linux locale (LC_ALL, LC_MESSAGES, LANG) and
// the calling thread's locale, which selects the language of resources.
#pragma once

#include "platform/win32/WinTypes.h"

typedef DWORD LCID;
typedef WORD LANGID;

#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid)&0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define SORT_DEFAULT 0x0
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))

#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define LANG_GERMAN 0x07
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0a
#define LANG_FRENCH 0x0c
#define LANG_ITALIAN 0x10
#define LANG_DUTCH 0x13
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_GERMAN 0x01
#define SUBLANG_GERMAN_SWISS 0x02
#define SUBLANG_GERMAN_AUSTRIAN 0x03
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02

#define LOCALE_NEUTRAL (MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), SORT_DEFAULT))
#define LOCALE_SYSTEM_DEFAULT (MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT), SORT_DEFAULT))
#define LOCALE_USER_DEFAULT (MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), SORT_DEFAULT))

// The user's locale: read once from the environment; "C", "POSIX" and unknown languages give
// English (United States), 1033.
LCID GetUserDefaultLCID();
LANGID GetUserDefaultLangID();
LCID GetSystemDefaultLCID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();

// The calling thread's locale; a new thread starts with the user's. SetThreadLocale fails with
// ERROR_INVALID_PARAMETER for a locale whose language is neutral. LOCALE_USER_DEFAULT and
// LOCALE_SYSTEM_DEFAULT are accepted and stand for the user's locale.
BOOL SetThreadLocale(LCID locale);
LCID GetThreadLocale();

// The LCID of a POSIX locale name such as "de_DE.UTF-8" or "en_GB"; 1033 when unknown.
LCID TlxLcidFromPosixLocale(const char* name);
