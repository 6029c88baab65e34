/*
 * Turns a tree of registry keys and values into the text of a hive file and parses such text back.
 * FormatHive writes the header and lets FormatNode walk the tree depth first, one section per key,
 * with FormatValue choosing the form of each value. ParseHive joins continued lines, walks each
 * section's path from the root with AddChild and hands the remaining lines to ParseValue. Each
 * form that FormatValue writes has its counterpart in ParseValue, so a change to one side needs
 * the same change on the other.
 */
#include "platform/win32/RegistryFile.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/PathParts.h"
#include "platform/win32/Registry.h"

#include <algorithm>
#include <cstdio>

namespace tlx::win32 {
namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";

// Puts a backslash before each quote and backslash, which ReadQuoted takes off again: C:\Temp is
// written as "C:\\Temp".
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A REG_SZ that the quoted form can carry: one terminating zero, no control characters.
bool PlainString(const RegValue& value) {
    if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0)
        return false;
    // The last byte is left out because it is the terminating zero. A zero further in is below
    // 0x20 too, so a string with several zeros is written as hex bytes and keeps them all.
    for (size_t i = 0; i + 1 < value.data.size(); ++i)
        if (value.data[i] < 0x20)
            return false;
    return true;
}

std::string FormatValue(const RegValue& value) {
    std::string line = value.name.empty() ? "@" : Quote(value.name);
    line += '=';
    // The terminating zero is dropped here and put back by ParseValue.
    if (PlainString(value))
        return line + Quote(std::string(value.data.begin(), value.data.end() - 1));
    if (value.type == REG_DWORD && value.data.size() == 4) {
        char text[16];
        // Lowest byte first: 78 56 34 12 becomes dword:12345678. The top byte is widened before
        // its shift because a BYTE promotes to a signed int, where 0x80 or more would run into the
        // sign bit.
        DWORD number =
            value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<DWORD>(value.data[3]) << 24;
        snprintf(text, sizeof text, "dword:%08x", number);
        return line + text;
    }
    // Whatever the two forms above cannot carry keeps its type number here, such as a REG_DWORD
    // that is not 4 bytes long, written as "hex(4):".
    char prefix[24];
    if (value.type == REG_BINARY)
        snprintf(prefix, sizeof prefix, "hex:");
    else
        snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    line += prefix;
    // Digit by digit: a filter's registration record runs to many kilobytes and the hive is
    // written whole at every change.
    static const char kDigits[] = "0123456789abcdef";
    line.reserve(line.size() + value.data.size() * 3);
    for (size_t i = 0; i < value.data.size(); ++i) {
        if (i)
            line += ',';
        line += kDigits[value.data[i] >> 4];
        line += kDigits[value.data[i] & 0x0F];
    }
    return line;
}

void FormatNode(const RegNode& node, const std::string& path, bool isRoot, std::string& out) {
    // The root gets a section only when it has values of its own. Any other key is written even
    // when empty, since its section is the only record that it exists.
    if (!isRoot || !node.values.empty()) {
        out += "[" + path + "]\n";
        for (const RegValue& value : node.values)
            out += FormatValue(value) + "\n";
        out += "\n";
    }
    for (const RegNode& child : node.children)
        FormatNode(child, path + "\\" + child.name, false, out);
}

// Reads a quoted text at pos (which holds '"'); pos ends after the closing quote.
bool ReadQuoted(const std::string& line, size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        // The character after a backslash is taken as it stands, so an escaped quote does not end
        // the text; a backslash at the end of the line is an error.
        if (c == '\\') {
            if (++pos >= line.size())
                return false;
            c = line[pos];
        }
        out += c;
    }
    return false;
}

// Reads two-digit bytes separated by commas, with blanks allowed around each. Empty text gives no
// bytes and succeeds, which is how a value without data comes back; a comma after the last byte is
// accepted.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>& out) {
    out.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos == text.size())
            break;
        if (pos + 2 > text.size() || !isxdigit(static_cast<unsigned char>(text[pos])) ||
            !isxdigit(static_cast<unsigned char>(text[pos + 1])))
            return false;
        out.push_back(static_cast<BYTE>(std::stoul(text.substr(pos, 2), nullptr, 16)));
        pos += 2;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos < text.size() && text[pos++] != ',')
            return false;
    }
    return true;
}

