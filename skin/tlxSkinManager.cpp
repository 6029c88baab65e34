// Finding, loading and selecting skins; fonts, colours and control positions of the loaded skin.
#include "skin/tlxSkinManager.h"

#include "platform/mfc/ComponentLog.h"
#include "foundation/wnd/xListCtrl.h"
#include "foundation/xIniFile.h"
#include "platform/user/MessageBox.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Profile.h"
#include "platform/win32/SyncApi.h"
#include "platform/win32/ShellPath.h"
#include "skin/CRoundSliderCtrl.h"
#include "skin/tlxSkinSettings.h"
#include "skin/tlxSkinWindow.h"
#include "skin/tlxZoneWnd.h"

#include <cstdint>

namespace {
// Finds the skins under the program's folder, loads one into shared element sets, settings and
// font, and hands these to windows and controls. Init must come first: it builds the list that
// SelectSkin indexes and LoadSkin falls back on. LoadFolder does the loading and refills the
// existing sets, so those already bound by name change with the skin. SelectSkin then rebuilds the
// windows and tells the listener. PlaceControl, GetDefaultFont and GetDefaultTextColors read the
// skin's ini files anew on each call.
constinit ComponentLog SkinLog{"skin"};
constexpr UINT kSkinNotPlacedText = 5187;
} // namespace

tlxSkinManager& TheSkinManager() {
    static tlxSkinManager manager;
    return manager;
}

tlxSkinManager::tlxSkinManager() = default;

tlxSkinManager::~tlxSkinManager() {
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
}

// A relative skins folder is taken from the program's own folder, not the current directory:
// "Skins" beside C:\App\program.exe gives C:\App\Skins. A full path replaces the program's folder.
CString tlxSkinManager::SkinsPath() const {
    char program[MAX_PATH] = {}, path[MAX_PATH] = {};
    GetModuleFileName(nullptr, program, MAX_PATH);
    PathRemoveFileSpec(program);
    PathCombine(path, program, m_skinsFolder);
    return path;
}

CString tlxSkinManager::SkinFolderOf(const char* name) const {
    char path[MAX_PATH] = {};
    PathCombine(path, SkinsPath(), name);
    return path;
}

bool tlxSkinManager::Init(const char* skinsFolder) {
    m_skinsFolder = skinsFolder ? skinsFolder : "";
    m_skinNames.RemoveAll();
    const CString root = SkinsPath();
    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile(root + "\\*", &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const CString name = found.cFileName;
            if (name == "." || name == ".." || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            WIN32_FIND_DATA ini;
            HANDLE iniSearch = FindFirstFile(root + "\\" + name + "\\skin.ini", &ini);
            if (iniSearch == INVALID_HANDLE_VALUE)
                continue;
            FindClose(iniSearch);
            // Keys run 0, 1, 2 in the order the search returns the folders, and that position is
            // the index SelectSkin takes. A folder without a skin.ini gets no number.
            m_skinNames[m_skinNames.GetCount()] = name;
        } while (FindNextFile(search, &found));
        FindClose(search);
    }
    if (m_skinNames.IsEmpty()) {
        CString text;
        text.Format("The application cannot find any skins on path:\n%s.\nSkinning will be disabled.",
                    (const char*)root);
        MessageBox(nullptr, text, "", MB_OK);
        return false;
    }
    // GetSkinManager calls Init every time it is asked, so this test keeps a second hook from
    // being set. The hook covers the calling thread alone, so Init belongs on the thread that owns
    // the windows.
    if (!m_hook)
        m_hook = SetWindowsHookEx(WH_CALLWNDPROC, SkinRepaintHook, nullptr, GetCurrentThreadId());
    return true;
}

