// CNeroBurn: the burner dialog. It burns a chosen ISO image or cue sheet through the burning
// library (engine 0) or the Nero engine (engine 1) and shows the engine's messages in its own log.
// While a burn runs only Abort acts: Close, the engine choice and the driver switch are refused,
// and the owner window's commands that would start another job are held back.
#pragma once

#include "foundation/wnd/ShellHelpers.h"

#include "maker/libraries/Disquill.h"
#include "maker/libraries/NeroEngine.h"
#include "platform/mfc/wnd/AfxWin.h"

#include <optional>
#include <vector>

class CNeroBurn : public CDialog {
public:
    // The burner's lines and errors are "disc" lines of the log sink; the Nero engine is found
    // through `loadNero` (the program's finds none).
    explicit CNeroBurn(maker::NeroEngineLoader loadNero, CWnd* owner = nullptr);
    ~CNeroBurn() override;

    // The folder Browse starts in.
    void SetInitialFolder(const CString& folder) { m_initialFolder = folder; }
    // The burner shown first (the options' burner): a drive of the list or a file target.
    void SetBurner(const CString& burner) { m_burner = burner; }
    // The burner of the library engine chosen last in the dialog (a drive or "stdio:<file>").
    const CString& Burner() const { return m_burner; }
    // Appends a line to the log box (CR LF before it when the box holds text) and scrolls to it.
    void Log(const char* line);
    bool IsBurning() const { return m_burning; }

    // The one open burner dialog; null when none is open.
    static CNeroBurn* Current();

    // The longest image path the engines' records take.
    static constexpr int kMaxImagePath = 250;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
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
    // Shows the chosen burner in the list of `drives` drives (and the file entry after them).
    void ShowBurner(LRESULT drives);
    // Whether the burning library (engine 0) is chosen.
    bool LibraryEngine();
    // Whether the list's item is the entry that asks for a file.
    bool IsFileEntry(LRESULT item);
    // A burner picked or typed: the file entry asks for the file; the choice is remembered.
    void OnBurnerChange(int code);
    void OnBurnerPicked();
    void OnBurnerTyped();
    void OnEngineChange();
    void OnInternalDriver();
    // Marks the start and end of a burn: the controls that would change it are disabled.
    void SetBurning(bool burning);

    CString m_initialFolder, m_path, m_fileName, m_burner;
    // Loaded once and kept, as the options' loader keeps it: the library runs the burning engine's
    // threads, which must not outlive its code.
    maker::NeroEngineLoader m_loadNero;
    HMODULE m_library = nullptr;
    DisquillInformation* m_devices = nullptr;
    maker::iNeroEngine* m_nero = nullptr;
    std::vector<maker::NeroDrive> m_neroDrives;
    bool m_abort = false;
    bool m_burning = false;
    std::optional<LongWork> m_work;

    DECLARE_MESSAGE_MAP()
};
