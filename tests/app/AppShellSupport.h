// Support of the application-object and main-window tests: a conversion module that records what it is
// asked, a scratch run folder (home, settings and the runtime folder of the single-instance guard) and
// an application object wired to the generated skin.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"
#include "resources/resource.h"

#include "AppTestSupport.h"

#include "app/tlxApp.h"
#include "app/tlxOptions.h"
#include "convert/iConvertModule.h"
#include "foundation/Settings.h"
#include "platform/win32/Registry.h"
#include "foundation/xNotifyMap.h"

#include "tests/support/TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Records the commands and files it gets; Cancel answers as told.
class RecordingConvertModule : public CCmdTarget, public iConvertModule {
public:
    void Serialize(iArchive* archive) override {
        if (archive->IsStoring())
            archive->SetData("m_nPostAction", &postAction, 4);
        else
            archive->GetData("m_nPostAction", &postAction, 4);
    }
    int AddFiles(const CStringArray* paths, bool clear) override {
        if (clear)
            files.clear();
        if (!paths)
            return 0;
        for (int i = 0; i < paths->GetSize(); ++i)
            files.push_back(static_cast<const char*>(paths->GetAt(i)));
        return static_cast<int>(paths->GetSize());
    }
    void Serialize(CArchive&) override {}
    CCmdTarget* GetCmdTarget() override { return this; }
    xDisplayItems* GetDisplayItems() override { return &tracks; }
    void SetOwnerWindow(HWND owner) override { ownerWindow = owner; }
    void EditOptions() override { ++optionsRuns; }
    void Release() override { released = true; }
    bool Cancel() override {
        ++cancelAsked;
        return agreeToCancel;
    }
    BOOL OnCmdMsg(UINT id, int code, void*, AFX_CMDHANDLERINFO*) override {
        if (code >= 0 && code <= 0x8000)
            executed.push_back(static_cast<int>(id));
        return FALSE;
    }

    xNotifyMap<int, int, tlxMedia, tlxMedia&> tracks;
    std::vector<std::string> files;
    std::vector<int> executed;
    HWND ownerWindow = nullptr;
    int32_t postAction = 0;
    int optionsRuns = 0, cancelAsked = 0;
    bool agreeToCancel = true, released = false;
};

// A scratch home (settings, state file, user folders) and runtime folder for one run of the program.
class ScratchRun {
public:
    explicit ScratchRun(const std::string& name) : m_home(name) {
        ClearSettings();
        m_runtime = LinuxPath(m_home.folder()) + "/runtime";
        std::filesystem::create_directories(m_runtime);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_oldRuntime = old ? old : "";
        setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        std::snprintf(m_oldKey, sizeof m_oldKey, "%s", ProductKey);
    }
    ~ScratchRun() {
        ClearSettings();
        setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        std::snprintf(ProductKey, sizeof ProductKey, "%s", m_oldKey);
    }
    const ScratchHome& home() const { return m_home; }

    // The process keeps its settings files open for the whole run, so the values the tests set are
    // taken away again.
    static void ClearSettings() {
        for (const char* key : {"SOFTWARE\\Ombrix\\Talvix", "SOFTWARE\\Quorvane\\Talvix"}) {
            HKEY k = nullptr;
            if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
                continue;
            for (const char* name : {"VersionMode", "Lang", "LogInfo", "LogErrorMessageBoxes", "UseWMSource", "UseNullFilter"})
                RegDeleteValue(k, name);
            RegCloseKey(k);
        }
    }
    const std::string& runtime() const { return m_runtime; }

private:
    ScratchHome m_home;
    std::string m_runtime, m_oldRuntime;
    char m_oldKey[MAX_PATH];
};

// The skins the build drew (<build>/skin), in Windows form.
inline std::string BuiltSkins() {
    return WindowsPathFromLinux(
        (std::filesystem::path(TLX_TEST_BINARY_DIR) / ".." / ".." / "skin").lexically_normal().string());
}

// An application object with the recording conversion module and the built skins.
struct TestApp {
    TestApp() {
        app.m_skinsFolder = BuiltSkins().c_str();
        app.m_makeConvertModule = [this] { return &module; };
    }
    ~TestApp() { app.ExitInstance(); }
    RecordingConvertModule module;
    tlxApp app;
};

// A clip of 2 s at 320x240 (MPEG-2 video, MP2 sound), made once per run under the name.
inline std::string ShortClip(const std::string& name) {
    return MadeMedia(name, "-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=sample_rate=44100 "
                           "-c:v mpeg2video -c:a mp2 -t 2");
}

// Whether the conversion page's Convert command shows a batch running.
inline bool Converting(iConvertModule* module) {
    struct State : CCmdUI {
        void Enable(BOOL) override {}
        void SetCheck(int check) override { checked = check; }
        int checked = 0;
    } state;
    state.m_nID = 2258;
    module->GetCmdTarget()->OnCmdMsg(2258, int(CN_UPDATE_COMMAND_UI), &state, nullptr);
    return state.checked != 0;
}

// The next start of the program in English, its log's error boxes shown or not; false when the
// settings cannot be written.
inline bool ChooseEnglish(bool errorBoxes = false) {
    return WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en") == 0 &&
           WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", errorBoxes ? "1" : "0") == 0;
}

// Starts the application in English with no error boxes.
inline bool StartInEnglish(TestApp& t) {
    return ChooseEnglish() && t.app.StartUp();
}

// The same, its main window opening on the player page.
inline bool StartOnPlayerPage(TestApp& t) {
    if (!StartInEnglish(t))
        return false;
    GetOptions().m_UIMode = 1;
    return true;
}

// The desktop's opener (xdg-open) replaced, first along PATH for the object's life, by a script that
// writes each document or address it is given into a file, one a line.
class FakeDesktopOpener {
public:
    FakeDesktopOpener() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tlx-opener-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        const std::string script = m_folder + "/xdg-open";
        std::FILE* f = std::fopen(script.c_str(), "w");
        std::fprintf(f, "#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s/opened'\n", m_folder.c_str());
        std::fclose(f);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("PATH", (m_folder + ":" + m_oldPath).c_str(), 1);
    }
    ~FakeDesktopOpener() {
        setenv("PATH", m_oldPath.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    // What the opener was given so far, in order (a line still being written is left out).
    std::vector<std::string> Opened() const {
        std::vector<std::string> lines;
        std::FILE* f = std::fopen((m_folder + "/opened").c_str(), "r");
        if (!f)
            return lines;
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') {
                text.pop_back();
                lines.push_back(text);
            }
        }
        std::fclose(f);
        return lines;
    }

private:
    std::string m_folder, m_oldPath;
};
