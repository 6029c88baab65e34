// The program's compiled resources: both string tables hold the same ids with a text for each, every
// text id and command the code names resolves in both languages, the menus, accelerators, icons and
// dialog templates exist in both; and the language switch.
#include "resources/UiLanguage.h"
#include "resources/resource.h"

#include "platform/gdi/Icon.h"
#include "platform/user/Accelerators.h"
#include "platform/user/Menus.h"
#include "platform/win32/Resource.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <map>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks compiled resources by two routes. StringTable reads the raw string blocks of a language
// it is given, whatever UI language is in force, while Load and the menu tests go through the
// current UI language and so call ApplyUiLanguage first. The ids to look for come from the code
// itself: HeaderIds parses the resource header and NumberedTextIds searches the sources, so both
// must be readable when the tests run. Tests that loop over such collections first assert a
// minimum size, because an empty collection would pass unchecked. The UI language is state shared
// between tests, which the fixture resets.
const WORD kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
const WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Every string of one language, read from the compiled blocks of 16 counted UTF-16 texts.
std::map<UINT, std::u16string> StringTable(WORD language) {
    std::map<UINT, std::u16string> table;
    // String ids are 16 bits wide: block 4096 ends at id 4095 * 16 + 15 = 65535. Blocks may have
    // gaps between them, so a block that is not found is skipped and does not end the loop.
    for (UINT block = 1; block <= 4096; ++block) {
        HRSRC res = FindResourceEx(nullptr, RT_STRING, MAKEINTRESOURCE(block), language);
        if (!res)
            continue;
        auto* p = static_cast<const WORD*>(LockResource(LoadResource(nullptr, res)));
        // Sizes are in bytes and the texts in 16-bit units, hence the halving. `at` walks over the
        // length words and the texts alike.
        DWORD units = SizeofResource(nullptr, res) / 2, at = 0;
        for (UINT i = 0; i < 16 && at < units; ++i) {
            WORD length = p[at++];
            // A zero length marks an unused slot, which gets no entry. Slot i of a block is id
            // (block - 1) * 16 + i, so id 5018 is slot 10 of block 314.
            if (length)
                table[(block - 1) * 16 + i] = std::u16string(reinterpret_cast<const char16_t*>(p + at), length);
            at += length;
        }
    }
    return table;
}

// Leaves the UI language switched to the one asked for; a caller that needs another language
// afterwards has to set it again.
std::string Load(WORD language, UINT id) {
    ApplyUiLanguage(PRIMARYLANGID(language) == LANG_ENGLISH ? UiLanguage::English : UiLanguage::German);
    // Starts as an empty text, so the result is still a terminated string if LoadString writes
    // nothing for an unknown id.
    char text[1024] = "";
    LoadString(nullptr, id, text, sizeof text);
    return text;
}

// The names and numbers of the resource header's defines whose names start with a prefix.
std::map<std::string, UINT> HeaderIds(const std::string& prefix) {
    // A header that cannot be opened gives an empty map, which the callers' minimum counts turn
    // into a failure.
    std::ifstream in(TLX_RESOURCE_HEADER);
    std::map<std::string, UINT> ids;
    for (std::string line; std::getline(in, line);) {
        char name[64];
        unsigned id;
        // Both fields must be read, so defines without a number are passed over. %u reads decimal
        // only, and 63 characters plus the terminator fill `name`. The underscore in a prefix
        // matters: "ID_" does not match IDS_ names.
        if (std::sscanf(line.c_str(), "#define %63s %u", name, &id) == 2 && std::string(name).starts_with(prefix))
            ids[name] = id;
    }
    return ids;
}

class ResourcesTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops while German is in force does not
    // hand it on to the next one.
    void TearDown() override { ApplyUiLanguage(UiLanguage::English); }
};

TEST_F(ResourcesTest, BothLanguagesHoldTheSameIdsEachWithAText) {
    auto german = StringTable(kGerman), english = StringTable(kEnglish);
    ASSERT_GT(english.size(), 150u);
    // Each direction finds only what the other table lacks, so both loops are needed.
    for (auto& [id, text] : english)
        EXPECT_TRUE(german.count(id)) << "no German text for " << id;
    for (auto& [id, text] : german)
        EXPECT_TRUE(english.count(id)) << "no English text for " << id;
    for (auto& [id, text] : english)
        EXPECT_FALSE(text.empty()) << id;
    for (auto& [id, text] : german)
        EXPECT_FALSE(text.empty()) << id;
}