bool tlxSkinManager::LoadFolder(const char* name) {
    const CString folder = SkinFolderOf(name);
    const DWORD attributes = GetFileAttributes(folder);
    // Tested before anything is touched, so a missing folder leaves the loaded skin as it was.
    // After this point nothing fails the load: a picture or set that cannot be read is simply left
    // without its contents.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The name is tried as given first, then with ".bmp" added.
    auto readNamed = [&](CxImage& image, const char* file) {
        if (!ReadSkinPicture(image, folder + "\\" + file))
            ReadSkinPicture(image, folder + "\\" + file + ".bmp");
    };
    readNamed(m_background, m_backgroundName);
    readNamed(m_foreground, "foreground");
    readNamed(m_moduleFront, "module_front");
    CxImage moduleAlpha;
    readNamed(moduleAlpha, "module_alpha");
    if (moduleAlpha.IsValid() && !moduleAlpha.IsGrayScale())
        moduleAlpha.GrayScale();
    m_moduleFront.AlphaFromMask(moduleAlpha);
    m_slider.Load(folder, "slider");
    m_buttons.Load(folder, "buttons");
    m_rounds.Load(folder, "rounds");
    m_check.Load(folder, "check");
    m_backgroundSet.Load(folder, "background");
    m_list.Load(folder, "list");
    // The settings must be read before the font is made, because the face name comes from them.
    // The height of -11 asks for characters 11 units high, not for a cell of that height.
    g_skinSettings.Read(folder + "\\skin.ini");
    SetSkinFont(CreateFont(-11, 0, 0, 0, 0, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, g_skinSettings.fontFace));
    // Sets bound by name come from the new folder too, so no window mixes two skins.
    for (int i = 0; i < m_namedElements.GetCount(); ++i)
        m_namedElements.GetAt(i).Load(folder, m_namedElements.GetKeyAt(i));
    m_currentSkin = name;
    // Comes after the named sets are reloaded, so the zone windows refresh from the new pictures
    // and zones.
    RefreshZoneWindows();
    return true;
}

// True means that some skin was loaded, not necessarily the one named: if its folder is missing,
// the skins found by Init are tried in order.
bool tlxSkinManager::LoadSkin(const char* name) {
    if (LoadFolder(name ? name : ""))
        return true;
    for (int i = 0; i < m_skinNames.GetCount(); ++i)
        if (LoadFolder(m_skinNames.GetAt(i)))
            return true;
    return false;
}

bool tlxSkinManager::SelectSkin(int index) {
    if (index < 0 || index >= m_skinNames.GetCount())
        return false;
    const CString name = m_skinNames.GetAt(index);
    if (!LoadSkin(name))
        return false;
    // The windows are rebuilt before the listener hears of the change, so its handler already
    // finds them in the new skin.
    SkinRebuildAllWindows();
    if (m_listener)
        m_listener->OnSkinChanged(name);
    return true;
}

// Names are appended in index order and the array is not emptied first, so pass an empty one if
// positions are to match SelectSkin.
void tlxSkinManager::GetSkinNames(xArray<CString, const char*>& names) {
    for (int i = 0; i < m_skinNames.GetCount(); ++i)
        names.Add(m_skinNames.GetAt(i));
}

void tlxSkinManager::SetFont(const LOGFONT* font) {
    if (font)
        SetSkinFont(CreateFontIndirect(font));
}

// When nothing is stored for the id, value keeps what the caller put there.
bool tlxSkinManager::GetItemValue(int id, int& value) {
    const int* found = m_itemValues.Find(id);
    if (found)
        value = *found;
    return found != nullptr;
}

int tlxSkinManager::PlaceControl(CWnd* dialog, int id) {
    if (!dialog || !dialog->m_hWnd)
        return 0;
    const CString ini = GetSkinFolder() + "\\skinpos.ini";
    CString section;
    section.Format("%d", id);
    const int left = (int)GetPrivateProfileInt(section, "Left", 0, ini);
    const int top = (int)GetPrivateProfileInt(section, "Top", 0, ini);
    const int width = (int)GetPrivateProfileInt(section, "Width", 0, ini);
    const int height = (int)GetPrivateProfileInt(section, "Height", 0, ini);
    HWND control = ::GetDlgItem(dialog->m_hWnd, id);
    // A missing key reads as 0, so a zero Left or Top means the skin gives no position and the
    // control stays put. The result is 0 on every path and tells the caller nothing.
    if (!control || left == 0 || top == 0)
        return 0;
    // A rectangle outside the window would leave the control (a whole page) out of sight: it stays where
    // the dialog has it, and the skin is named.
    RECT client{};
    ::GetClientRect(dialog->m_hWnd, &client);
    // The sums are made in 64 bits so that a huge Left cannot wrap round and pass. In a client
    // area 800 wide, Left 700 with Width 120 reaches 820 and is turned down.
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || int64_t{left} + width > client.right ||
        int64_t{top} + height > client.bottom) {
        const CString text = ResourceText(kSkinNotPlacedText,
                                          "The skin %s cannot be placed: its control %d would lie outside its window "
                                          "(skinpos.ini: Left %d, Top %d, Width %d, Height %d).",
                                          static_cast<LPCSTR>(m_currentSkin), id, left, top, width, height);
        SkinLog.Write(tlx::LogLevel::Error, text);
        return 0;
    }
    SetWindowPos(control, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    return 0;
}

