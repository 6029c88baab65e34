// Version records: the fixed file information and the BLOCK/VALUE tree below it.
#include "tools/rc/ScriptParser.h"

namespace tlxrc {

// Builds a version resource from the inside out: VersionBlock reads nested blocks by recursion,
// and Node wraps each finished list of children, whose sizes must be known before the parent's
// length. VersionInfo reads the fixed fields first, then the tree, and joins both under one root
// node. Padding is counted from a node's own start, which holds in the whole record because each
// child is placed at a multiple of four.
std::vector<uint8_t> Compiler::Impl::Node(const std::string& key, const std::vector<uint8_t>& value,
                                          unsigned valueLength, bool text,
                                          const std::vector<std::vector<uint8_t>>& children) {
    Bytes b;
    // Room for the length, filled in at the end, when the children are in. It covers the node with
    // its children, but no padding after it.
    b.U16(0);
    b.U16(valueLength);
    b.U16(text ? 1 : 0);
    b.Utf16(key);
    // With the key "A", the 6 header bytes and 4 key bytes make 10, padded to 12.
    b.Align4();
    b.b.insert(b.b.end(), value.begin(), value.end());
    for (const auto& ch : children) {
        b.Align4();
        b.b.insert(b.b.end(), ch.begin(), ch.end());
    }
    b.SetU16(0, (unsigned)b.b.size());
    return b.b;
}

bool Compiler::Impl::VersionBlock(std::vector<std::vector<uint8_t>>& out) {
    if (!Expect(IsBegin(), "BEGIN"))
        return false;
    while (!AtEnd() && !IsEnd()) {
        if (IsWord("BLOCK")) {
            ++pos;
            std::string key;
            if (!String(key))
                return false;
            std::vector<std::vector<uint8_t>> children;
            if (!VersionBlock(children))
                return false;
            out.push_back(Node(key, {}, 0, true, children));
        } else if (IsWord("VALUE")) {
            ++pos;
            std::string key;
            if (!String(key))
                return false;
            Bytes v;
            bool text = false;
            unsigned length = 0;
            // A VALUE without a comma after its key gets an empty value of length 0.
            while (IsPunct(",")) {
                ++pos;
                if (Peek().kind == TokenKind::String) {
                    std::string s;
                    if (!String(s))
                        return false;
                    v.Utf16(s);
                    text = true;
                    // Strings count in UTF-16 units with their terminator, numbers in bytes: "abc"
                    // adds 4 although it takes 8 bytes.
                    length += (unsigned)Utf8ToUtf16(s).size() + 1;
                } else {
                    unsigned size;
                    if (!SizedNumber(v, size))
                        return false;
                    length += size;
                }
            }
            out.push_back(Node(key, v.b, length, text, {}));
        } else {
            return Fail("BLOCK or VALUE expected");
        }
    }
    return Expect(IsEnd(), "END");
}

bool Compiler::Impl::VersionInfo(const ResId& name) {
    long long fileVersion[4] = {0, 0, 0, 0}, productVersion[4] = {0, 0, 0, 0};
    long long mask = 0, flags = 0, os = 0, type = 0, subtype = 0;
    unsigned lang = language;
    while (!AtEnd() && !IsBegin()) {
        if (CommonOption(lang))
            continue;
        std::string w = Upper(Peek().text);
        ++pos;
        if (w == "FILEVERSION" || w == "PRODUCTVERSION") {
            long long* parts = w == "FILEVERSION" ? fileVersion : productVersion;
            // Parts left out stay zero: `FILEVERSION 1,2` means 1,2,0,0.
            for (int i = 0; i < 4; ++i) {
                if (!Number(parts[i]))
                    return false;
                if (!IsPunct(","))
                    break;
                ++pos;
            }
            continue;
        }
        long long* field = w == "FILEFLAGSMASK" ? &mask
                           : w == "FILEFLAGS"   ? &flags
                           : w == "FILEOS"      ? &os
                           : w == "FILETYPE"    ? &type
                           : w == "FILESUBTYPE" ? &subtype
                                                : nullptr;
        if (!field) {
            // Steps back so that the error names the line of the unknown word.
            --pos;
            return Fail("version statement expected");
        }
        if (!Number(*field))
            return false;
    }
    std::vector<std::vector<uint8_t>> children;
    if (!VersionBlock(children))
        return false;
    Bytes fixed;
    fixed.U32(0xFEEF04BD);
    fixed.U32(0x00010000);
    // Two parts share each 32-bit number, the earlier one in the high half: 1,2,3,4 gives
    // 0x00010002 and 0x00030004.
    fixed.U32((uint32_t)((fileVersion[0] << 16) | (fileVersion[1] & 0xFFFF)));
    fixed.U32((uint32_t)((fileVersion[2] << 16) | (fileVersion[3] & 0xFFFF)));
    fixed.U32((uint32_t)((productVersion[0] << 16) | (productVersion[1] & 0xFFFF)));
    fixed.U32((uint32_t)((productVersion[2] << 16) | (productVersion[3] & 0xFFFF)));
    // With the two closing zeros the fixed part is 13 numbers, 52 bytes.
    for (long long v : {mask, flags, os, type, subtype, 0LL, 0LL})
        fixed.U32((uint32_t)v);
    std::vector<uint8_t> record = Node("VS_VERSION_INFO", fixed.b, (unsigned)fixed.b.size(), false, children);
    // The compiler keeps the first version record it meets. The copy has to be made before the
    // record is moved into Add.
    if (c.version_.empty())
        c.version_ = record;
    return Add(ResId{true, kVersion, ""}, name, lang, std::move(record));
}

} // namespace tlxrc
