// The part of the C preprocessor resource scripts use: #include, object-like #define/#undef,
// #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma (ignored). Produces tokens with their origin.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tlxrc {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // identifiers, punctuation, the decoded UTF-8 text of strings
    long long value = 0;
    bool longSuffix = false; // a number written with L
    std::string file;
    int line = 0;
};

// A file named by a script, found in `dir`: separators may be backslashes and letter case may
// differ from the disk (scripts written on other systems). Empty when there is no such file.
std::string FindScriptFile(const std::string& dir, const std::string& name);

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {}

    void Define(const std::string& name, const std::string& value);
    // Reads a file and everything it includes; header files (.h) contribute only their directives.
    bool ProcessFile(const std::string& path);
    bool ProcessText(const std::string& text, const std::string& name, const std::string& dir);

    const std::vector<Token>& Tokens() const { return tokens_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    const std::vector<std::string>& Dependencies() const { return dependencies_; }
    // The tokens a macro stands for; null when it is not defined.
    const std::vector<Token>* Macro(const std::string& name) const;
    // Splits one line of text into tokens (no directives, no macro expansion).
    static bool Tokenize(const std::string& line, const std::string& file, int lineNo, std::vector<Token>& out,
                         std::string& error);

private:
    bool Process(const std::string& text, const std::string& path, bool directivesOnly, int depth);
    bool Directive(const std::string& line, const std::string& path, int lineNo, bool directivesOnly, int depth);
    bool Evaluate(const std::vector<Token>& expr, long long& value, std::string& error) const;
    void Error(const std::string& file, int line, const std::string& message);
    bool Active() const;

    struct Conditional {
        bool active; // this branch is being read
        bool taken;  // some branch of this group was active
        bool parentActive;
    };
    std::vector<std::string> includeDirs_;
    std::map<std::string, std::vector<Token>> macros_;
    std::vector<Conditional> conds_;
    std::vector<Token> tokens_;
    std::vector<std::string> errors_;
    std::vector<std::string> dependencies_;
};

} // namespace tlxrc