TEST_F(ResourcesTest, EveryTextAndCommandTheCodeNamesResolvesInBothLanguages) {
    auto texts = HeaderIds("IDS_"), commands = HeaderIds("ID_");
    ASSERT_GE(texts.size(), 10u);
    ASSERT_GE(commands.size(), 25u);
    // The burner list's commands show the device names, the chosen image file and a text of their own.
    // The tab strip's buttons and the player's file and playlist commands below are sent by the skin's zones,
    // which show the skin's own pictures and no text.
    for (const char* name :
         {"ID_BURNER_FIRST", "ID_BURNER_FILE", "ID_BURNER_FILE_CHOSEN", "ID_TAB_CONVERT", "ID_TAB_PLAYER",
          "ID_TAB_CUTTER", "ID_FILE_TRACE_ONLY", "ID_PLAYLIST_ADD_FILES", "ID_PLAYLIST_TRACE_ONLY"})
        commands.erase(name);
    // A failure prints the language as its number: 1031 for German, 1033 for US English.
    for (auto* ids : {&texts, &commands})
        for (auto& [name, id] : *ids)
            for (WORD language : {kGerman, kEnglish})
                EXPECT_FALSE(Load(language, id).empty()) << name << " in " << language;
}

// The text ids the program's code loads by number (LoadString(5012), ErrorRes(5007, ...), a constant
// named ...Text), with the file that loads each.
std::map<UINT, std::string> NumberedTextIds() {
    // The first group takes the number of a call, with at most one argument before it, and that
    // argument may hold no comma or parenthesis. The second group takes the value of a constant. A
    // call that passes a variable as the id does not match.
    static const std::regex loads(R"((?:LoadString|LoadText|(?:Error|Warning|Info)Res)\((?:[^(),]*,\s*)?(\d+)\s*[,)])"
                                  R"(|constexpr UINT k\w*Text\s*=\s*(\d+))");
    std::map<UINT, std::string> ids;
    // Only these folders are searched, so a new source folder has to be added here for its ids to
    // be checked. A folder that does not exist makes the iterator throw, which fails the test.
    for (const char* folder : {"foundation", "mpeg", "dvd", "media", "disc", "convert", "skin", "app"})
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::string(TLX_SOURCE_DIR) + "/" + folder)) {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // The regex iterator points into this string, so it has to be a named object that
            // outlives the loop.
            const std::string code = text.str();
            // Exactly one of the two groups is set for each match. When several files load the
            // same id, the file visited last is the one named.
            for (std::sregex_iterator m(code.begin(), code.end(), loads), end; m != end; ++m)
                ids[UINT(std::stoul((*m)[1].matched ? (*m)[1].str() : (*m)[2].str()))] =
                    entry.path().filename().string();
        }
    return ids;
}

TEST_F(ResourcesTest, EveryTextIdTheCodeLoadsByNumberIsInBothTables) {
    const auto german = StringTable(kGerman), english = StringTable(kEnglish);
    const std::map<UINT, std::string> ids = NumberedTextIds();
    // Guards against the pattern no longer matching how the code writes its calls.
    ASSERT_GT(ids.size(), 20u);
    for (const auto& [id, file] : ids) {
        EXPECT_TRUE(german.count(id)) << "no German text for " << id << " (" << file << ")";
        EXPECT_TRUE(english.count(id)) << "no English text for " << id << " (" << file << ")";
    }
}

TEST_F(ResourcesTest, TextsAreThoseOfTheirLanguage) {
    struct Row {
        UINT id;
        const char* english;
        const char* german;
    } rows[] = {
        {IDS_CONVERTED_VIDEOS, "My Converted Videos", "Meine konvertierten Filme"},
        {IDS_MOVIES, "Movies", "Filme"},
        {IDS_CANNOT_CREATE_FOLDER, "Cannot create folder %s.", "Ordner kann nicht angelegt werden: %s."},
        {IDCANCEL, "Cancel", "Abbruch"},
        {ID_TRAY_RESTORE, "Restore", "Wiederherstellen"},
        {5018, "%s additional disk space is required in %s to complete conversion.\n",
         "%s zusätzlicher freier Plattenplatz ist erforderlich auf %s, um die Konvertierung abzuschliessen.\n"},
    };
    // Texts are compared whole, including the %s placeholders and a trailing newline.
    for (auto& r : rows) {
        EXPECT_EQ(Load(kEnglish, r.id), r.english);
        EXPECT_EQ(Load(kGerman, r.id), r.german);
    }
}

