// Structured storage: what StgCreateDocfile commits is a compound file libgsf reads on its own,
// and StgOpenStorage reads it back.
#include "platform/com/ComApi.h"
#include "tests/support/TestPaths.h"
#include "platform/com/Storage.h"

#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Gives a path with nothing at it, since a file left by an earlier run is removed. The folder name
// has a space and a dot so that paths with them are covered too.
std::filesystem::path TempFile(const char* name) {
    auto dir = std::filesystem::path(TLX_TEST_BINARY_DIR) / "storage test.d";
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    std::filesystem::remove(path);
    return path;
}

// The result is a temporary: its c_str() holds until the end of the full expression, long enough
// for the call it is passed to.
std::u16string Ole(const std::filesystem::path& p) {
    return tlx::com::ToOle(p.string());
}

TEST(Storage, CommittedStreamsFormACompoundFile) {
    auto path = TempFile("graph.grf");
    long live = tlx::com::LiveObjects();
    IStorage* stg = nullptr;
    ASSERT_EQ(StgCreateDocfile(Ole(path).c_str(), STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                               0, &stg),
              S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(stg->CreateStream(u"ActiveMovieGraph", STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
              S_OK);
    std::string payload(5000, 'x'); // more than the small-stream cut-off of 4096 bytes
    // Replaces five characters with five, so the size stays 5000 while the start differs from the
    // rest and a shifted read would show.
    payload.replace(0, 5, "HELLO");
    ULONG written = 0;
    ASSERT_EQ(stream->Write(payload.data(), ULONG(payload.size()), &written), S_OK);
    EXPECT_EQ(written, payload.size());
    stream->Release();
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing on disk before Commit
    // A link planted at the name a temporary file had once is not written through.
    const auto victim = TempFile("victim.txt"), planted = TempFile("graph.grf.tmp");
    std::ofstream(victim) << "not the graph";
    // Planted only after the check that nothing is on disk, and before Commit, which is the step
    // that writes.
    std::filesystem::create_symlink(victim, planted);
    ASSERT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
    stg->Release();
    EXPECT_EQ(tlx::com::LiveObjects(), live);
    std::ifstream kept(victim);
    // The target keeps its text, the link is still a link, and the graph is a file of its own, so
    // Commit neither followed the planted link nor renamed it into place.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not the graph");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_FALSE(std::filesystem::is_symlink(path));

    GError* err = nullptr;
    // libgsf shares no code with the storage under test, so an error made alike in its writer and
    // reader cannot cancel out here.
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &err);
    ASSERT_NE(input, nullptr);
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    ASSERT_NE(ole, nullptr) << "not a compound file";
    GsfInput* child = gsf_infile_child_by_name(ole, "ActiveMovieGraph");
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(gsf_input_size(child), gsf_off_t(payload.size()));
    std::string back(payload.size(), '\0');
    ASSERT_TRUE(gsf_input_read(child, back.size(), reinterpret_cast<guint8*>(back.data())));
    EXPECT_EQ(back, payload);
    g_object_unref(child);
    g_object_unref(ole);
    g_object_unref(input);

    ASSERT_EQ(StgOpenStorage(Ole(path).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &stg), S_OK);
    ASSERT_EQ(stg->OpenStream(u"ActiveMovieGraph", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    std::string again(payload.size(), '\0');
    ULONG read = 0;
    EXPECT_EQ(stream->Read(again.data(), ULONG(again.size()), &read), S_OK);
    EXPECT_EQ(again, payload);
    // The read before took exactly the 5000 bytes there were and still counts as S_OK. Only a read
    // that comes up short, here by starting at the end, gives S_FALSE.
    EXPECT_EQ(stream->Read(again.data(), 1, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
    stream->Release();
    EXPECT_EQ(stg->OpenStream(u"Missing", nullptr, STGM_READ, 0, &stream), STG_E_FILENOTFOUND);
    stg->Release();
    EXPECT_EQ(tlx::com::LiveObjects(), live);
}

TEST(Storage, BadFilesAndModesAreRefused) {
    auto plain = TempFile("plain.txt");
    std::ofstream(plain) << "no compound file";
    IStorage* stg = reinterpret_cast<IStorage*>(1);
    // An existing file that is no compound file gets the same code as a name already taken, not a
    // format error; a missing file has its own code.
    EXPECT_EQ(StgOpenStorage(Ole(plain).c_str(), nullptr, STGM_READ, nullptr, 0, &stg), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(stg, nullptr);
    EXPECT_EQ(StgOpenStorage(Ole(TempFile("absent.grf")).c_str(), nullptr, STGM_READ, nullptr, 0, &stg),
              STG_E_FILENOTFOUND);
    // Without STGM_CREATE an existing file is kept as it is.
    EXPECT_EQ(StgCreateDocfile(Ole(plain).c_str(), STGM_READWRITE, 0, &stg), STG_E_FILEALREADYEXISTS);
    // Reads the text back to show that the refused calls left the file untouched.
    std::ifstream in(plain);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "no compound file");
}

TEST(Storage, FailedCommitIsAWriteFault) {
    auto dir = TempFile("vanishing folder");
    std::filesystem::create_directories(dir);
    auto path = dir / "graph.grf";
    IStorage* stg = nullptr;
    ASSERT_EQ(StgCreateDocfile(Ole(path).c_str(), STGM_CREATE | STGM_READWRITE, 0, &stg), S_OK);
    // Creating the storage succeeds because nothing is written until Commit. With the folder gone
    // by then, the error can surface only there, and the caller has to look at Commit's result to
    // learn of it.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(stg->Commit(STGC_DEFAULT), STG_E_WRITEFAULT);
    stg->Release();
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
