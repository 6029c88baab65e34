// The archive's burn with no burner named: the library's drives are logged with what they write,
// the last capable one is stored and used; the burn log switch and the library's result.
#include "disc/ArchiveImageBurn.h"
#include "disc/BurnLibrary.h"
#include "foundation/LogReceiver.h"
#include "foundation/Settings.h"
#include "foundation/xLogger.h"
#include "tests/support/WindowTestSupport.h"

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

// The log the burn writes to, as the program hands it its own.
xLogger& TestLog() {
    static xLogger log;
    return log;
}

struct StandIn {
    HMODULE module = LoadBurnDll();
    template <typename F> F at(const char* name) { return reinterpret_cast<F>(GetProcAddress(module, name)); }
    std::string shown() { return at<const char* (*)()>("StandInShown")(); }
    std::string logFile() { return at<const char* (*)()>("StandInLogFile")(); }
    void setResult(int32_t result) { at<void (*)(int32_t)>("StandInSetResult")(result); }
};

std::string logSince(int first) {
    std::string out;
    for (int i = first; i < TestLog().GetCount(); ++i)
        out += std::string(static_cast<LPCSTR>(TestLog().GetAt(i).text)) + "\n";
    return out;
}

TEST(StandInBurn, WithoutABurnerNameTheLastCapableDriveIsStoredAndUsed) {
    TestLog().SetErrorHook([](xLogger&, const CString&) {});
    ScopedLogReceiver receiver(TestLog()); // the program's log, as the application installs it
    ScratchHome home("standin_burn");
    StandIn library;
    ASSERT_NE(library.module, nullptr);
    const std::string image = ScratchFolder("standin") + "\\dvd image.bin";
    PutFileBytes(image, Bytes(2048, 0x64));

    BurnerChoice options;
    ArchiveImageBurn state{image.c_str(), "", 3};
    const int first = TestLog().GetCount();
    EXPECT_TRUE(BurnArchiveImage(state, options));
    EXPECT_STREQ(options.burner, "Writer C");
    // A DVD image keeps its name even when it ends in .bin, and is burnt as an ISO image.
    EXPECT_EQ(library.shown(), "0|" + image + "|Writer C");
    const std::string log = logSince(first);
    EXPECT_THAT(log, HasSubstr("Warning! No Burn Device Name\nWriter A\nDevice Cap WriteCDR OK\n"));
    EXPECT_THAT(log, HasSubstr("Reader B\nDevice Cap WriteCDR NO!\nDevice Cap WriteCDRW NO!\n"));
    EXPECT_EQ(library.logFile(), "") << "no burn log unless switched on";

    // With the burn log switched on, the library writes it; a failed burn is a failed result.
    ASSERT_EQ(WriteSettingString(ProductKey, "LogBurn", "1"), 0);
    library.setResult(-1);
    EXPECT_FALSE(BurnArchiveImage(state, options));
    EXPECT_THAT(library.logFile(), HasSubstr("Burn.log"));
    library.setResult(0);
}

} // namespace
