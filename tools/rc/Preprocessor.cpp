/*
 * Turns a script and what it includes into one flat list, tokens_. ProcessFile and ProcessText
 * call Process, which strips comments and then goes line by line: lines starting with # go to
 * Directive, the others to Tokenize if the current conditional is active. Directive maintains
 * macros_ and the conds_ stack and calls Process again for an include, so nested files share that
 * state. Macros are not expanded in tokens_; Macro gives access to their values, and Evaluate
 * resolves them for #if. Problems collect in errors_ while reading goes on.
 */
#include "tools/rc/Preprocessor.h"

#include "tools/rc/Expr.h"
#include "platform/win32/Utf8.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tlxrc {

namespace fs = std::filesystem;

namespace {

// Removes comments, keeping line breaks and string literals; joins lines ending in a backslash.
std::string StripComments(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        char c = in[i];
        if (c == '"') {
            out += c;
            ++i;
            // A string ends at the line break even when unclosed, so a stray quote cannot hide
            // comments on later lines.
            while (i < in.size() && in[i] != '\n') {
                out += in[i];
                // The escaped character is copied along with its backslash, so \" does not end the
                // string.
                if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] != '\n') {
                    out += in[++i];
                } else if (in[i] == '"') {
                    if (i + 1 < in.size() && in[i + 1] == '"') {
                        out += in[++i]; // "" inside a string
                    } else {
                        ++i;
                        break;
                    }
                }
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < in.size() && in[i + 1] == '/') {
            while (i < in.size() && in[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < in.size() && in[i + 1] == '*') {
            i += 2;
            while (i + 1 < in.size() && !(in[i] == '*' && in[i + 1] == '/')) {
                // The line breaks stay so that later lines keep their numbers in messages.
                if (in[i] == '\n')
                    out += '\n';
                ++i;
            }
            i += 2;
            out += ' ';
            continue;
        }
        if (c == '\\' && i + 1 < in.size() &&
            (in[i + 1] == '\n' || (in[i + 1] == '\r' && i + 2 < in.size() && in[i + 2] == '\n'))) {
            i += in[i + 1] == '\r' ? 3 : 2;
            out += ' ';
            continue;
        }
        if (c != '\r')
            out += c;
        ++i;
    }
    return out;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    // Left in, the mark's bytes would start an identifier, since Tokenize accepts bytes from 0x80
    // in names.
    if (out.size() >= 3 && (unsigned char)out[0] == 0xEF && (unsigned char)out[1] == 0xBB &&
        (unsigned char)out[2] == 0xBF)
        out.erase(0, 3); // UTF-8 byte order mark
    return true;
}

// System headers a script may include for the platform's constants, which are built in here.
bool IsSystemHeader(const std::string& name) {
    std::string n;
    for (char c : name)
        n += (char)std::tolower((unsigned char)c);
    static const char* known[] = {"windows.h", "winres.h", "winresrc.h", "afxres.h",  "commctrl.h", "winuser.h",
                                  "winver.h",  "dlgs.h",   "richedit.h", "afxres.rc", "verrsrc.h",  "winnt.h"};
    // Either the whole name matches or its last part after a slash: for "sdk/winuser.h" the
    // comparison starts at 13 - 9 - 1 = 3, the slash.
    for (const char* k : known)
        if (n == k ||
            (n.size() > strlen(k) && n.compare(n.size() - strlen(k) - 1, std::string::npos, std::string("/") + k) == 0))
            return true;
    return false;
}

} // namespace

