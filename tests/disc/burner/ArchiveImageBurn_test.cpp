// The archive's burn of its current image through the burning library beside the program: an ISO
// image to a pseudo-drive, and the cases that must burn nothing (a missing image, a VCD image
// without its cue sheet) or pass on the library's failure.
#include "tests/disc/burner/BurnerTestSupport.h"

#include "disc/ArchiveImageBurn.h"
#include "foundation/LogReceiver.h"
#include "platform/win32/UserPaths.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

using namespace burnertest;
using testing::HasSubstr;
using testing::Not;

namespace {

class ArchiveImageBurnTest : public ::testing::Test {
protected:
    void SetUp() override { TestLog().SetErrorHook([](xLogger&, const CString&) {}); }
    BurnerChoice options;
    ScopedLogReceiver receiver{TestLog()}; // the program's log, as the application installs it
};

TEST_F(ArchiveImageBurnTest, TheJobsImageIsBurntToTheChosenBurner) {
    const std::string image = makeImage("archive image.iso", 2048 * 200);
    const std::string disc = (scratch() / "archive disc.img").string();
    options.burner = ("stdio:" + disc).c_str();
    ArchiveImageBurn state{windows(image).c_str(), "Z:\\elsewhere\\image.bin", 2};
    LogLines log;
    EXPECT_TRUE(BurnArchiveImage(state, options));
    EXPECT_STREQ(state.imagePath, windows(image).c_str()) << "the job's image becomes the module's";
    EXPECT_TRUE(readAll(disc) == readAll(image));
    EXPECT_THAT(log.text(), HasSubstr("Burn Device Name = stdio:" + disc));
    EXPECT_THAT(log.text(), HasSubstr("Calling BurnDLL. Mode=0, File = " + image));
    EXPECT_THAT(log.text(), HasSubstr("BurnDLL-Log: Burn mode 0")) << "the library's own lines are kept";
}

TEST_F(ArchiveImageBurnTest, NothingIsBurntInPlaceOfAMissingOrUnpairedImage) {
    const std::string disc = (scratch() / "never written.img").string();
    options.burner = ("stdio:" + disc).c_str();
    // An earlier image lies in the image folder: it must not be burnt in place of the missing one.
    makeImage("image.bin", 2352 * 4);
    const std::string missing = windows((scratch() / "gone.bin").string());
    const std::string lonely = windows(makeImage("lonely.bin", 2352 * 4));
    const std::string lonelyCue = lonely.substr(0, lonely.size() - 4) + ".cue";
    struct Case {
        std::string jobImage;
        std::string reported;
    } cases[] = {{missing, "Could not load image file: " + UserPathFromSystem(missing)},
                 {lonely, "Could not load image file: " + UserPathFromSystem(lonelyCue)}};
    for (const Case& c : cases) {
        ArchiveImageBurn state{c.jobImage.c_str(), "", 1};
        LogLines log;
        EXPECT_FALSE(BurnArchiveImage(state, options)) << c.jobImage;
        EXPECT_THAT(log.text(), HasSubstr(c.reported));
        EXPECT_THAT(log.text(), Not(HasSubstr("Calling BurnDLL")));
        EXPECT_EQ(state.projectType, 1) << "the project stays what it was";
        EXPECT_STREQ(state.imagePath, c.jobImage.c_str());
        EXPECT_FALSE(makertest::fs::exists(disc));
    }
}

TEST_F(ArchiveImageBurnTest, AVcdImageGoesThroughItsCueSheetAndTheBurnsFailureIsPassedOn) {
    const std::string bin = makeImage("video CD.BIN", 2352 * 4);
    const std::string cue = (scratch() / "video CD.cue").string();
    std::ofstream(cue) << "FILE \"video CD.BIN\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    // A pseudo-drive takes the disc's sectors: the track file.
    const std::string disc = (scratch() / "cue disc.img").string();
    options.burner = ("stdio:" + disc).c_str();
    ArchiveImageBurn state{windows(bin).c_str(), "", 0};
    {
        LogLines log;
        EXPECT_TRUE(BurnArchiveImage(state, options));
        EXPECT_THAT(log.text(), HasSubstr("Calling BurnDLL. Mode=2, File = " + cue));
    }
    std::ifstream written(disc, std::ios::binary), image(bin, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(written), {}) ==
                std::string(std::istreambuf_iterator<char>(image), {}));
    // A sheet whose track starts past its file's end: the burn refuses, and so does the archive's.
    makertest::fs::remove(disc);
    std::ofstream(cue) << "FILE \"video CD.BIN\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:04\n";
    LogLines log;
    EXPECT_FALSE(BurnArchiveImage(state, options));
    EXPECT_THAT(log.text(), HasSubstr("Calling BurnDLL. Mode=2, File = " + cue));
    // The error's one line names the cause the library gave.
    EXPECT_THAT(log.text(), HasSubstr("Burning " + cue + " failed: ")) << log.text();
    EXPECT_THAT(log.text(), HasSubstr("lies past the end")) << log.text();
    EXPECT_FALSE(makertest::fs::exists(disc));
}

} // namespace
