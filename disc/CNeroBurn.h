// CNeroBurn: the burner dialog. It burns a chosen ISO image or cue sheet through the burning
// library (engine 0) or the Nero engine (engine 1) and shows the engine's messages in its own log.
// While a burn runs only Abort acts: Close, the engine choice and the driver switch are refused,
// and the owner window's commands that would start another job are held back.
#pragma once

#include "app/ShellHelpers.h"

#include "maker/libraries/Disquill.h"
#include "maker/libraries/NeroEngine.h"
#include "platform/mfc/wnd/AfxWin.h"

#include <optional>
#include <vector>

class CNeroBurn : public CDialog {
public:
    explicit CNeroBurn(CWnd* owner = nullptr);
    ~CNeroBurn() override;

    // The folder Browse starts in.
    void SetInitialFolder(const CString& folder) { m_initialFolder = folder; }
    // Appends a line to the log box (CR LF before it when the box holds text) and scrolls to it.
    void Log(const char* line);
    bool IsBurning() const { return m_burning; }

    // The one open burner dialog; null when none is open.
    static CNeroBurn* Current();

    // The longest image path the engines' records take.
    static constexpr int kMaxImagePath = 250;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

private:
    class NeroProgress;

    void StartEngine();
    void CloseNero();
    void StartLibrary();
    void StartNero();
    void OnBrowse();
    void OnBurn();
    void BurnWithLibrary(const CString& path);
    void BurnCD(const CString& path);
    void OnAbort();
    // Start is enabled with a drive (or a "stdio:" file target) and an image.
    void UpdateBurnButton();
    // The drive list's only entry when no burner is found: it says how to burn into a file instead.
    static CString NoBurnerText();
    // Marks the start and end of a burn: the controls that would change it are disabled.
    void SetBurning(bool burning);

    CString m_initialFolder, m_path, m_fileName;
    // Loaded once and kept, as the options' loader keeps it: the library runs the burning engine's
    // threads, which must not outlive its code.
    HMODULE m_library = nullptr;
    DisquillInformation* m_devices = nullptr;
    maker::iNeroEngine* m_nero = nullptr;
    std::vector<maker::NeroDrive> m_neroDrives;
    bool m_abort = false;
    bool m_burning = false;
    std::optional<LongWork> m_work;
};
