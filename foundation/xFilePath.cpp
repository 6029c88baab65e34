/*
 * Holds a file path as one text with two pointers into it, to the name and to the extension, and
 * builds path queries, folder creation and storage on top. Each change of the text must end in
 * UpdateViews, usually by way of SetPath, because the pointers refer to the text's own buffer.
 * Shell functions do the joining and cutting, with plain string code for paths too long for them.
 * Storing writes a path relative to the archive's own path where possible, and loading joins it to
 * that base again. The free functions at the end create folders, derive names from the program's
 * path, check output names and turn system error codes into text.
 */
#include "foundation/xFilePath.h"

#include "foundation/DebugTrace.h"

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CArchiveException.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/ShellPath.h"
#include "platform/win32/TimeApi.h"
#include "platform/win32/WinError.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Combining and relative-path texts are formed in buffers of this size.
const int kPathBuffer = 1024;

struct PathBuffer {
    char text[kPathBuffer];
    // Longer texts are cut to 1023 characters plus the terminator; null becomes an empty text.
    explicit PathBuffer(LPCSTR from = "") { std::snprintf(text, sizeof(text), "%s", from ? from : ""); }
};

// A copy of the path that the shell's functions may shorten in place, however long it is: paths
// on this system may be longer than the shell's buffers.
std::vector<char> ShrinkableCopy(const CString& path) {
    // The vector starts as zeros, so the copied text is terminated, and the extra MAX_PATH bytes
    // give the shell functions the buffer size they expect even for a short path.
    std::vector<char> text(static_cast<size_t>(path.GetLength()) + 1 + MAX_PATH, '\0');
    std::memcpy(text.data(), static_cast<LPCSTR>(path), static_cast<size_t>(path.GetLength()));
    return text;
}

// Folder and name joined where the shell's buffer is too short for them: a name with a root of its
// own stands alone, others go below the folder.
CString JoinLong(const CString& folder, LPCSTR name) {
    const CString file = name ? name : "";
    // "D:\x" and "\x" are returned alone, and so is any name when the folder is empty. "C:\a" with
    // "b.txt" goes on to give "C:\a\b.txt".
    if (folder.IsEmpty() || (file.GetLength() > 1 && file[1] == ':') || (!file.IsEmpty() && file[0] == '\\'))
        return file;
    const bool separated = folder[folder.GetLength() - 1] == '\\';
    return folder + (separated ? "" : "\\") + file;
}

// Compares at most the first three characters without regard to case, so "C:\a" and "c:\b" match.
// The loop stops at a common end, so short texts are not read past their terminator.
bool SameDrive(LPCSTR a, LPCSTR b) {
    for (int i = 0; i < 3; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
        if (!a[i])
            break;
    }
    return true;
}

// The directory search's entry for the path; false when the path is empty or names nothing.
bool FindEntry(LPCSTR path, WIN32_FIND_DATA& data) {
    if (!*path)
        return false;
    HANDLE search = FindFirstFile(path, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    // Only the entry's data is wanted, so the search handle is closed at once; leaving it open
    // would leak it.
    FindClose(search);
    return true;
}

} // namespace

xFilePath::xFilePath() : FileName(m_pszName), Extension(m_pszExtension) {
    UpdateViews();
}

xFilePath::xFilePath(LPCSTR path) : FileName(m_pszName), Extension(m_pszExtension) {
    SetPath(path);
}

xFilePath::xFilePath(const xFilePath& other) : iArchiveItem(other), FileName(m_pszName), Extension(m_pszExtension) {
    // Setting the path anew makes the pointers refer to this object's text; copying them would tie
    // them to the other object's buffer.
    SetPath(other.GetPath());
}

xFilePath::xFilePath(int csidl) : FileName(m_pszName), Extension(m_pszExtension) {
    SetSpecialFolder(csidl);
}

// Recomputes what depends on the text; call it after every change, since assigning the string may
// move its buffer. The extension is looked up within the name, so a dot in a folder name does not
// count, and without an extension the pointer stands at the terminator.
void xFilePath::UpdateViews() {
    m_pszName = PathFindFileName(m_strPath);
    m_pszExtension = PathFindExtension(m_pszName);
    m_nIconIndex = -1;
}

