// The statement parser's common ground: macro expansion, errors, numbers, styles, strings, names,
// file names, the options before a resource's BEGIN, and the dispatch of statements by resource kind.
#include "tools/rc/ScriptParser.h"

#include "tools/rc/Constants.h"
#include "tools/rc/Expr.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

namespace tlxrc {

namespace {

namespace fs = std::filesystem;

// Turns the token list `t` into resources, with `pos` as the shared cursor that the readers move
// forward. Statement reads a resource name and its type, then hands over to the method for that
// kind, which uses the small readers here for its numbers, strings and options. Add puts the
// finished bytes into the compiler's list. A reader that meets bad input goes through Fail, which
// sets `error` and returns false for the callers to pass up. Identifiers inside numbers and styles
// are resolved by the built-in constants alone.
NameLookup Lookup() {
    return [](const std::string& name, long long& v) { return BuiltinConstant(name, v); };
}

} // namespace

bool Compiler::Impl::Expand(const std::vector<Token>& in, std::vector<Token>& out, int depth) {
    // Macros that each name the next one twice double at every level: a script is refused long
    // before its expansion fills the memory.
    constexpr size_t kMaxTokens = 1000000;
    for (const Token& k : in) {
        const std::vector<Token>* m = k.kind == TokenKind::Identifier ? pp.Macro(k.text) : nullptr;
        // At depth 32 a macro's name is kept as a plain token, which ends the recursion when a
        // macro names itself: `#define A A` comes out as a single A.
        if (m && depth < 32) {
            std::vector<Token> sub = *m;
            // The copied tokens take the place of use as their origin, so errors point there and
            // FileName searches the directory of the using file, not that of the defining one.
            for (Token& s : sub) {
                s.file = k.file;
                s.line = k.line;
            }
            if (!Expand(sub, out, depth + 1))
                return false;
        } else if (out.size() >= kMaxTokens) {
            error = k.file + ":" + std::to_string(k.line) + ": macro expansion longer than " +
                    std::to_string(kMaxTokens) + " tokens";
            return false;
        } else {
            out.push_back(k);
        }
    }
    return true;
}

// Blames the token at `pos`, or the last token once the input has run out, so call it before
// moving past the culprit. The constant false result lets callers write `return Fail(...)`.
bool Compiler::Impl::Fail(const std::string& msg) {
    const Token* k = pos < t.size() ? &t[pos] : (t.empty() ? nullptr : &t.back());
    error = k ? k->file + ":" + std::to_string(k->line) + ": " + msg : msg;
    return false;
}

bool Compiler::Impl::Numbers(std::initializer_list<long long*> out) {
    bool first = true;
    for (long long* v : out) {
        if (!first)
            SkipComma();
        first = false;
        if (!Number(*v))
            return false;
    }
    return true;
}

unsigned Compiler::Impl::OptionFlags(std::initializer_list<std::pair<const char*, unsigned>> words) {
    unsigned flags = 0;
    while (IsPunct(",") || Peek().kind == TokenKind::Identifier) {
        if (IsPunct(",")) {
            ++pos;
            continue;
        }
        // A word outside the list stays unread for the caller, but a comma in front of it has
        // already been consumed.
        auto w = std::find_if(words.begin(), words.end(), [&](const auto& o) { return IsWord(o.first); });
        if (w == words.end())
            break;
        flags |= w->second;
        ++pos;
    }
    return flags;
}

bool Compiler::Impl::Number(long long& v) {
    std::string err;
    if (!EvalExpr(t, pos, Lookup(), v, err))
        return Fail(err);
    return true;
}

bool Compiler::Impl::Style(long long& v) {
    std::string err;
    // The evaluator may fail without a message of its own; the fallback keeps `error` from staying
    // empty, which OptionsUntilBegin would take for no error.
    if (!EvalStyle(t, pos, Lookup(), v, err))
        return Fail(err.empty() ? "style expected" : err);
    return true;
}

bool Compiler::Impl::String(std::string& s) {
    if (Peek().kind != TokenKind::String)
        return Fail("string expected");
    s.clear();
    while (Peek().kind == TokenKind::String) // adjacent strings are joined
        s += t[pos++].text;
    return true;
}

bool Compiler::Impl::SizedNumber(Bytes& b, unsigned& size) {
    // Must be looked at before Number moves the cursor. Only the first token decides the width:
    // `1L | 2` takes 4 bytes, `1 | 2L` takes 2.
    bool isLong = Peek().kind == TokenKind::Number && Peek().longSuffix;
    long long v;
    if (!Number(v))
        return false;
    size = isLong ? 4 : 2;
    if (isLong)
        b.U32((uint32_t)v);
    else
        b.U16((unsigned)v);
    return true;
}

bool Compiler::Impl::Name(ResId& id) {
    const Token& k = Peek();
    long long v;
    // A built-in constant is not taken as a name here; it falls through to Number below. A quoted
    // string is a name even when it holds digits, so "101" and 101 are different resources.
    if (k.kind == TokenKind::Identifier && !BuiltinConstant(k.text, v)) {
        id = ResId{false, 0, Upper(k.text)};
        ++pos;
        return true;
    }
    if (k.kind == TokenKind::String) {
        id = ResId{false, 0, Upper(k.text)};
        ++pos;
        return true;
    }
    if (!Number(v))
        return false;
    // Ordinals are cut to 16 bits: 65537 becomes 1.
    id = ResId{true, (unsigned)(v & 0xFFFF), ""};
    return true;
}

bool Compiler::Impl::FileName(std::string& path) {
    const Token& k = Peek();
    if (k.kind != TokenKind::String && k.kind != TokenKind::Identifier)
        return Fail("file name expected");
    std::string name = k.text;
    ++pos;
    // Search order: the directory of the file the token came from, the base directory, then the
    // include directories. The first hit wins and is recorded as a dependency.
    std::vector<std::string> dirs{baseDir};
    if (!k.file.empty() && k.file[0] != '<')
        dirs.insert(dirs.begin(), fs::path(k.file).parent_path().string());
    dirs.insert(dirs.end(), c.includeDirs_.begin(), c.includeDirs_.end());
    for (const std::string& d : dirs) {
        path = FindScriptFile(d, name);
        if (!path.empty()) {
            c.dependencies_.push_back(path);
            return true;
        }
    }
    return Fail("cannot find file \"" + name + "\"");
}

bool Compiler::Impl::Add(ResId type, ResId name, unsigned lang, std::vector<uint8_t> data) {
    // An ordinal never equals a name, and names compare without regard to case: `Main` and `MAIN`
    // collide, 1 and "1" do not.
    auto same = [](const ResId& a, const ResId& b) {
        return a.isId == b.isId && (a.isId ? a.id == b.id : Upper(a.name) == Upper(b.name));
    };
    for (const Resource& r : c.resources_)
        if (r.language == lang && same(r.type, type) && same(r.name, name))
            return Fail("duplicate resource: type " + Describe(type) + ", name " + Describe(name) + ", language " +
                        std::to_string(lang));
    c.resources_.push_back(Resource{std::move(type), std::move(name), lang, std::move(data)});
    return true;
}

// False has two meanings: with `error` empty, the current word is no common option and nothing was
// consumed; with `error` set, the option's number was bad.
bool Compiler::Impl::CommonOption(unsigned& lang) {
    if (IsWord("LANGUAGE")) {
        ++pos;
        long long p, s;
        if (!Numbers({&p, &s}))
            return false;
        // The sublanguage goes above the ten bits of the primary language: `LANGUAGE 9, 1` gives
        // (1 << 10) | 9 = 0x0409, the parser's default.
        lang = (unsigned)((s << 10) | p);
        return true;
    }
    if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
        ++pos;
        long long v;
        // The value is checked as a number and then dropped; it does not reach the resource.
        return Number(v);
    }
    return false;
}