// Looks name up under dir and returns the path found, or an empty string. Backslashes become
// slashes first; the path is tried as written and only then matched without regard to case, so
// res\App.ICO can find Res/app.ico on a file system that tells case apart.
std::string FindScriptFile(const std::string& dir, const std::string& name) {
    std::string clean;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\') {
            if (i + 1 < name.size() && name[i + 1] == '\\')
                ++i; // "a\\b" as written in a C string
            clean += '/';
        } else {
            clean += name[i];
        }
    }
    fs::path rel(clean);
    fs::path base = rel.is_absolute() || dir.empty() ? fs::path() : fs::path(dir);
    // Passing ec keeps these checks from throwing on a missing or unreadable path; they just
    // answer no.
    std::error_code ec;
    if (fs::is_regular_file(base / rel, ec))
        return (base / rel).string();
    // Component by component, an exact match first, else one that differs only in case.
    fs::path at = rel.is_absolute() ? rel.root_path() : (base.empty() ? fs::path(".") : base);
    for (const fs::path& part : rel.relative_path()) {
        fs::path exact = at / part;
        if (fs::exists(exact, ec)) {
            at = exact;
            continue;
        }
        std::string want = part.string();
        for (char& ch : want)
            ch = (char)std::tolower((unsigned char)ch);
        bool found = false;
        for (const auto& entry : fs::directory_iterator(at, ec)) {
            std::string have = entry.path().filename().string();
            for (char& ch : have)
                ch = (char)std::tolower((unsigned char)ch);
            if (have == want) {
                at = entry.path();
                found = true;
                break;
            }
        }
        if (!found)
            return "";
    }
    // The walk accepts directories too, so the end point must still prove to be a file.
    return fs::is_regular_file(at, ec) ? at.string() : "";
}

