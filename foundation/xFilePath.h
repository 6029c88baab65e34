// xFilePath: a file or folder path in Windows form with two views into its text (the file
// name and the extension) and a stored form that is relative to the file being written
// when both lie on the same drive.  Maps keyed by paths hash and compare the exact text.
#pragma once

#include "foundation/iArchive.h"
#include "foundation/xArray.h"
#include "foundation/xMap.h"

#include "platform/mfc/CString.h"

class xFilePath : public iArchiveItem {
public:
    xFilePath();
    xFilePath(LPCSTR path);
    xFilePath(const CString& path) : xFilePath(static_cast<LPCSTR>(path)) {}
    xFilePath(const xFilePath& other);
    // A special folder (-1: the program's own folder).
    explicit xFilePath(int csidl);
    ~xFilePath() override = default;
    xFilePath& operator=(const xFilePath& other) { return SetPath(other.GetPath()); }
    xFilePath& operator=(LPCSTR path) { return SetPath(path); }

    LPCSTR GetPath() const { return m_strPath; }
    xFilePath& SetPath(LPCSTR path);
    xFilePath& SetSpecialFolder(int csidl);
    bool IsEmpty() const { return m_strPath.IsEmpty() != FALSE; }

    // Exact, case-sensitive comparisons of the path text.
    bool operator==(LPCSTR text) const;
    bool operator==(const xFilePath& other) const { return *this == other.GetPath(); }
    int Compare(LPCSTR text) const;
    // Three-way byte comparison of the file names up to their extensions.
    int CompareTitle(const xFilePath& other) const;

    bool RenameExtension(LPCSTR extension);
    xFilePath Combine(LPCSTR name) const;
    xFilePath Combine(const CString& name) const { return Combine(static_cast<LPCSTR>(name)); }
    xFilePath& SetDirectory(LPCSTR folder);

    bool Exists() const;
    bool IsFile() const;
    CString GetParentFolderName() const;
    bool GetTitle(CString& title) const;
    CString GetTitle() const;
    CString GetDirectory() const;
    bool GetDirectory(CString& folder) const;
    xFilePath GetRoot() const;
    int GetIconIndex();
    bool EnsureFolder() const;
    bool EnsureParentFolder() const;
    // Size of the file found by a directory search; 0 when there is none.
    ULONGLONG GetSize() const;
    // Free bytes available to the user on the path's volume; minus the system error code on failure.
    LONGLONG GetFreeSpace() const;

    // Stored as the text entry under number 0, relative to the archive's file when both lie on
    // the same drive; the framework-stream form uses the stream's file the same way.
    void Serialize(iArchive* archive) override;
    void Serialize(CArchive& ar);

    // Read access to the views: the file-name part and the extension with its dot ("" when none).
    const char* const& FileName;
    const char* const& Extension;

    // The text stored for this path in a file whose path is `base`, and the path a stored text
    // stands for.
    CString StoredFormFor(LPCSTR base) const;
    static CString ResolveStored(LPCSTR base, LPCSTR text);

    // The window half (foundation/wnd): the platform's Save and Open dialogs and the folder browser,
    // starting from and writing back into this path; false on Cancel, the path unchanged.
    bool ShowSaveDialog(const CString& filter, LPCSTR defaultExtension);
    bool ShowOpenDialog(const CString& filter);
    bool BrowseForFolder(LPCSTR title, bool noNewFolderButton);

    // Told about the files dropped on a registered window that passed its filter, in drop order.
    class DropNotify {
    public:
        virtual ~DropNotify() = default;
        virtual void OnDrop(HWND window, xArray<xFilePath, LPCSTR>& files) = 0;
    };

private:
    void UpdateViews();
    // Sets the path from its stored text, resolved against the base.
    void TakeStored(LPCSTR base, CString&& text);

    CString m_strPath;
    const char* m_pszName = nullptr;
    const char* m_pszExtension = nullptr;
    int m_nIconIndex = -1;
};

template <> struct xMapKeyTraits<xFilePath> {
    static size_t Hash(const char* key) { return xHashText(key); }
    static size_t Hash(const xFilePath& key) { return xHashText(key.GetPath()); }
    static bool Equal(const xFilePath& stored, const char* key) { return xEqualText(stored.GetPath(), key); }
    static bool Equal(const xFilePath& stored, const xFilePath& key) { return stored == key; }
};

// The program file's path cut before its last backslash (atDot false) or its last dot (atDot
// true), with the suffix appended: ModulePath(".dat") is the state file beside the program.
CString ModulePath(LPCSTR suffix, bool atDot = true);
// 1 for an empty text, 2 when the path exists, 3 when it has no backslash; otherwise creates the
// parent the same way and then the folder, giving the creation's result (0 on failure).
int CreateFolderTree(LPCSTR path);
// Creates the folder and its missing parents; true when the folder exists afterwards.
bool EnsureFolder(LPCSTR path);
// The local time as "_%Y%m%d_%H%M%S".
CString TimestampSuffix();
// A destination name or short name may only name a file inside the folder it is put in: not empty,
// no '\', '/' or ':' and no ".." component. Names read from option or project files that fail are
// refused.
bool IsPlainOutputName(const char* name);
// For loading such a name from a stored record: a name that is neither empty nor plain refuses the
// record (an archive exception, so that the file is refused as a whole).
void CheckStoredOutputName(const char* name);
// The system's text for an error code without trailing white space; false (out unchanged) when
// the system has none.
bool GetSystemErrorText(DWORD code, CString& out);
