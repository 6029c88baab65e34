// The RealMedia plug-in loader with a stand-in plug-in beside the test program and RealProducer
// install folders made in a scratch folder: which key is used, what is logged, and when the options
// dialog opens.
#include "tests/convert/EngineLog.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "convert/RealMediaPlugin.h"
#include "foundation/Settings.h"
#include "foundation/xFilePath.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/platform/win32/TempFolder.h"

#include "platform/win32/Modules.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class RealMediaPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineLog().SetErrorHook([](xLogger&, const CString&) {});
        for (const char* key : kRealProducerKeys)
            RegDeleteKey(HKEY_CURRENT_USER, key);
        first = EngineLog().GetCount();
    }
    // A RealProducer folder, with or without its writer.
    std::string Installed(const std::string& name, bool writer) { return InstalledIn(home.folder(), name, writer); }
    static std::string InstalledIn(const std::string& root, const std::string& name, bool writer) {
        const std::string folder = root + "\\" + name;
        std::filesystem::create_directories(LinuxPath(folder) + "/plugins");
        // An empty file is enough, since the successful case passes with it: the writer only has
        // to be there.
        if (writer)
            std::fclose(std::fopen((LinuxPath(folder) + "/plugins/rmwrtr.dll").c_str(), "wb"));
        return folder;
    }
    std::vector<std::string> Logged() {
        std::vector<std::string> lines;
        for (int i = first; i < EngineLog().GetCount(); ++i)
            lines.push_back(static_cast<LPCSTR>(EngineLog().GetAt(i).text));
        return lines;
    }
    // Loading by the loader's own path reaches the same copy of the plug-in, so the counters read
    // are those the loader's call changed. T must match the exported function, as nothing checks
    // the cast.
    template <typename T> T Fake(const char* name) {
        return reinterpret_cast<T>(GetProcAddress(LoadLibrary(RealMediaPluginPath()), name));
    }
    ScratchHome home{"realmedia"};
    int first = 0;
};

TEST_F(RealMediaPluginTest, PluginComesFromTheProgramsFolder) {
    const CString path = RealMediaPluginPath();
    EXPECT_EQ(path.Find(ModulePath("", false)), 0) << path;
    // Thirteen characters are the backslash, eight of name and four of extension, so a longer file
    // name with the same ending fails.
    EXPECT_EQ(path.Right(13), CString("\\xrealvid.dll"));
    EXPECT_NE(path.Find(':'), -1) << "an absolute path";
}

TEST_F(RealMediaPluginTest, SecondKeyIsUsedWhenTheFirstIsMissing) {
    const std::string folder = Installed("Real Producer", true);
    ASSERT_EQ(WriteSettingString(kRealProducerKeys[1], "InstallDirectory", folder.c_str()), 0);
    // The window must exist before the call, because the plug-in reports its 42 while the dialog
    // function runs.
    dlgArchiveProgress progress;
    ASSERT_TRUE(progress.CreateAndShow());
    EXPECT_EQ(ShowRealMediaOptions(), 0);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"RealProducer not found.",
                                                  std::string("Real found: ") + kRealProducerKeys[1]}));
    EXPECT_STREQ(RealProducerFolder(), folder.c_str());
    EXPECT_EQ(Fake<int32_t (*)()>("FakeDialogs")(), 1);
    EXPECT_STREQ(Fake<const char* (*)()>("FakeFolder")(), folder.c_str());
    EXPECT_EQ(progress.GetPos(), 42) << "the plug-in's progress moves the current window";
}

TEST_F(RealMediaPluginTest, MissingWriterOrOverlongFolderEndsWithTheError) {
    const std::string empty = Installed("Empty", false);
    // Fits the 250-character buffer (249 characters), but the writer's path would not fit a path.
    // Built in the system's temporary folder, whose path is short whatever the checkout's is.
    TempFolder temp;
    std::string deep = temp.windows() + "\\Deep";
    while (deep.size() + 11 <= 246) // leaves room for a last name of 2 to 12 characters
        deep += "\\abcdefghij";
    // A path of 30 characters grows by 11 to 239 and stops, as 250 would pass 246; a backslash and
    // 9 letters then make 249. With "\plugins\rmwrtr.dll", 19 more, the writer's path has 268
    // characters, above the 260 of MAX_PATH.
    deep += "\\" + std::string(248 - deep.size(), 'x');
    ASSERT_EQ(deep.size(), 249u);
    // The writer really is made here, so only the length can be the reason for refusing this
    // folder.
    InstalledIn(temp.windows(), deep.substr(temp.windows().size() + 1), true);
    struct Row {
        const char *first, *second;
        std::vector<std::string> lines;
    } rows[] = {
        {nullptr, nullptr, {"RealProducer not found.", "RealProducer not found."}},
        {empty.c_str(),
         empty.c_str(),
         {std::string("Real checked/not found: ") + kRealProducerKeys[0] + " " + empty,
          std::string("Real checked/not found: ") + kRealProducerKeys[1] + " " + empty}},
        {deep.c_str(),
         nullptr,
         {std::string("Real checked/not found: ") + kRealProducerKeys[0] + " " + deep, "RealProducer not found."}},
    };
    for (auto& r : rows) {
        // Each row needs deleted keys and a new log start. Otherwise the third row would still
        // find the second row's folder under key 1 and log "checked/not found" instead of "not
        // found".
        SetUp();
        if (r.first) {
            ASSERT_EQ(WriteSettingString(kRealProducerKeys[0], "InstallDirectory", r.first), 0);
        }
        if (r.second) {
            ASSERT_EQ(WriteSettingString(kRealProducerKeys[1], "InstallDirectory", r.second), 0);
        }
        EXPECT_EQ(ShowRealMediaOptions(), 3);
        std::vector<std::string> want = r.lines;
        want.push_back("Did not find RealProducer files. Please install.");
        want.push_back("realVideo config error");
        EXPECT_EQ(Logged(), want);
        EXPECT_STREQ(RealProducerFolder(), "");
    }
    EXPECT_EQ(Fake<int32_t (*)()>("FakeDialogs")(), 0) << "the options dialog is not opened";
}

} // namespace