// The line must not be empty, as its first character is read unchecked; ParseHive skips empty
// lines beforehand.
bool ParseValue(const std::string& line, RegValue& value) {
    size_t pos = 0;
    if (line[0] == '@') {
        value.name.clear();
        pos = 1;
    } else if (!ReadQuoted(line, pos, value.name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    std::string data = line.substr(pos + 1);
    if (!data.empty() && data[0] == '"') {
        size_t at = 0;
        std::string text;
        // Anything after the closing quote makes the line invalid.
        if (!ReadQuoted(data, at, text) || at != data.size())
            return false;
        value.type = REG_SZ;
        value.data.assign(text.begin(), text.end());
        value.data.push_back(0);
        return true;
    }
    if (data.compare(0, 6, "dword:") == 0) {
        std::string digits = data.substr(6);
        if (digits.size() != 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        DWORD number = static_cast<DWORD>(std::stoul(digits, nullptr, 16));
        value.type = REG_DWORD;
        value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                      static_cast<BYTE>(number >> 24)};
        return true;
    }
    if (data.compare(0, 4, "hex:") == 0) {
        value.type = REG_BINARY;
        return ParseHexBytes(data.substr(4), value.data);
    }
    if (data.compare(0, 4, "hex(") == 0) {
        // The type starts at position 4, so a close of at most 12 allows one to eight hex digits;
        // these fit a DWORD and keep stoul from throwing.
        size_t close = data.find("):");
        if (close == std::string::npos || close == 4 || close > 12)
            return false;
        std::string type = data.substr(4, close - 4);
        if (type.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        value.type = static_cast<DWORD>(std::stoul(type, nullptr, 16));
        return ParseHexBytes(data.substr(close + 2), value.data);
    }
    return false;
}

} // namespace

RegNode* RegNode::Child(const std::string& childName) {
    for (RegNode& child : children)
        if (EqualNoCase(child.name, childName))
            return &child;
    return nullptr;
}

// Inserts at the sorted place, so children stay ordered without regard to case and RegEnumKeyEx
// can go by index. An existing key is returned with its spelling unchanged. The reference holds
// only until the same children list changes again, since an insertion may move its elements.
RegNode& RegNode::AddChild(const std::string& childName) {
    if (RegNode* existing = Child(childName))
        return *existing;
    RegNode node;
    node.name = childName;
    auto at = std::lower_bound(children.begin(), children.end(), node,
                               [](const RegNode& a, const RegNode& b) { return LessNoCase(a.name, b.name); });
    return *children.insert(at, std::move(node));
}

RegValue* RegNode::Value(const std::string& valueName) {
    for (RegValue& value : values)
        if (EqualNoCase(value.name, valueName))
            return &value;
    return nullptr;
}

std::string FormatHive(const RegNode& root, const std::string& rootName) {
    std::string out = std::string(kHeader) + "\n\n";
    FormatNode(root, rootName, true, out);
    return out;
}

// Builds the tree aside and assigns root only at the end, so a failed parse leaves the caller's
// tree as it was.
bool ParseHive(const std::string& text, const std::string& rootName, RegNode& root) {
    RegNode parsed;
    RegNode* current = nullptr;
    bool sawHeader = false;
    // Skips a UTF-8 byte order mark, which would otherwise make the header comparison fail.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < text.size()) {
        // One logical line: a trailing backslash continues it on the next line.
        std::string line;
        for (;;) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            std::string piece = text.substr(pos, end - pos);
            pos = end + 1;
            if (!piece.empty() && piece.back() == '\r')
                piece.pop_back();
            // Indentation is removed from continuation pieces only. For a piece of nothing but
            // blanks the search gives npos, and min turns that into erasing the whole piece.
            if (!line.empty())
                piece.erase(0, std::min(piece.size(), piece.find_first_not_of(" \t")));
            line += piece;
            bool continues = !line.empty() && line.back() == '\\' && (line[0] == '"' || line[0] == '@') &&
                             line.find("=hex") != std::string::npos && pos < text.size();
            if (!continues)
                break;
            line.pop_back();
        }
        if (line.empty() || line[0] == ';')
            continue;
        if (!sawHeader) {
            if (line != kHeader && line != "REGEDIT4")
                return false;
            sawHeader = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']')
                return false;
            std::vector<std::string> parts = NonEmptyParts(line.substr(1, line.size() - 2), '\\');
            if (parts.empty() || !EqualNoCase(parts[0], rootName))
                return false;
            // Every section starts again from the root, so no pointer is kept across insertions
            // that could move nodes. A section that appears twice adds to the same key.
            current = &parsed;
            for (size_t i = 1; i < parts.size(); ++i)
                current = &current->AddChild(parts[i]);
            continue;
        }
        RegValue value;
        if (!current || !ParseValue(line, value))
            return false;
        // The last of duplicate values wins but keeps the place of the first.
        if (RegValue* existing = current->Value(value.name))
            *existing = std::move(value);
        else
            current->values.push_back(std::move(value));
    }
    // Empty text counts as an empty hive, whereas text holding only blank lines or comments is
    // rejected for lack of a header.
    if (!sawHeader && !text.empty())
        return false;
    root = std::move(parsed);
    return true;
}

} // namespace tlx::win32
