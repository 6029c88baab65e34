// Integer expressions of resource scripts and #if lines: | ^ & == != < > <= >= << >> + - * / %,
// unary - ~ ! and NOT (complement), parentheses. Values are 32-bit.
#pragma once

#include "tools/rc/Preprocessor.h"

#include <functional>
#include <string>
#include <vector>

namespace tlxrc {

// Resolves a name to its value; false when the name is unknown.
using NameLookup = std::function<bool(const std::string& name, long long& value)>;

// Evaluates the expression starting at tokens[pos], leaving pos after it. An expression stops at a
// comma, a closing brace or any token that cannot continue it.
bool EvalExpr(const std::vector<Token>& tokens, size_t& pos, const NameLookup& lookup, long long& value,
              std::string& error);

// A style: terms joined by '|', each one possibly "NOT term". The terms are added to `value` (the
// defaults on entry) and the NOT terms taken out of it.
bool EvalStyle(const std::vector<Token>& tokens, size_t& pos, const NameLookup& lookup, long long& value,
               std::string& error);

} // namespace tlxrc
