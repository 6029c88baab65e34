// File information from the shell: display and type names, attributes, and the file type's icon in the
// system image lists (one small and one large list shared by the whole program, never destroyed).
#pragma once

#include "platform/comctl/CommCtrl.h"

#include <string>

#define SHGFI_ICON 0x000000100
#define SHGFI_DISPLAYNAME 0x000000200
#define SHGFI_TYPENAME 0x000000400
#define SHGFI_ATTRIBUTES 0x000000800
#define SHGFI_ICONLOCATION 0x000001000
#define SHGFI_EXETYPE 0x000002000
#define SHGFI_SYSICONINDEX 0x000004000
#define SHGFI_LINKOVERLAY 0x000008000
#define SHGFI_SELECTED 0x000010000
#define SHGFI_LARGEICON 0x000000000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_OPENICON 0x000000002
#define SHGFI_SHELLICONSIZE 0x000000004
#define SHGFI_PIDL 0x000000008
#define SHGFI_USEFILEATTRIBUTES 0x000000010

#define SFGAO_CANCOPY 0x00000001L
#define SFGAO_CANMOVE 0x00000002L
#define SFGAO_CANRENAME 0x00000010L
#define SFGAO_CANDELETE 0x00000020L
#define SFGAO_READONLY 0x00040000L
#define SFGAO_REMOVABLE 0x02000000L
#define SFGAO_FILESYSANCESTOR 0x10000000L
#define SFGAO_FOLDER 0x20000000L
#define SFGAO_FILESYSTEM 0x40000000L
#define SFGAO_HASSUBFOLDER 0x80000000L

struct SHFILEINFO {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
};

// With SHGFI_SYSICONINDEX the answer is the system image list (small with SHGFI_SMALLICON); otherwise
// non-zero on success. A path is a Windows-form path, or with SHGFI_PIDL an item list.
DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT size, UINT flags);

namespace tlx::comctl {
// The icons of the system image lists, by index.
enum SystemIcon {
    kIconFile,
    kIconFolder,
    kIconFolderOpen,
    kIconVideo,
    kIconAudio,
    kIconPicture,
    kIconText,
    kIconDiscImage,
    kIconProgram,
    kIconDrive,
    kIconCdDrive,
    kIconHome,
    kIconCount
};
HIMAGELIST SystemImageList(bool small);
// The icon of a file by its name (folders: kIconFolder).
int IconForName(const std::string& name, bool folder);
} // namespace tlx::comctl
