/*
 * Evaluates integer expressions straight from the token list by precedence climbing, without
 * building a tree. EvalExpr and EvalStyle each wrap the caller's tokens and position in a Parser;
 * Binary reads operands through Primary, which calls Binary again for a parenthesis. Operands and
 * intermediate results are cut to their low 32 bits and held non-negative in a long long, so
 * signed operations must cast to int32_t first. A failure puts a message in error and returns
 * false up the whole chain.
 */
#include "tools/rc/Expr.h"

namespace tlxrc {

namespace {

// The members are references, so pos is the caller's own variable: it moves as tokens are consumed
// and stays where a failed parse stopped.
struct Parser {
    const std::vector<Token>& t;
    size_t& pos;
    const NameLookup& lookup;
    std::string& error;

    bool Is(const char* p) const { return pos < t.size() && t[pos].kind == TokenKind::Punct && t[pos].text == p; }

    // A unary operator applies to the next Primary alone, so it binds tighter than a binary one:
    // -2 + 3 is (-2) + 3. Names go through lookup, and pos passes a name only once it is resolved.
    bool Primary(long long& v) {
        if (pos >= t.size()) {
            error = "expression expected";
            return false;
        }
        const Token& k = t[pos];
        if (Is("(")) {
            ++pos;
            if (!Binary(v, 0))
                return false;
            if (!Is(")")) {
                error = "')' expected";
                return false;
            }
            ++pos;
            return true;
        }
        if (Is("-") || Is("~") || Is("!") || Is("+")) {
            std::string op = k.text;
            ++pos;
            if (!Primary(v))
                return false;
            v = op == "-" ? -v : op == "~" ? ~v : op == "!" ? !v : v;
            v &= 0xFFFFFFFF;
            return true;
        }
        if (k.kind == TokenKind::Identifier && k.text == "NOT") {
            ++pos;
            if (!Primary(v))
                return false;
            v = ~v & 0xFFFFFFFF;
            return true;
        }
        if (k.kind == TokenKind::Number) {
            v = k.value & 0xFFFFFFFF;
            ++pos;
            return true;
        }
        if (k.kind == TokenKind::Identifier) {
            if (!lookup(k.text, v)) {
                error = "'" + k.text + "' is not defined";
                return false;
            }
            v &= 0xFFFFFFFF;
            ++pos;
            return true;
        }
        error = "unexpected '" + k.text + "'";
        return false;
    }

    static int Precedence(const std::string& op) {
        if (op == "||")
            return 1;
        if (op == "&&")
            return 2;
        if (op == "|")
            return 3;
        if (op == "^")
            return 4;
        if (op == "&")
            return 5;
        if (op == "==" || op == "!=")
            return 6;
        if (op == "<" || op == ">" || op == "<=" || op == ">=")
            return 7;
        if (op == "<<" || op == ">>")
            return 8;
        if (op == "+" || op == "-")
            return 9;
        if (op == "*" || op == "/" || op == "%")
            return 10;
        return -1;
    }

    // Handles operators of at least minPrec. The right operand is read with prec + 1, which groups
    // equal operators to the left: in 10 - 3 - 2 the inner call stops at the second minus, v
    // becomes 7, and the loop then takes off 2.
    bool Binary(long long& v, int minPrec) {
        if (!Primary(v))
            return false;
        while (pos < t.size()) {
            std::string op = t[pos].kind == TokenKind::Punct ? t[pos].text : "";
            int prec = Precedence(op);
            if (prec < 0 || prec < minPrec)
                break;
            ++pos;
            long long r;
            if (!Binary(r, prec + 1))
                return false;
            // Ordering casts back to signed, so -5 < 3 holds although -5 is stored as 0xFFFFFFFB.
            // >> works on the unsigned value, and shift counts are taken modulo 32, so 1 << 33 is
            // 2.
            if (op == "|")
                v |= r;
            else if (op == "^")
                v ^= r;
            else if (op == "&")
                v &= r;
            else if (op == "&&")
                v = v && r;
            else if (op == "||")
                v = v || r;
            else if (op == "==")
                v = v == r;
            else if (op == "!=")
                v = v != r;
            else if (op == "<")
                v = (int32_t)v < (int32_t)r;
            else if (op == ">")
                v = (int32_t)v > (int32_t)r;
            else if (op == "<=")
                v = (int32_t)v <= (int32_t)r;
            else if (op == ">=")
                v = (int32_t)v >= (int32_t)r;
            else if (op == "<<")
                v = v << (r & 31);
            else if (op == ">>")
                v = (v & 0xFFFFFFFF) >> (r & 31);
            else if (op == "+")
                v += r;
            else if (op == "-")
                v -= r;
            else if (op == "*")
                v = (long long)(((unsigned long long)v * (unsigned long long)r) & 0xFFFFFFFF);
            else if (op == "/" || op == "%") {
                if ((r & 0xFFFFFFFF) == 0) {
                    error = "division by zero";
                    return false;
                }
                // Signed 32-bit operands, divided in 64 bits: the smallest value over -1 wraps instead of trapping.
                int64_t a = (int32_t)(uint32_t)v, b = (int32_t)(uint32_t)r;
                v = op == "/" ? a / b : a % b;
            }
            v &= 0xFFFFFFFF;
        }
        return true;
    }
};

} // namespace

bool EvalStyle(const std::vector<Token>& tokens, size_t& pos, const NameLookup& lookup, long long& value,
               std::string& error) {
    Parser p{tokens, pos, lookup, error};
    long long add = 0, remove = 0;
    bool any = false;
    for (;;) {
        // NOT is taken here, ahead of Primary, because in a style it clears bits; Primary would
        // yield the complement instead.
        bool negate = pos < tokens.size() && tokens[pos].kind == TokenKind::Identifier && tokens[pos].text == "NOT";
        if (negate)
            ++pos;
        long long v;
        if (!p.Binary(v, 4)) // everything binding tighter than '|'
            return false;
        (negate ? remove : add) |= v;
        any = true;
        if (!p.Is("|"))
            break;
        ++pos;
    }
    // Removal comes last, so a NOT term wins wherever it stands: defaults 5 with terms 8 | NOT 1
    // give 0xD, then 0xC. value is written only on success.
    value = ((value | add) & ~remove) & 0xFFFFFFFF;
    return any;
}

bool EvalExpr(const std::vector<Token>& tokens, size_t& pos, const NameLookup& lookup, long long& value,
              std::string& error) {
    Parser p{tokens, pos, lookup, error};
    return p.Binary(value, 0);
}

} // namespace tlxrc
