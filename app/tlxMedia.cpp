/*
 * Fills a playlist entry's texts and icon from its file: at once when the path is set, or, for an
 * entry read from an archive, at the first request for its icon or for a column other than the
 * name. Reading sets m_bLoaded and Update clears it, so a loaded entry is looked up once.
 * Activation hands the path to one handler shared by all entries.
 */
#include "app/tlxMedia.h"

#include "platform/comctl/ShellFileInfo.h"
#include "platform/mfc/CTime.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/ShellPath.h"

namespace {
tlxMedia::PlayHandler g_play = nullptr;
}

void tlxMedia::SetPlayHandler(PlayHandler handler) {
    g_play = handler;
}

void tlxMedia::SetFile(LPCSTR path) {
    m_File = path;
    Update();
}

void tlxMedia::UpdateIfLoaded() {
    if (m_bLoaded)
        Update();
}

bool tlxMedia::Update() {
    // Cleared even when the file turns out to be gone, so a missing file is not searched for again
    // at each repaint.
    m_bLoaded = false;
    // One look at the file answers for its type, icon, size and date; a file that has gone is named by
    // what the shell says about its name.
    WIN32_FILE_ATTRIBUTE_DATA found;
    const bool exists = GetFileAttributesEx(m_File.GetPath(), GetFileExInfoStandard, &found);
    // SHGFI_USEFILEATTRIBUTES makes the shell answer from the name and the attributes passed in,
    // which is why a missing file still gets a type and an icon.
    const UINT flags = SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
    SHFILEINFO info = {};
    if (SHGetFileInfo(m_File.GetPath(), exists ? found.dwFileAttributes : FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                      flags)) {
        m_strType = info.szTypeName;
        m_nIcon = info.iIcon;
    }
    if (!exists)
        return true;
    char size[32];
    // The high half is widened before the shift: high 1 and low 0 give 4294967296 bytes.
    const LONGLONG bytes = static_cast<LONGLONG>((ULONGLONG(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
    m_strSize = StrFormatByteSize(bytes, size, sizeof size);
    m_strDate = CTime(found.ftLastWriteTime).Format("%c");
    return true;
}

CString tlxMedia::GetDisplayText(int column) {
    if (column != 0)
        UpdateIfLoaded();
    switch (column) {
    case 0:
        return CString(m_File.FileName ? m_File.FileName : "");
    case 1:
        return m_strType;
    case 2:
        return m_strSize;
    case 3:
        return m_strDate;
    default:
        return CString();
    }
}

int tlxMedia::GetImageIndex(int) {
    UpdateIfLoaded();
    return m_nIcon;
}

void tlxMedia::Activate(int) {
    if (g_play)
        g_play(m_File.GetPath());
}

void tlxMedia::Serialize(iArchive* archive) {
    archive->SerializeChild("FileName", &m_File);
    if (!archive->IsStoring())
        m_bLoaded = true;
}