// Leaves BEGIN unread for the caller. Running out of tokens also returns true, so the caller must
// still notice the missing block.
bool Compiler::Impl::OptionsUntilBegin(unsigned& lang) {
    while (!AtEnd() && !IsBegin())
        if (!CommonOption(lang))
            return error.empty() ? Fail("BEGIN expected") : false;
    return true;
}

void Compiler::Impl::SkipMemoryFlags() {
    while (IsWord("DISCARDABLE") || IsWord("MOVEABLE") || IsWord("FIXED") || IsWord("PURE") || IsWord("IMPURE") ||
           IsWord("PRELOAD") || IsWord("LOADONCALL") || IsWord("SHARED") || IsWord("NONSHARED"))
        ++pos;
}

bool Compiler::Impl::Statement() {
    if (IsWord("LANGUAGE")) {
        // At top level LANGUAGE changes the default for the statements that follow. Inside a
        // resource the option changes only that resource's copy.
        unsigned lang = language;
        if (!CommonOption(lang))
            return false;
        language = lang;
        return true;
    }
    if (IsWord("STRINGTABLE")) {
        ++pos;
        return StringTable();
    }
    ResId name;
    if (!Name(name))
        return false;
    if (AtEnd())
        return Fail("resource type expected");
    // Only an unquoted word can select a built-in kind; a quoted or numeric type leaves this empty
    // and ends up as raw data below.
    std::string type = Peek().kind == TokenKind::Identifier ? Upper(Peek().text) : "";
    auto raw = [&](unsigned ordinal) { return RawData(name, ResId{true, ordinal, ""}); };
    // DLGINIT and TOOLBAR are the framework's own types: initial combo and list box contents, tool bars.
    const std::pair<const char*, std::function<bool()>> kinds[] = {
        {"DIALOG", [&] { return Dialog(name, false); }},
        {"DIALOGEX", [&] { return Dialog(name, true); }},
        {"MENU", [&] { return Menu(name, false); }},
        {"MENUEX", [&] { return Menu(name, true); }},
        {"ACCELERATORS", [&] { return Accelerators(name); }},
        {"ICON", [&] { return IconGroup(name, true); }},
        {"CURSOR", [&] { return IconGroup(name, false); }},
        {"BITMAP", [&] { return Bitmap(name); }},
        {"VERSIONINFO", [&] { return VersionInfo(name); }},
        {"RCDATA", [&] { return raw(kRcData); }},
        {"HTML", [&] { return raw(kHtml); }},
        {"DLGINIT", [&] { return raw(240); }},
        {"TOOLBAR", [&] { return raw(241); }},
    };
    for (const auto& [word, parse] : kinds)
        if (type == word) {
            // Each handler starts behind the type word.
            ++pos;
            return parse();
        }
    // A type of the program's own, a name or a number, holds raw data.
    ResId typeId;
    return Name(typeId) && RawData(name, typeId);
}

} // namespace tlxrc