// A file-dialog filter: description and patterns in turn, ending with two separators. The patterns
// are the same in both languages; only the descriptions are translated.
TEST_F(ResourcesTest, FiltersArePairsWithTheSamePatternsInBothLanguages) {
    auto german = StringTable(kGerman), english = StringTable(kEnglish);
    // Splits at each bar and drops what follows the last one. "Video|*.avi||" gives "Video",
    // "*.avi" and an empty field: three fields, so a well-formed filter has an odd count.
    auto fields = [](const std::u16string& text) {
        std::vector<std::u16string> out;
        size_t at = 0;
        for (size_t bar; (bar = text.find(u'|', at)) != std::u16string::npos; at = bar + 1)
            out.push_back(text.substr(at, bar - at));
        return out;
    };
    int filters = 0;
    for (auto& [id, text] : english) {
        if (text.find(u'|') == std::u16string::npos)
            continue;
        ++filters;
        // Indexing adds an empty text when German lacks the id. The size assertion then stops the
        // test before substr is given a start that has wrapped below zero.
        for (const std::u16string* t : {&text, &german[id]}) {
            ASSERT_GE(t->size(), 2u);
            EXPECT_EQ(t->substr(t->size() - 2), u"||") << id;
        }
        auto en = fields(text), de = fields(german[id]);
        // Must be an assertion that stops the test, since the loop below indexes the German fields
        // by the English count.
        ASSERT_EQ(en.size(), de.size()) << id;
        EXPECT_EQ(en.size() % 2, 1u) << id << ": pairs and the empty last field";
        // Descriptions sit at even places and patterns at odd ones.
        for (size_t i = 1; i < en.size(); i += 2)
            EXPECT_EQ(en[i], de[i]) << id << " patterns " << i;
    }
    EXPECT_GE(filters, 4);
}

TEST_F(ResourcesTest, MenusInBothLanguages) {
    struct Row {
        UiLanguage language;
        const char* file;
        const char* quit;
        const char* restore;
        const char* close;
    } rows[] = {{UiLanguage::English, "&File", "&Quit", "&Restore", "&Close"},
                {UiLanguage::German, "&Datei", "Programm &beenden", "&Wiederherstellen", "&Beenden"}};
    for (auto& r : rows) {
        // Has to come before LoadMenu, which takes the menu of the language in force.
        ApplyUiLanguage(r.language);
        HMENU main = LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME));
        ASSERT_TRUE(main);
        EXPECT_EQ(GetMenuItemCount(main), 6);
        char text[128];
        GetMenuString(main, 0, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, r.file);
        // Commands in nested popups are found by id; the Open popup holds the media file and DVD.
        GetMenuString(main, ID_APP_EXIT, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, r.quit);
        // The first menu of the bar, then the popup that is its first item.
        HMENU open = GetSubMenu(GetSubMenu(main, 0), 0);
        ASSERT_TRUE(open);
        EXPECT_EQ(GetMenuItemID(open, 0), UINT(ID_MEDIA_FILE));
        EXPECT_EQ(GetMenuItemID(open, 1), UINT(ID_OPEN_DVD));
        // The return value is the length of the text, so zero means a missing command or one
        // without a caption.
        for (UINT id : {ID_SHOW_LOG, ID_SAVE_LOG, ID_CLEAR_LOG, ID_CODECS, ID_MODE_CONVERT, ID_APP_ABOUT})
            EXPECT_GT(GetMenuString(main, id, text, sizeof text, MF_BYCOMMAND), 0) << id;
        DestroyMenu(main);

        HMENU tray = LoadMenu(nullptr, MAKEINTRESOURCE(IDR_TRAY_MENU));
        ASSERT_TRUE(tray);
        // The tray resource is a bar whose only use here is to hold this popup. The popup belongs
        // to it and goes when the bar is destroyed.
        HMENU popup = GetSubMenu(tray, 0);
        ASSERT_EQ(GetMenuItemCount(popup), 2);
        GetMenuString(popup, ID_TRAY_RESTORE, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, r.restore);
        // The same command as in the main menu, under a different caption: "&Close" here, "&Quit"
        // there.
        GetMenuString(popup, ID_APP_EXIT, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, r.close);
        DestroyMenu(tray);
    }
}

// The letter an item's text marks with '&' ("&&" is a plain ampersand), lower case; 0 when none.
char32_t MnemonicOf(const std::string& text) {
    // Comparing k + 1 keeps an empty text from wrapping below zero and ignores a lone '&' at the
    // end.
    for (size_t k = 0; k + 1 < text.size(); ++k) {
        if (text[k] != '&')
            continue;
        // Steps over both characters, so the second '&' is not taken for a marker: "R&&D &Off"
        // gives 'o'.
        if (text[k + 1] == '&') {
            ++k;
            continue;
        }
        // One letter, ASCII or a two-byte UTF-8 one (the German umlauts).
        const unsigned char c = static_cast<unsigned char>(text[k + 1]);
        if (c < 0x80)
            return char32_t(std::tolower(c));
        // The two bytes are packed into one key, not decoded: Ä, bytes C3 84, becomes 0xC384. The
        // key serves only for comparison.
        return k + 2 < text.size() ? (char32_t(c) << 8 | static_cast<unsigned char>(text[k + 2])) : 0;
    }
    return 0;
}

