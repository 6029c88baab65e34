/*
 * Checks the byte format and the buffering of CArchive over memory files. Store runs a body on a
 * storing archive and returns the bytes written, and Load runs a body on a loading archive over
 * given bytes, so a format is tested by comparing with literal bytes and reading the same bytes
 * back. The buffer size can be chosen in both, which lets one test move the buffer's edges across
 * the data. Errors arrive as thrown CArchiveException pointers, which pass through these helpers
 * to ExpectArchiveCause.
 */
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CMemFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Everything a storing archive wrote into a memory file.
Bytes Store(const std::function<void(CArchive&)>& body, int bufSize = 4096) {
    // Declared outside the inner block because the file must outlive the archive that writes into
    // it.
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store, bufSize);
        body(ar);
        // Buffered bytes reach the file only now; the length taken below would be too small
        // without it.
        ar.Close();
    }
    Bytes out(size_t(file.GetLength()));
    // Writing left the position at the end, so reading has to start with a seek.
    file.SeekToBegin();
    file.Read(out.data(), UINT(out.size()));
    return out;
}

// Runs a loading archive over a copy of the bytes.
void Load(Bytes bytes, const std::function<void(CArchive&)>& body, int bufSize = 4096) {
    // The file works directly on the parameter's own copy, so the caller's bytes stay as they
    // were. Locals are destroyed in reverse order: first the archive, then the file, then the
    // buffer.
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load, bufSize);
    body(ar);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Expects the body to throw CArchiveException with the given cause.
void ExpectArchiveCause(int cause, const std::function<void()>& body) {
    // The exception is thrown as a pointer and released with Delete(), as MFC exceptions are. An
    // exception of another type is not caught here and fails the test by itself.
    try {
        body();
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, cause);
        e->Delete();
    }
}

