// What the conversion module's tests share: a fixture with the media filters registered, a private
// registry and the program's folders in a scratch folder, the log entries of the test, media files
// FFmpeg makes, and a module whose message boxes, dialogs and archive are the test's.
#pragma once

#include "platform/user/Dialog.h"
#include "tests/app/AppTestSupport.h"

#include "app/AppLog.h"
#include "app/tlxOptions.h"
#include "convert/ConvertLog.h"
#include "convert/tlxConvertModule.h"

#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace convmodtest {

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = ScratchFolder(std::string("module ") + info->test_suite_name() + "." + info->name());
        setenv("TALVIX_REGISTRY_DIR", LinuxPath(folder).c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        tlx::win32::ForgetRegistry();
        tlx::dshow::RegisterClasses();
        ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
        GetAppLog().SetErrorHook([this](xLogger&, const CString& text) { errorBoxes.push_back(std::string(text)); });
        SetConvertLog(&GetAppLog());
        firstEntry = GetAppLog().GetCount();
        tlxOptions& options = GetOptions();
        options.m_MovieDir = (folder + "\\Movies").c_str();
        options.m_ImageDir = (folder + "\\Images").c_str();
        options.m_TempDir = (folder + "\\Temp").c_str();
        options.m_ItemDir = (folder + "\\Items").c_str();
        options.m_bDeleteTempFiles = 1;
        options.m_bOverwriteFiles = 1;
    }
    void TearDown() override {
        SetConvertLog(nullptr);
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
    }

    // The log entries of this test that contain the text (at the level, or any level for -1).
    int Logged(const std::string& text, int level = -1) {
        int n = 0;
        xLogger& log = GetAppLog();
        for (int i = firstEntry; i < log.GetCount(); ++i) {
            tlxLogEntry& e = log.GetAt(i);
            if ((level < 0 || e.level == level) && std::string(e.text).find(text) != std::string::npos)
                ++n;
        }
        return n;
    }

    // A module whose questions are answered from `answers` (then OK/Yes) and recorded.
    void Answering(tlxConvertModule& module) {
        module.services.ask = [this](const CString& text, UINT type) {
            asked.push_back(std::string(text));
            if (!answers.empty()) {
                const int a = answers.front();
                answers.erase(answers.begin());
                return a;
            }
            return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
        };
    }

    std::string folder;
    int firstEntry = 0;
    std::vector<std::string> errorBoxes, asked;
    std::vector<int> answers;
};

// Media a few seconds long, made once per machine, in Windows form.
inline const std::string kPicture = "-f lavfi -i testsrc=size=352x288:rate=25:duration=2 ";
inline const std::string kTone = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 ";
inline std::string Mpeg2File() {
    return MadeMedia("clip.mpg", "-f lavfi -i testsrc=size=720x576:rate=25:duration=2 " + kTone +
                                     "-c:v mpeg2video -b:v 4000k -c:a mp2 -b:a 192k -f vob");
}
inline std::string AviFile() {
    return MadeMedia("clip.avi", kPicture + kTone + "-c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le");
}
inline std::string VideoOnlyFile() {
    return MadeMedia("silent.mpg", kPicture + "-c:v mpeg1video -an -f mpeg");
}
inline std::string ToneFile() {
    return MadeMedia("tone.wav", kTone + "-c:a pcm_s16le");
}
// A raw DV stream, as a camera sends it.
inline std::string DvStream() {
    return MadeMedia("camera.dv", "-f lavfi -i testsrc=size=720x576:rate=25:duration=2 " + kTone +
                                      "-s 720x576 -pix_fmt yuv420p -c:v dvvideo -c:a pcm_s16le -f dv");
}

} // namespace convmodtest
