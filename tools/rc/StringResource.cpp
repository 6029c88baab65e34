// String tables: strings gathered by block of 16 ids, over every script compiled, then written as
// counted UTF-16 strings.
#include "tools/rc/ScriptParser.h"

namespace tlxrc {

// Files each string under its language and block, where it waits in the shared map until
// EmitStrings rebuilds the string resources from everything gathered so far.
bool Compiler::Impl::StringTable() {
    SkipMemoryFlags();
    unsigned lang = language;
    if (!OptionsUntilBegin(lang))
        return false;
    ++pos;
    while (!AtEnd() && !IsEnd()) {
        long long id;
        if (!Number(id))
            return false;
        SkipComma();
        std::string s;
        if (!String(s))
            return false;
        // Id 100 goes to block (100 >> 4) + 1 = 7, slot 100 & 15 = 4.
        unsigned block = (unsigned)((id & 0xFFFF) >> 4) + 1;
        auto& slots = strings[{lang, block}];
        // Resizing keeps strings that an earlier table put into the same block.
        slots.resize(16);
        if (slots[id & 15])
            return Fail("string " + std::to_string(id & 0xFFFF) + " is defined twice");
        slots[id & 15] = s;
    }
    return Expect(IsEnd(), "END");
}

void Compiler::Impl::EmitStrings() {
    // The old blocks must go first, or Add would refuse the new ones as duplicates.
    std::erase_if(c.resources_, [](const Resource& r) { return r.type == ResId{true, kString, ""}; });
    for (const auto& [key, slots] : strings) {
        Bytes b;
        for (const auto& s : slots) {
            // A missing string still writes a zero count, since a string is found by its position
            // among the 16.
            std::u16string u = s ? Utf8ToUtf16(*s) : std::u16string();
            b.U16((unsigned)u.size());
            for (char16_t ch : u)
                b.U16(ch);
        }
        Add(ResId{true, kString, ""}, ResId{true, key.second, ""}, key.first, std::move(b.b));
    }
}

} // namespace tlxrc