// Appends the tokens of one line to out. On failure the tokens read so far stay in out, and error
// gets a message without file or line.
bool Preprocessor::Tokenize(const std::string& s, const std::string& file, int lineNo, std::vector<Token>& out,
                            std::string& error) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        Token t;
        t.file = file;
        t.line = lineNo;
        bool wide = (c == 'L' || c == 'l') && i + 1 < s.size() && s[i + 1] == '"';
        if (c == '"' || wide) {
            if (wide)
                ++i;
            ++i;
            t.kind = TokenKind::String;
            bool closed = false;
            while (i < s.size()) {
                char ch = s[i];
                if (ch == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        t.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (ch == '\\' && i + 1 < s.size()) {
                    char e = s[++i];
                    ++i;
                    switch (e) {
                    case 'n':
                        t.text += '\n';
                        break;
                    case 't':
                        t.text += '\t';
                        break;
                    case 'r':
                        t.text += '\r';
                        break;
                    case 'a':
                        t.text += '\a';
                        break;
                    case 'b':
                        t.text += '\b';
                        break;
                    case 'f':
                        t.text += '\f';
                        break;
                    case 'v':
                        t.text += '\v';
                        break;
                    case 'x':
                    case 'X': {
                        unsigned long v = 0;
                        int n = 0;
                        // At most four digits are taken, so \x41 is 4 * 16 + 1 = 65 and a fifth
                        // digit is ordinary text.
                        while (i < s.size() && n < 4 && std::isxdigit((unsigned char)s[i])) {
                            v = v * 16 +
                                (std::isdigit((unsigned char)s[i]) ? s[i] - '0' : (std::tolower(s[i]) - 'a' + 10));
                            ++i;
                            ++n;
                        }
                        AppendUtf8(t.text, v);
                        break;
                    }
                    default:
                        if (e >= '0' && e <= '7') {
                            unsigned long v = e - '0';
                            int n = 1;
                            while (i < s.size() && n < 3 && s[i] >= '0' && s[i] <= '7') {
                                v = v * 8 + (s[i++] - '0');
                                ++n;
                            }
                            AppendUtf8(t.text, v);
                        } else {
                            t.text += e; // \\ \" \' and unknown escapes stand for the character
                        }
                    }
                    continue;
                }
                t.text += ch;
                ++i;
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
        } else if (std::isdigit(c)) {
            t.kind = TokenKind::Number;
            size_t start = i;
            int base = 10;
            if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                base = 16;
                i += 2;
            } else if (c == '0' && i + 1 < s.size() && std::isdigit((unsigned char)s[i + 1])) {
                // A leading 0 before another digit selects octal and is skipped: 010 is 8.
                base = 8;
                ++i;
            }
            unsigned long long v = 0;
            while (i < s.size() && std::isxdigit((unsigned char)s[i])) {
                int d = std::isdigit((unsigned char)s[i]) ? s[i] - '0' : std::tolower(s[i]) - 'a' + 10;
                // A digit too large for the base ends the number, and the check after the suffixes
                // then rejects it: 09 stops at the 9 and is malformed.
                if (d >= base)
                    break;
                v = v * base + d;
                ++i;
            }
            while (i < s.size() && std::strchr("uUlL", s[i])) {
                if (s[i] == 'l' || s[i] == 'L')
                    t.longSuffix = true;
                ++i;
            }
            if (i < s.size() && (std::isalnum((unsigned char)s[i]) || s[i] == '_')) {
                error = "malformed number";
                return false;
            }
            // Only the low 32 bits are kept: 0x1FFFFFFFF becomes 0xFFFFFFFF. text keeps the
            // spelling from the source, suffix included.
            t.value = (long long)(v & 0xFFFFFFFFull);
            t.text = s.substr(start, i - start);
        } else if (std::isalpha(c) || c == '_' || c >= 0x80) {
            t.kind = TokenKind::Identifier;
            // Dots, slashes, backslashes and colons are allowed after the first character, so an
            // unquoted path such as res\app.ico is one token. Bytes from 0x80 let UTF-8 names
            // through.
            while (i < s.size() && (std::isalnum((unsigned char)s[i]) || s[i] == '_' || (unsigned char)s[i] >= 0x80 ||
                                    s[i] == '.' || s[i] == '\\' || s[i] == '/' || s[i] == ':'))
                t.text += s[i++];
        } else {
            t.kind = TokenKind::Punct;
            static const char* twoChar[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
            // The single character is the default; a two-character operator replaces it, so << is
            // not split into two tokens.
            t.text = std::string(1, (char)c);
            for (const char* op : twoChar)
                if (s.compare(i, 2, op) == 0)
                    t.text = op;
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
    return true;
}

// Tokenizes the value once and stores it as #define does, replacing an earlier one. An empty value
// leaves an empty list, and the name still counts as defined.
void Preprocessor::Define(const std::string& name, const std::string& value) {
    std::vector<Token> toks;
    std::string err;
    Tokenize(value, "<command line>", 0, toks, err);
    macros_[name] = toks;
}

// Null means undefined, while a macro without a value gives an empty list. The pointer leads into
// macros_, so it must not be kept across an #undef of that name.
const std::vector<Token>* Preprocessor::Macro(const std::string& name) const {
    auto it = macros_.find(name);
    return it == macros_.end() ? nullptr : &it->second;
}

void Preprocessor::Error(const std::string& file, int line, const std::string& message) {
    errors_.push_back(file + ":" + std::to_string(line) + ": " + message);
}

// Looking at the innermost entry is enough, because its active flag is set only when the enclosing
// level is active too.
bool Preprocessor::Active() const {
    return conds_.empty() || conds_.back().active;
}

// The file joins dependencies_ only after it was read. A .h or .hpp file, in either letter case,
// contributes its directives but no tokens.
bool Preprocessor::ProcessFile(const std::string& path) {
    std::string text;
    if (!ReadFile(path, text)) {
        errors_.push_back(path + ": cannot read the file");
        return false;
    }
    dependencies_.push_back(path);
    std::string ext = fs::path(path).extension().string();
    for (char& ch : ext)
        ch = (char)std::tolower((unsigned char)ch);
    return Process(text, path, ext == ".h" || ext == ".hpp", 0);
}

// The text counts as a script, so its tokens are kept. name serves for messages and for finding
// quoted includes beside it; it is not recorded as a dependency.
bool Preprocessor::ProcessText(const std::string& text, const std::string& name, const std::string&) {
    return Process(text, name, false, 0);
}

// Processes one file at include level depth. A bad line does not stop the loop, so one run can
// report several errors.
bool Preprocessor::Process(const std::string& raw, const std::string& path, bool directivesOnly, int depth) {
    // Levels 0 to 20 are allowed, which also stops a file that includes itself.
    if (depth > 20) {
        errors_.push_back(path + ": includes nested too deeply");
        return false;
    }
    size_t condsAtStart = conds_.size();
    std::string text = StripComments(raw);
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t first = line.find_first_not_of(" \t");
        // Directives are read even in a skipped block, since a nested #if and its #endif must be
        // counted there.
        if (first != std::string::npos && line[first] == '#') {
            if (!Directive(line.substr(first + 1), path, lineNo, directivesOnly, depth))
                ok = false;
            continue;
        }
        if (directivesOnly || !Active())
            continue;
        std::string err;
        if (!Tokenize(line, path, lineNo, tokens_, err)) {
            Error(path, lineNo, err);
            ok = false;
        }
    }
    // An #if must be closed in the file that opened it. Leftover entries are dropped so that the
    // including file goes on with its own conditionals.
    if (conds_.size() != condsAtStart) {
        errors_.push_back(path + ": #if without #endif");
        conds_.resize(condsAtStart);
        ok = false;
    }
    return ok;
}

// body is the line after the #. Conditional directives come first and run whether or not the block
// is active; the rest are ignored in a skipped block.
bool Preprocessor::Directive(const std::string& body, const std::string& path, int lineNo, bool directivesOnly,
                             int depth) {
    std::vector<Token> toks;
    std::string err;
    size_t nameEnd = body.find_first_not_of(" \t");
    std::string rest = nameEnd == std::string::npos ? "" : body.substr(nameEnd);
    // A quote, angle bracket or parenthesis also ends the word, so #include"a.h" and #if(X) need
    // no blank.
    size_t wordEnd = rest.find_first_of(" \t(<\"");
    std::string word = rest.substr(0, wordEnd);
    std::string args = wordEnd == std::string::npos ? "" : rest.substr(wordEnd);

    if (word == "ifdef" || word == "ifndef") {
        Tokenize(args, path, lineNo, toks, err);
        bool defined = !toks.empty() && macros_.count(toks[0].text);
        bool cond = word == "ifdef" ? defined : !defined;
        bool parent = Active();
        // The entry is pushed even when the parent is skipped, so that the matching #endif pops
        // this one and not the parent.
        conds_.push_back({parent && cond, parent && cond, parent});
        return true;
    }
    if (word == "if" || word == "elif") {
        if (!Tokenize(args, path, lineNo, toks, err)) {
            Error(path, lineNo, err);
            return false;
        }
        long long v = 0;
        bool parent = word == "if" ? Active() : (!conds_.empty() && conds_.back().parentActive);
        // An #elif is evaluated only if no earlier branch was taken, so a skipped expression
        // cannot raise an error. With 0, 1, 1 in #if, #elif, #elif the second branch is active and
        // the third is not evaluated.
        bool evaluate = word == "if" ? parent : (parent && !conds_.empty() && !conds_.back().taken);
        if (evaluate && !Evaluate(toks, v, err)) {
            Error(path, lineNo, "#" + word + ": " + err);
            v = 0;
        }
        if (word == "if") {
            conds_.push_back({parent && v != 0, parent && v != 0, parent});
        } else {
            if (conds_.empty()) {
                Error(path, lineNo, "#elif without #if");
                return false;
            }
            Conditional& c = conds_.back();
            c.active = evaluate && v != 0;
            c.taken = c.taken || c.active;
        }
        return true;
    }
    if (word == "else") {
        if (conds_.empty()) {
            Error(path, lineNo, "#else without #if");
            return false;
        }
        Conditional& c = conds_.back();
        c.active = c.parentActive && !c.taken;
        // Marking it taken keeps a later #elif of the same group inactive.
        c.taken = true;
        return true;
    }
    if (word == "endif") {
        if (conds_.empty()) {
            Error(path, lineNo, "#endif without #if");
            return false;
        }
        conds_.pop_back();
        return true;
    }
    if (!Active())
        return true;
    if (word == "define") {
        size_t s = args.find_first_not_of(" \t");
        if (s == std::string::npos) {
            Error(path, lineNo, "#define without a name");
            return false;
        }
        // Only a parenthesis touching the name makes the macro function-like: NAME (1) has the
        // value (1).
        size_t e = args.find_first_of(" \t(", s);
        std::string name = args.substr(s, e == std::string::npos ? std::string::npos : e - s);
        if (e != std::string::npos && args[e] == '(')
            return true; // function-like macros do not occur in resource scripts; ignored
        std::vector<Token> value;
        if (e != std::string::npos && !Tokenize(args.substr(e), path, lineNo, value, err)) {
            Error(path, lineNo, err);
            return false;
        }
        macros_[name] = value;
        return true;
    }
    if (word == "undef") {
        Tokenize(args, path, lineNo, toks, err);
        if (!toks.empty())
            macros_.erase(toks[0].text);
        return true;
    }
    if (word == "include") {
        size_t s = args.find_first_of("\"<");
        if (s == std::string::npos) {
            Error(path, lineNo, "#include without a file name");
            return false;
        }
        char close = args[s] == '"' ? '"' : '>';
        size_t e = args.find(close, s + 1);
        if (e == std::string::npos) {
            Error(path, lineNo, "#include: unterminated file name");
            return false;
        }
        std::string name = args.substr(s + 1, e - s - 1);
        std::vector<std::string> dirs;
        // Quoted names are looked for beside the including file first; names in angle brackets
        // only in includeDirs_.
        if (close == '"')
            dirs.push_back(fs::path(path).parent_path().string());
        dirs.insert(dirs.end(), includeDirs_.begin(), includeDirs_.end());
        for (const std::string& d : dirs) {
            std::string found = FindScriptFile(d, name);
            if (found.empty())
                continue;
            std::string text;
            ReadFile(found, text);
            dependencies_.push_back(found);
            std::string ext = fs::path(found).extension().string();
            for (char& ch : ext)
                ch = (char)std::tolower((unsigned char)ch);
            // The first match ends the search. directivesOnly is passed down, so whatever a header
            // includes yields no tokens either.
            return Process(text, found, directivesOnly || ext == ".h" || ext == ".hpp", depth + 1);
        }
        // Checked after the search, so a real file of that name in a searched directory takes
        // precedence.
        if (IsSystemHeader(name))
            return true;
        Error(path, lineNo, "cannot find include file \"" + name + "\"");
        return false;
    }
    if (word == "pragma" || word == "error" || word == "line" || word.empty())
        return word != "error" ? true : (Error(path, lineNo, "#error" + args), false);
    Error(path, lineNo, "unknown directive #" + word);
    return false;
}

// Works on a copy of the tokens in which the defined tests are already numbers; the remaining
// names are resolved by lookup during the evaluation.
bool Preprocessor::Evaluate(const std::vector<Token>& expr, long long& value, std::string& error) const {
    // defined(X) and defined X become 1 or 0 before macros are expanded.
    std::vector<Token> toks;
    for (size_t i = 0; i < expr.size(); ++i) {
        if (expr[i].kind == TokenKind::Identifier && expr[i].text == "defined") {
            size_t j = i + 1;
            bool paren = j < expr.size() && expr[j].text == "(";
            if (paren)
                ++j;
            if (j >= expr.size() || expr[j].kind != TokenKind::Identifier) {
                error = "defined without a name";
                return false;
            }
            Token t = expr[j];
            t.kind = TokenKind::Number;
            t.value = macros_.count(expr[j].text) ? 1 : 0;
            toks.push_back(t);
            i = j + (paren ? 1 : 0);
            continue;
        }
        toks.push_back(expr[i]);
    }
    size_t pos = 0;
    auto lookup = [&](const std::string& name, long long& v) -> bool {
        const std::vector<Token>* m = Macro(name);
        if (!m) {
            v = 0; // an unknown name in #if is 0
            return true;
        }
        // The macro's tokens are evaluated as an expression of their own, with their own position
        // p, so pos in the outer expression is not disturbed.
        std::string e;
        size_t p = 0;
        return EvalExpr(
            *m, p, [](const std::string&, long long& x) { return x = 0, true; }, v, e);
    };
    if (!EvalExpr(toks, pos, lookup, value, error))
        return false;
    // EvalExpr succeeds as soon as it meets a token it cannot use, so leftovers have to be
    // rejected here: 1 2 fails with unexpected '2'.
    if (pos != toks.size()) {
        error = "unexpected '" + toks[pos].text + "'";
        return false;
    }
    return true;
}

} // namespace tlxrc
