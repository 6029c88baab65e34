// The program's own resource-language switch: German or English, chosen from the stored "Lang"
// setting, else from the user's Linux locale, and applied as the thread locale that selects the
// string tables, menus and dialog templates.
#pragma once

#include "platform/win32/Locale.h"

enum class UiLanguage { German = LANG_GERMAN, English = LANG_ENGLISH };

// `stored` is the "Lang" setting's text, or null when there is none: exactly "en" is English and
// any other text German. Without a setting the locale decides (LC_ALL, then LC_MESSAGES, then
// LANG): English for an English locale, German for every other one.
UiLanguage ChooseUiLanguage(const char* stored);
// Makes the language the calling thread's resource language.
void ApplyUiLanguage(UiLanguage language);
// The language the calling thread's resources are loaded in.
UiLanguage CurrentUiLanguage();