// Every item of a popup and of the popups under it has a mnemonic of its own within its popup.
void ExpectMnemonics(HMENU popup, const std::string& where) {
    // Local to each call, so the same letter may be used again in another popup.
    std::map<char32_t, std::string> taken;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        char text[128] = "";
        if (GetMenuString(popup, UINT(i), text, sizeof text, MF_BYPOSITION) <= 0)
            continue; // a separator
        const char32_t key = MnemonicOf(text);
        EXPECT_NE(key, 0u) << where << ": \"" << text << "\" has no mnemonic";
        // Items without a mnemonic have been reported already and must not also clash with each
        // other over key 0.
        if (key) {
            // emplace keeps the first entry on a clash, so `at` names the item that already holds
            // the letter.
            auto [at, fresh] = taken.emplace(key, text);
            EXPECT_TRUE(fresh) << where << ": \"" << text << "\" and \"" << at->second << "\" share a mnemonic";
        }
        if (HMENU sub = GetSubMenu(popup, i))
            ExpectMnemonics(sub, where + " > " + text);
    }
}

TEST_F(ResourcesTest, EveryMenuItemHasAMnemonicOfItsOwnInBothLanguages) {
    for (UiLanguage language : {UiLanguage::English, UiLanguage::German}) {
        ApplyUiLanguage(language);
        for (UINT id : {UINT(IDR_MAINFRAME), UINT(IDR_TRAY_MENU)}) {
            HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(id));
            ASSERT_TRUE(menu);
            // The main menu starts at the bar, so its titles are checked against each other too.
            // The tray menu starts at its popup.
            ExpectMnemonics(id == IDR_TRAY_MENU ? GetSubMenu(menu, 0) : menu,
                            std::string(language == UiLanguage::German ? "German" : "English") + " menu " +
                                std::to_string(id));
            DestroyMenu(menu);
        }
    }
}

TEST_F(ResourcesTest, AcceleratorsIconsAndDialogTemplates) {
    // The menu, the accelerators and an icon share the number IDR_MAINFRAME, since resource ids
    // need to be unique only within a type.
    EXPECT_TRUE(LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME)));
    // A module is passed because LoadIcon with a null one looks up the system's standard icons.
    EXPECT_TRUE(LoadIcon(TlxResourceModuleOf(&kGerman), MAKEINTRESOURCE(IDI_APPLICATION_ICON)));
    EXPECT_TRUE(LoadIcon(TlxResourceModuleOf(&kGerman), MAKEINTRESOURCE(IDR_MAINFRAME)));
    for (int dialog : {IDD_OPTIONS, IDD_ARCHIVE_PROGRESS})
        for (WORD language : {kGerman, kEnglish})
            EXPECT_TRUE(FindResourceEx(nullptr, RT_DIALOG, MAKEINTRESOURCE(dialog), language)) << dialog;
}

// A stored value decides alone: exactly "en" is English, the other stored values here give German
// even under an English locale. Without one, LC_ALL goes before LC_MESSAGES and that before LANG,
// and a locale that is not English gives German.
TEST(UiLanguageTest, StoredSettingElseTheLocale) {
    struct Row {
        const char* stored;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        UiLanguage expected;
    } rows[] = {
        {"en", nullptr, nullptr, "de_DE.UTF-8", UiLanguage::English},
        {"de", nullptr, nullptr, "en_US.UTF-8", UiLanguage::German},
        {"EN", nullptr, nullptr, "en_US.UTF-8", UiLanguage::German}, // exact comparison
        {"en_GB", nullptr, nullptr, "en_GB.UTF-8", UiLanguage::German},
        {nullptr, nullptr, nullptr, "en_GB.UTF-8", UiLanguage::English},
        {nullptr, nullptr, nullptr, "de_AT.UTF-8", UiLanguage::German},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", UiLanguage::German},
        {nullptr, nullptr, "de_DE.UTF-8", "en_US.UTF-8", UiLanguage::German},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", UiLanguage::English},
    };
    // A null clears the variable, so neither an earlier row nor the caller's environment shows
    // through.
    auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
    for (auto& r : rows) {
        set("LC_ALL", r.lcAll);
        set("LC_MESSAGES", r.lcMessages);
        set("LANG", r.lang);
        EXPECT_EQ(ChooseUiLanguage(r.stored), r.expected) << (r.stored ? r.stored : "-") << " " << r.lang;
    }
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // This test has no fixture to reset the language, so English comes last.
    ApplyUiLanguage(UiLanguage::German);
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::German);
    ApplyUiLanguage(UiLanguage::English);
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::English);
}

} // namespace