// Counts below 0xFFFF take one 16-bit word. The word 0xFFFF announces a 32-bit count, so 65535
// itself needs the long form; 70000 is 0x00011170, stored as 70 11 01 00.
TEST(CArchiveForms, CountFormsByteForByte) {
    struct Case {
        DWORD count;
        Bytes bytes;
    } cases[] = {
        {0, {0x00, 0x00}},
        {1, {0x01, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
        Load(c.bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

// Lengths up to 254 take one byte; 0xFF leads to a 16-bit length, and there 0xFFFF leads to a
// 32-bit one. The word 0xFFFE marks wide text, so a text of 0xFFFE characters already uses the
// longest form. For 300, which is 0x012C, the prefix is FF 2C 01.
TEST(CArchiveForms, CountedTextByteForByte) {
    struct Case {
        size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text;
        // A running alphabet instead of one repeated letter makes a lost or shifted block visible.
        for (size_t i = 0; i < c.length; ++i)
            text += char('a' + i % 26);
        Bytes expected = Concat({c.prefix, Bytes(text.begin(), text.end())});
        EXPECT_EQ(Store([&](CArchive& ar) { ar << CString(text.c_str()); }), expected);
        Load(expected, [&](CArchive& ar) {
            CString back;
            ar >> back;
            EXPECT_EQ(back.str(), text);
        });
    }
}

// A character pointer converts to bool more readily than to CString, so without overloads of their
// own these texts would be stored as one-byte flags.
TEST(CArchiveForms, TextPointersAreWrittenAsTexts) {
    char mutableText[] = "cd";
    EXPECT_EQ(Store([&](CArchive& ar) { ar << "ab" << mutableText; }), (Bytes{0x02, 'a', 'b', 0x02, 'c', 'd'}));
}

TEST(CArchiveForms, WideTextIsReadAsUtf8) {
    // 'a', u-umlaut, euro sign, a surrogate pair (U+1F600), and an unpaired surrogate.
    const Bytes units = {'a', 0x00, 0xFC, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8};
    const std::string utf8 = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD";
    // FF FE FF marks wide text, and 06 counts 16-bit units, not bytes: 12 bytes follow. They
    // become five characters, as the surrogate pair joins into one and the unpaired surrogate
    // turns into U+FFFD, which is EF BF BD.
    Load(Concat({{0xFF, 0xFE, 0xFF, 0x06}, units, {0x02, 'o', 'k'}}), [&](CArchive& ar) {
        CString wide, after;
        ar >> wide >> after;
        EXPECT_EQ(wide.str(), utf8);
        EXPECT_EQ(after, "ok"); // the wide form consumed exactly its units
    });

    // A wide text of 300 units: its length uses the 16-bit form after the wide marker.
    Bytes long16;
    for (int i = 0; i < 300; ++i)
        long16.insert(long16.end(), {BYTE('A' + i % 26), 0x00});
    Load(Concat({{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}, long16}), [&](CArchive& ar) {
        CString s;
        ar >> s;
        ASSERT_EQ(s.GetLength(), 300);
        // The letters repeat every 26 units, so position 26 is an "A" again.
        EXPECT_EQ(s.Mid(26, 3), "ABC");
    });
}

// The values follow each other without type tags or padding, 51 bytes in all. LONG must stay at
// four bytes even where the compiler's long has eight: -3 is FD FF FF FF.
TEST(CArchiveForms, IntegersOfEveryWidthAreLittleEndian) {
    Bytes bytes = Store([](CArchive& ar) {
        ar << BYTE(0x12) << char('x') << WORD(0x3456) << short(-2) << LONG(-3) << DWORD(0x89ABCDEF) << int(7)
           << unsigned(0x01020304) << 1.5f << -2.25 << LONGLONG(-4) << ULONGLONG(0x1122334455667788ULL) << true;
    });
    const Bytes expected = {0x12, 'x',  0x56, 0x34, 0xFE, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB,
                            0x89, 0x07, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x01};
    EXPECT_EQ(bytes, expected);
    // Nothing in the data tells the types, so the reads must repeat the order and the widths of
    // the writes.
    Load(bytes, [](CArchive& ar) {
        BYTE b;
        char c;
        WORD w;
        short s;
        LONG l;
        DWORD d;
        int i;
        unsigned u;
        float f;
        double dbl;
        LONGLONG ll;
        ULONGLONG ull;
        bool flag;
        ar >> b >> c >> w >> s >> l >> d >> i >> u >> f >> dbl >> ll >> ull >> flag;
        EXPECT_EQ(b, 0x12);
        EXPECT_EQ(c, 'x');
        EXPECT_EQ(w, 0x3456);
        EXPECT_EQ(s, -2);
        EXPECT_EQ(l, -3);
        EXPECT_EQ(d, 0x89ABCDEFu);
        EXPECT_EQ(i, 7);
        EXPECT_EQ(u, 0x01020304u);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(dbl, -2.25);
        EXPECT_EQ(ll, -4);
        EXPECT_EQ(ull, 0x1122334455667788ULL);
        EXPECT_TRUE(flag);
    });
}

// Mixed small values, texts and raw blocks larger and smaller than the buffer: every byte arrives once,
// in order, whatever the buffer sizes of the writer and the reader (values inside the read buffer, and
// values across its end).
TEST(CArchiveBuffering, NoByteLostOrReordered) {
    // The fixed seed gives the same blocks in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<Bytes> blocks;
    for (int i = 0; i < 60; ++i) {
        // About a third of the blocks may reach 8999 bytes, more than the smaller buffers hold;
        // the others stay under 40. All sizes fit the WORD written before the block.
        Bytes b(rng() % 3 == 0 ? rng() % 9000 : rng() % 40);
        for (BYTE& x : b)
            x = BYTE(rng());
        blocks.push_back(b);
    }
    // Lengths run from 0 to 49, so texts 0 and 50 are empty and test a prefix without characters.
    auto textOf = [](size_t i) { return CString(std::string(i % 50, char('a' + i % 26)).c_str()); };
    auto write = [&](CArchive& ar) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            ar << DWORD(i) << textOf(i) << WORD(blocks[i].size());
            ar.Write(blocks[i].data(), UINT(blocks[i].size()));
        }
    };
    const Bytes reference = Store(write, 4096);
    for (int writeBuf : {1, 7, 128, 4096, 65536}) {
        SCOPED_TRACE(writeBuf);
        Bytes stored = Store(write, writeBuf);
        // The buffer size must not show in the data: each writer has to give the bytes of the
        // 4096-byte one.
        ASSERT_EQ(stored, reference);
        for (int readBuf : {1, 13, 4096}) {
            SCOPED_TRACE(readBuf);
            Load(
                stored,
                [&](CArchive& ar) {
                    for (size_t i = 0; i < blocks.size(); ++i) {
                        DWORD index;
                        CString text;
                        WORD size;
                        ar >> index >> text >> size;
                        // A failed ASSERT leaves only this lambda; the loops over the buffer sizes
                        // go on.
                        ASSERT_EQ(index, i);
                        ASSERT_EQ(text, textOf(i));
                        ASSERT_EQ(size, blocks[i].size());
                        Bytes back(size);
                        ASSERT_EQ(ar.Read(back.data(), size), size);
                        ASSERT_EQ(back, blocks[i]);
                    }
                    BYTE extra;
                    // Unlike the >> operators, Read reports the end by a short count and does not
                    // throw; 0 also proves that no byte is left over.
                    EXPECT_EQ(ar.Read(&extra, 1), 0u);
                },
                readBuf);
        }
    }
}

TEST(CArchiveErrors, ShortReadsThrowEndOfFile) {
    const std::vector<Bytes> truncated = {
        {0x01, 0x02, 0x03},                              // an int from 3 bytes
        {0xFF, 0x2C, 0x01, 'a', 'b'},                    // a 300-byte text with 2 bytes present
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, // a text claiming 2 GiB
        {0xFF, 0xFE, 0xFF, 0x04, 'a', 0x00},             // a wide text of 4 units with 1 present
        {0xFF},                                          // a length marker without its length
    };
    for (size_t i = 0; i < truncated.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectArchiveCause(CArchiveException::endOfFile, [&] {
            Load(truncated[i], [&](CArchive& ar) {
                // The first entry is read as an int, the others as texts.
                if (i == 0) {
                    int v;
                    ar >> v;
                } else {
                    CString s("unchanged");
                    try {
                        ar >> s;
                    } catch (CArchiveException*) {
                        // A failed read must not leave half a text in the target. The exception is
                        // thrown again so that the outer helper can check its cause.
                        EXPECT_EQ(s, "unchanged");
                        throw;
                    }
                }
            });
        });
    }
    ExpectArchiveCause(CArchiveException::endOfFile, [] {
        // FF FF announces a 32-bit count, but only one of its four bytes is there.
        Load({0xFF, 0xFF, 0x70}, [](CArchive& ar) { ar.ReadCount(); });
    });
}

// The cause names what the archive is, not what was tried: writing to a loading archive gives
// readOnly, reading from a storing one writeOnly.
TEST(CArchiveErrors, WrongDirectionIsRefused) {
    ExpectArchiveCause(CArchiveException::readOnly, [] { Load({1, 2, 3, 4}, [](CArchive& ar) { ar << int(1); }); });
    ExpectArchiveCause(CArchiveException::writeOnly, [] {
        Store([](CArchive& ar) {
            int v;
            ar >> v;
        });
    });
}

TEST(CArchiveState, DirectionFileAndLoadingFlush) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        EXPECT_TRUE(ar.IsStoring());
        EXPECT_FALSE(ar.IsLoading());
        EXPECT_EQ(ar.GetFile(), &file);
        ar << DWORD(1) << DWORD(2) << DWORD(3);
        EXPECT_EQ(file.GetLength(), 0u); // still buffered
        // The destructor writes what is buffered.
    }
    // Three DWORDs of four bytes each.
    EXPECT_EQ(file.GetLength(), 12u);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    DWORD first;
    ar >> first;
    // The archive read ahead; Flush hands the unread bytes back to the file.
    ar.Flush();
    // Only one DWORD was consumed, so the file must stand at 4 although the buffer had read
    // further.
    EXPECT_EQ(file.GetPosition(), 4u);
    ar.Close();
    // Close also detaches the archive from its file.
    EXPECT_EQ(ar.GetFile(), nullptr);
}

} // namespace