// The face is left alone when the skin names none, but the height is written regardless and
// becomes 0 without a key.
int tlxSkinManager::GetDefaultFont(CString* face, int* height) {
    const CString ini = GetSkinFolder() + "\\skin.ini";
    const CString font = xIniFile::Section("DefaultFont", ini).GetKey("Font", "").GetString();
    if (face && !font.IsEmpty())
        *face = font;
    if (height)
        *height = xIniFile::Section("DefaultFont", ini).GetKey("Height", "0").GetInt();
    return 0;
}

// A colour whose key is missing or empty keeps the caller's value, so set defaults before the
// call.
int tlxSkinManager::GetDefaultTextColors(COLORREF* normal, COLORREF* disabled) {
    const CString ini = GetSkinFolder() + "\\skin.ini";
    const CString text = xIniFile::Section("DefaultFont", ini).GetKey("TextColor", "").GetString();
    const CString off = xIniFile::Section("DefaultFont", ini).GetKey("TextColorDisabled", "").GetString();
    if (normal && !text.IsEmpty())
        *normal = ParseSkinColor(text);
    if (disabled && !off.IsEmpty())
        *disabled = ParseSkinColor(off);
    return 0;
}

int tlxSkinManager::ApplyListColors(xListCtrl* list) {
    if (!list)
        return 0;
    const tlxSkinSettings& s = g_skinSettings;
    // The skin has no grid-line key: the lists of this program draw no grid lines.
    const COLORREF colours[xListCtrl::kColorCount] = {RGB(51, 51, 51),
                                                      s.listTextColor,
                                                      s.listSelectionTextColor,
                                                      s.listSelectionBackgroundColor,
                                                      s.listFocusTextColor,
                                                      s.listFocusBackgroundColor,
                                                      0};
    // The colours go by position, so the array must keep the order the list expects. They are
    // those of the skin loaded now; after a change of skin the call has to be made again.
    list->SetColors(colours);
    return 0;
}

void tlxSkinManager::BindWindow(CWnd* wnd, int ownBackground) {
    if (wnd && wnd->m_hWnd)
        SkinBindWindow(wnd->m_hWnd, ownBackground);
}

const tlxSkinElement* tlxSkinManager::NamedElement(const char* name) {
    return m_namedElements.Find(name ? name : "");
}

iZoneWnd* tlxSkinManager::BindElement(HWND hwnd, const char* name) {
    const CString key = name ? name : "";
    bool created = false;
    tlxSkinElement& element = m_namedElements.GetOrAddAssoc(key, &created)->value;
    // A set is loaded when its name is first bound and then shared by all windows bound to that
    // name. If the load fails, the empty set stays in the map and is not tried again until
    // LoadFolder runs.
    if (created)
        element.Load(GetSkinFolder(), key);
    tlxZoneWnd& zone = ZoneWndFor(hwnd);
    zone.SetElement(&element);
    return zone.Items();
}

int tlxSkinManager::OnCmdMsg(CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO*) {
    // Only MFC's command-update notification, code -1, is handled, and there extra is a CCmdUI.
    // The window it carries must have the id in question; its zone items are then updated through
    // target. Returning 0 reports the command as not handled.
    if (code != -1 || !extra)
        return 0;
    CCmdUI* ui = static_cast<CCmdUI*>(extra);
    if (!ui->m_pOther || !ui->m_pOther->m_hWnd || (UINT)::GetDlgCtrlID(ui->m_pOther->m_hWnd) != id)
        return 0;
    if (tlxZoneWnd* zone = FindZoneWnd(ui->m_pOther->m_hWnd))
        zone->UpdateItems(target, FALSE);
    return 0;
}

void tlxSkinManager::CreateRoundSlider(tlxRoundSliderParams params) {
    // The slider is given the shared "rounds" set, which stays empty until a skin has been loaded.
    CRoundSliderCtrl::CreateSkinned(params, m_rounds);
}
