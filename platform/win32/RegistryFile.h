// Internal: the in-memory registry tree and its text form.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

namespace tlx::win32 {

struct RegValue {
    std::string name; // "" is the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegNode {
    std::string name;
    std::vector<RegNode> children; // kept sorted by name, ignoring case
    std::vector<RegValue> values;  // in the order first set

    RegNode* Child(const std::string& childName);
    RegNode& AddChild(const std::string& childName);
    RegValue* Value(const std::string& valueName);
};

// The file text of a hive whose root is called rootName ("HKEY_CURRENT_USER").
std::string FormatHive(const RegNode& root, const std::string& rootName);
// Parses a hive's file text; false (root untouched) when any line is not understood.
bool ParseHive(const std::string& text, const std::string& rootName, RegNode& root);

} // namespace tlx::win32
