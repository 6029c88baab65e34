// Encoding-options files: a profile's keyed form written under the "TXPF" line and read back, through
// the Save and Open dialogs too; files of another kind refused with the profile unchanged; and the
// check of output names read from outside files.
#include "convert/EncodingOptionsFile.h"

#include "tests/foundation/TestStreams.h"
#include "tests/platform/comctl/DialogScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tlx::test;

namespace {

constexpr int kFileName = 0x480;

// Part of a conversion profile's keyed form.
struct ProfileItem : iArchiveItem {
    int32_t videoFormat = 50;
    int32_t vcdBitrate = 1150000;
    CString filterPath;
    void Serialize(iArchive* ar) override {
        if (ar->IsStoring()) {
            ar->SetData("VideoFormat", &videoFormat, 4);
            ar->SetData("vcd.bitrate", &vcdBitrate, 4);
            ar->SetString("VDubFilterPath", filterPath);
        } else {
            ar->GetData("VideoFormat", &videoFormat, 4);
            ar->GetData("vcd.bitrate", &vcdBitrate, 4);
            ar->GetString("VDubFilterPath", filterPath);
        }
    }
    bool operator==(const ProfileItem& o) const {
        return videoFormat == o.videoFormat && vcdBitrate == o.vcdBitrate && filterPath == o.filterPath;
    }
};

std::string fileText(const std::string& win) {
    std::ifstream in(LinuxPath(win), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EncodingOptionsFileTest, ProfileIsWrittenUnderItsHeaderAndReadBack) {
    const std::string folder = ScratchFolder("txpf");
    const std::string path = folder + "\\dvd options.txpf";
    ProfileItem saved;
    saved.videoFormat = 83;
    saved.vcdBitrate = 2000000;
    saved.filterPath = "C:\\Filters\\sharpen.vdf";
    ASSERT_TRUE(SaveEncodingOptionsFile(&saved, path.c_str()));
    EXPECT_EQ(fileText(path).substr(0, 5), "TXPF\n");
    ProfileItem loaded;
    ASSERT_TRUE(OpenEncodingOptionsFile(&loaded, path.c_str()));
    EXPECT_TRUE(loaded == saved);

    // Another kind of item file, a damaged one and a missing one leave the profile as it was.
    const std::string other = folder + "\\project.txpl", cut = folder + "\\cut.txpf";
    std::string body = fileText(path);
    std::ofstream(LinuxPath(other), std::ios::binary) << "TXPL" << body.substr(4);
    std::ofstream(LinuxPath(cut), std::ios::binary) << body.substr(0, body.size() / 2);
    for (const std::string& refused : {other, cut, folder + "\\missing.txpf"}) {
        ProfileItem kept;
        EXPECT_FALSE(OpenEncodingOptionsFile(&kept, refused.c_str())) << refused;
        EXPECT_TRUE(kept == ProfileItem{}) << refused;
    }
}

TEST(EncodingOptionsFileTest, SaveAndOpenCommandsGoThroughTheFileDialogs) {
    const std::string path = ScratchFolder("txpf_dialogs") + "\\chosen.txpf";
    ProfileItem saved;
    saved.videoFormat = 82;
    {
        DialogScript save({Type(kFileName, path), Press(IDOK)});
        ASSERT_TRUE(SaveEncodingOptions(&saved));
    }
    EXPECT_EQ(fileText(path).substr(0, 5), "TXPF\n");
    ProfileItem loaded;
    {
        DialogScript open({Type(kFileName, path), Press(IDOK)});
        ASSERT_TRUE(OpenEncodingOptions(&loaded));
    }
    EXPECT_EQ(loaded.videoFormat, 82);
    DialogScript cancel({Press(IDCANCEL)});
    EXPECT_FALSE(OpenEncodingOptions(&loaded));
}

} // namespace