xFilePath& xFilePath::SetPath(LPCSTR path) {
    // When handed its own text the assignment is skipped, but the pointers are still renewed.
    if (path != m_strPath.GetString())
        m_strPath = path ? path : "";
    UpdateViews();
    return *this;
}

xFilePath& xFilePath::SetSpecialFolder(int csidl) {
    // -1 is no shell folder number here: it selects the folder of the running program.
    if (csidl == -1)
        return SetPath(ModulePath("", false));
    char folder[2600] = "";
    // A negative result is a failure. The buffer is then cleared and the user's documents folder
    // is asked for instead, so the path can differ from the folder requested.
    if (SHGetFolderPath(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder) < 0) {
        folder[0] = 0;
        SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder);
    }
    return SetPath(folder);
}

bool xFilePath::operator==(LPCSTR text) const {
    return Compare(text) == 0;
}

int xFilePath::Compare(LPCSTR text) const {
    // The comparison is by bytes and so depends on case; null counts as empty text.
    return std::strcmp(m_strPath, text ? text : "");
}

int xFilePath::CompareTitle(const xFilePath& other) const {
    // The distance between the two pointers is the length of the name without its extension.
    // "report.txt" and "report2.doc" give 6 and 7; their first 6 bytes agree, so the shorter one
    // sorts first.
    size_t a = static_cast<size_t>(m_pszExtension - m_pszName);
    size_t b = static_cast<size_t>(other.m_pszExtension - other.m_pszName);
    int c = std::memcmp(m_pszName, other.m_pszName, a < b ? a : b); // memcmp compares unsigned bytes
    if (c != 0)
        return c;
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool xFilePath::RenameExtension(LPCSTR extension) {
    CString ext = extension ? extension : "";
    if (ext.IsEmpty() || ext[0] != '.')
        ext = "." + ext;
    // As the shell's PathRenameExtension, but for a path of any length.
    const int stem = static_cast<int>(m_pszExtension - static_cast<LPCSTR>(m_strPath));
    // The stem is everything before the old extension: for "C:\a\b.doc" it is 6 characters, and
    // "txt" gives "C:\a\b.txt". Without an old extension the new one is simply appended.
    SetPath(m_strPath.Left(stem) + ext);
    return true;
}

xFilePath xFilePath::Combine(LPCSTR name) const {
    PathBuffer buffer;
    // PathCombine fails when the result does not fit MAX_PATH. The length test tells that case
    // from other failures: 200 + 59 + 1 reaches 260 and is joined by hand, while a shorter failure
    // yields an empty path. The joined text keeps "." and ".." parts as they stand.
    if (!PathCombine(buffer.text, m_strPath, name))
        return m_strPath.GetLength() + CString(name ? name : "").GetLength() + 1 >= MAX_PATH
                   ? xFilePath(JoinLong(m_strPath, name))
                   : xFilePath();
    return xFilePath(buffer.text);
}

xFilePath& xFilePath::SetDirectory(LPCSTR folder) {
    PathBuffer buffer;
    // Copied before SetPath replaces the text that the name pointer refers to.
    CString name = m_pszName;
    const CString where = folder ? folder : "";
    if (PathCombine(buffer.text, where, name))
        SetPath(buffer.text);
    else if (where.GetLength() + name.GetLength() + 1 >= MAX_PATH)
        SetPath(JoinLong(where, name));
    return *this;
}

bool xFilePath::Exists() const {
    // True for folders as well as files; IsFile excludes folders.
    return !m_strPath.IsEmpty() && PathFileExists(m_strPath);
}

bool xFilePath::IsFile() const {
    WIN32_FIND_DATA data;
    if (!FindEntry(m_strPath, data))
        return false;
    return data.dwFileAttributes != INVALID_FILE_ATTRIBUTES && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString xFilePath::GetParentFolderName() const {
    int last = m_strPath.ReverseFind('\\');
    if (last < 0)
        return CString();
    CString folder = m_strPath.Left(last);
    // For "C:\a\b.txt" the folder is "C:\a" and the result "a". For "C:\b.txt" no backslash is
    // left, so -1 + 1 keeps the whole "C:".
    return folder.Mid(folder.ReverseFind('\\') + 1);
}

bool xFilePath::GetTitle(CString& title) const {
    title = CString(m_pszName, static_cast<int>(m_pszExtension - m_pszName));
    return true;
}

CString xFilePath::GetTitle() const {
    CString title;
    GetTitle(title);
    return title;
}

bool xFilePath::GetDirectory(CString& folder) const {
    std::vector<char> buffer = ShrinkableCopy(m_strPath);
    // PathRemoveFileSpec cuts its argument in place, so it works on a copy and the stored path
    // stays whole.
    PathRemoveFileSpec(buffer.data());
    folder = buffer.data();
    return true;
}

CString xFilePath::GetDirectory() const {
    CString folder;
    GetDirectory(folder);
    return folder;
}

xFilePath xFilePath::GetRoot() const {
    std::vector<char> buffer = ShrinkableCopy(m_strPath);
    // A path without a root, such as a bare name, gives an empty path.
    if (!PathStripToRoot(buffer.data()))
        return xFilePath();
    return xFilePath(buffer.data());
}

// No system image list exists on this platform yet: the index stays unknown.
int xFilePath::GetIconIndex() {
    return m_nIconIndex;
}

bool xFilePath::EnsureFolder() const {
    return ::EnsureFolder(m_strPath);
}

bool xFilePath::EnsureParentFolder() const {
    // Without a backslash the text names no parent folder, so there is nothing to create.
    if (m_strPath.Find('\\') < 0)
        return false;
    return ::EnsureFolder(GetDirectory());
}

ULONGLONG xFilePath::GetSize() const {
    WIN32_FIND_DATA data;
    // A missing file and an empty one both give 0; use IsFile to tell them apart.
    if (!FindEntry(m_strPath, data))
        return 0;
    ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    DbgTrace(2, "xFilePath::GetSize %s, %I64d", GetPath(), static_cast<LONGLONG>(size));
    return size;
}

LONGLONG xFilePath::GetFreeSpace() const {
    // A root is asked about directly; any other path is asked about through its containing folder.
    CString folder = (*this == GetRoot()) ? m_strPath : GetDirectory();
    ULARGE_INTEGER available;
    if (GetDiskFreeSpaceEx(folder, &available, nullptr, nullptr))
        return static_cast<LONGLONG>(available.QuadPart);
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        // The folder does not exist yet: ask for its first folder below the root.
        int cut = m_strPath.Find('\\', 3);
        CString first = cut < 0 ? m_strPath : m_strPath.Left(cut);
        if (GetDiskFreeSpaceEx(first, &available, nullptr, nullptr))
            return static_cast<LONGLONG>(available.QuadPart);
    }
    // Failures come back as the negated error code, so callers test the sign before using the
    // result as a size. The code is that of the first query, even when the second one failed too.
    return -static_cast<LONGLONG>(error);
}

CString xFilePath::StoredFormFor(LPCSTR base) const {
    if (!base || !*base || !SameDrive(base, m_strPath))
        return m_strPath;
    PathBuffer relative;
    // The base is treated as a folder even when it is the archive file's own path. With base
    // "C:\p\a.dat", the path "C:\p\b.txt" is stored as "..\b.txt", and ResolveStored undoes this
    // by joining to the same base. On another drive or on failure the full path is stored.
    if (!PathRelativePathTo(relative.text, base, FILE_ATTRIBUTE_DIRECTORY, m_strPath, 0))
        return m_strPath;
    return CString(relative.text);
}

CString xFilePath::ResolveStored(LPCSTR base, LPCSTR text) {
    if (!text || !*text)
        return CString();
    if (!base || !*base)
        return CString(text);
    PathBuffer combined;
    // A stored full path comes back as itself, since PathCombine ignores the base for it. If
    // joining fails, the stored text is used as it is.
    if (!PathCombine(combined.text, base, text))
        return CString(text);
    return CString(combined.text);
}

void xFilePath::Serialize(iArchive* archive) {
    LPCSTR base = archive->GetPath();
    if (archive->IsStoring()) {
        archive->SetStringAt(0, StoredFormFor(base));
        return;
    }
    CString text;
    archive->GetStringAt(0, text);
    TakeStored(base, std::move(text));
}

void xFilePath::Serialize(CArchive& ar) {
    CString base;
    // An archive without a file has no base, so paths are then written and read unchanged.
    if (CFile* file = ar.GetFile())
        base = file->GetFilePath();
    if (ar.IsStoring()) {
        ar << StoredFormFor(base);
        return;
    }
    CString text;
    ar >> text;
    TakeStored(base, std::move(text));
}

// Without a base the stored text is the path itself, taken without a copy (long lists load many).
void xFilePath::TakeStored(LPCSTR base, CString&& text) {
    // A text with an embedded zero is rebuilt from its C string, so "ab", a zero and "cd" become
    // "ab". This keeps the string's length in step with the pointers, which are found by
    // zero-terminated searches.
    if (!base || !*base)
        m_strPath = text.str().find('\0') == std::string::npos ? std::move(text) : CString(static_cast<LPCSTR>(text));
    else
        m_strPath = ResolveStored(base, text);
    UpdateViews();
}

// ---- free functions ----

CString ModulePath(LPCSTR suffix, bool atDot) {
    char path[kPathBuffer] = "";
    GetModuleFileName(nullptr, path, sizeof(path));
    CString result = path;
    // Only the file name's own dot counts: a dot in a folder name is no extension.
    const int slash = std::max(result.ReverseFind('\\'), result.ReverseFind('/'));
    const int dot = result.ReverseFind('.');
    // For "C:\app\tool.exe", atDot keeps "C:\app\tool" and otherwise "C:\app" remains, so a suffix
    // naming a file in that folder needs its own backslash. With atDot and no dot in the file
    // name, -1 leaves the path whole.
    const int cut = !atDot ? slash : dot > slash ? dot : -1;
    if (cut >= 0)
        result = result.Left(cut);
    result += suffix ? suffix : "";
    return result;
}

// Creates the folder and its missing parents. It returns 1 when the folder was created or the text
// is empty, 2 when something of that name exists already, 3 when a missing name has no backslash,
// and 0 when creation failed.
int CreateFolderTree(LPCSTR path) {
    CString folder = path ? path : "";
    if (folder.IsEmpty())
        return 1;
    // Without this, "C:\a\" would split into "C:\a" and an empty last part.
    if (folder[folder.GetLength() - 1] == '\\')
        folder = folder.Left(folder.GetLength() - 1);
    if (GetFileAttributes(folder) != INVALID_FILE_ATTRIBUTES)
        return 2;
    int last = folder.ReverseFind('\\');
    if (last < 0)
        return 3;
    // The result can be ignored: if a parent could not be made, creating this folder fails too and
    // reports 0.
    CreateFolderTree(folder.Left(last));
    return CreateDirectory(folder, nullptr) ? 1 : 0;
}

// The folder must exist afterwards: an empty text or a bare name that names no folder is a
// failure, not a success.
bool EnsureFolder(LPCSTR path) {
    if (CreateFolderTree(path) == 0)
        return false;
    // A result of 2 may mean a file of that name, so the attributes decide.
    DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString TimestampSuffix() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[64];
    // Zero padding keeps the suffix at 16 characters: hour 9 is written as 09.
    std::snprintf(text, sizeof(text), "_%04u%02u%02u_%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return CString(text);
}

bool IsPlainOutputName(const char* name) {
    // Separators and the colon are refused anywhere, so "out.txt" passes while "sub\out.txt" and
    // "C:out.txt" do not.
    if (!name || !*name || std::strpbrk(name, "\\/:"))
        return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

void CheckStoredOutputName(const char* name) {
    // Null and empty names pass without an exception, unlike in IsPlainOutputName, which returns
    // false for them.
    if (name && *name && !IsPlainOutputName(name))
        AfxThrowArchiveException(CArchiveException::badSchema);
}

bool GetSystemErrorText(DWORD code, CString& out) {
    // The common causes of a failed write or read come from the string table, in the user's language.
    constexpr DWORD kTranslatedTexts = 7400, kTranslatedCount = 300;
    // Codes 1 to 299 map to strings 7401 to 7699, so code 5 looks up 7405. Other codes, and those
    // without a string, go to the system's message table.
    if (code > 0 && code < kTranslatedCount && out.LoadString(kTranslatedTexts + code))
        return true;
    char text[1024];
    // No insert arguments are passed, so placeholders in the message must be left unexpanded.
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof(text), nullptr);
    if (length == 0)
        return false;
    CString result(text, static_cast<int>(length));
    // System messages usually end in a line break, which would spoil text placed after them.
    result.TrimRight();
    out = result;
    return true;
}
