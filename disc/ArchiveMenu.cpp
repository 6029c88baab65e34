/*
 * Builds a disc's start menu by drawing title thumbnails, names, header and footer over a
 * background into one still picture, which is then previewed or encoded to a menu file. EditMenu,
 * which runs the dialog, and CreateMenu both place their borrowed sources in members, from which
 * Compose reads them, and clear them before returning. Preview draws what EditMenu has set, so it
 * has buttons to show only while the dialog runs. Project type, background and labels persist
 * through either a sequential or a keyed archive, and both store a font in the same 60-byte
 * layout.
 */
#include "disc/ArchiveMenu.h"

#include "disc/ArchiveMessages.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "disc/DiscLog.h"
#include "disc/MenuLayout.h"
#include "disc/MenuStillPicture.h"

#include "foundation/DebugTrace.h"
#include "foundation/OutputFile.h"
#include "platform/dshow/PictureShape.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/NativePaths.h"
#include "platform/win32/UserPaths.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {
// The still encoder tells no reason for a file it could not make: the folder's answer to a new file of
// that name does (0 when the file can be made, and the failure lay elsewhere).
DWORD FileCreationError(const CString& file) {
    // Asked before the probe, because OPEN_ALWAYS creates a missing file: only a file the probe
    // itself made is deleted again.
    const bool existed = xFilePath(file).IsFile();
    HANDLE probe = CreateFile(file, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(probe);
    if (!existed)
        DeleteFile(file);
    return ERROR_SUCCESS;
}

void initLabel(tlxArchiveMenu::MenuLabel& label, int points) {
    label.text.Empty();
    memset(&label.font, 0, sizeof label.font);
    strcpy(label.font.lfFaceName, "Arial");
    label.font.lfCharSet = 1;
    label.colour = RGB(255, 255, 255);
    HDC screen = CreateCompatibleDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        DeleteDC(screen);
    // A negative lfHeight asks for a character height rather than a cell height. 20 points at 96
    // dpi give 20 * 96 / 72 = 26, stored as -26. Without a device context, 96 dpi is assumed.
    label.font.lfHeight = -(points * dpi / 72);
    label.size = 16;
}

// A track's thumbnail drawn into its button, centred with black bars. The thumbnail is in its
// picture's shape (square pixels); the button is fitted as it is shown, not as its pixels count.
class DibThumbnail : public iMenuThumbnail {
public:
    explicit DibThumbnail(xDib& dib) : m_dib(dib) {}
    void Draw(HDC dc, int x, int y, int width, int height, int aspectMode, double shownAspect) override {
        const BITMAPINFOHEADER& header = m_dib.Header();
        // A top-down bitmap has a negative biHeight, so the shape is computed from the absolute
        // value.
        const int pictureHeight = std::abs(int(header.biHeight));
        // Any other aspect mode, or a thumbnail without a usable size, fills the whole button;
        // this also keeps a zero height out of the division below.
        if (aspectMode != 0 || header.biWidth <= 0 || pictureHeight <= 0) {
            m_dib.Draw(dc, x, y, width, height, kDibStretch, nullptr);
            return;
        }
        RECT box{x, y, x + width, y + height};
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const tlx::dshow::PictureFit fit =
            tlx::dshow::FitPicture(double(header.biWidth) / pictureHeight, width, height, shownAspect);
        m_dib.Draw(dc, x + fit.x, y + fit.y, fit.width, fit.height, kDibStretch, nullptr);
    }

private:
    xDib& m_dib; // the track's, alive while the menu is composed
};
} // namespace

tlxArchiveMenu::tlxArchiveMenu(CString tempDir, MenuDialog dialog, mpdx::Multiplexer multiplexer)
    : m_dialog(std::move(dialog)), m_multiplexer(std::move(multiplexer)), m_tempDir(std::move(tempDir)) {
    // The member is tested, not the parameter, which has been moved from by now.
    if (!m_dialog)
        throw std::invalid_argument("the start-menu builder was given no start-menu dialog");
    initLabel(m_header, 20);
    initLabel(m_footer, 20);
    initLabel(m_title, 40);
    m_background = xFilePath(-1).Combine("background.bmp");
}

tlxArchiveMenu::~tlxArchiveMenu() = default;

iArchiveMenu* CreateArchiveMenu(const CString& tempDir, tlxArchiveMenu::MenuDialog dialog,
                                const mpdx::Multiplexer& multiplexer) {
    // Tested here as well, so that a missing dialog gives null instead of the constructor's
    // exception. The caller owns the object returned.
    if (!dialog)
        return nullptr;
    return new (std::nothrow) tlxArchiveMenu(tempDir, std::move(dialog), multiplexer);
}

// Null lists count as empty ones. The dialog works on copies of the texts, so a cancelled dialog
// leaves the caller's titles as they were.
bool tlxArchiveMenu::EditMenu(const std::vector<iThumbSource*>& sources, const std::vector<CDVDSource*>* dvdSources,
                              const std::vector<CString>* paths, int projectType, std::vector<CString>* texts) {
    m_projectType = projectType;
    m_sources = sources;
    m_dvdSources = dvdSources ? *dvdSources : std::vector<CDVDSource*>();
    m_paths = paths ? *paths : std::vector<CString>();
    m_texts = texts ? *texts : std::vector<CString>();
    const bool ok = m_dialog(*this);
    // The titles as edited go back to the caller, whose sources name the buttons from then on.
    if (ok && texts)
        *texts = m_texts;
    // Sources, paths and texts are borrowed for the dialog only.
    m_sources.clear();
    m_dvdSources.clear();
    m_paths.clear();
    m_texts.clear();
    return ok;
}

// Only titles that came with a text in EditMenu can be renamed; with no texts given, each call
// returns false and the buttons keep their sources' names.
bool tlxArchiveMenu::SetText(size_t title, const CString& text) {
    if (title >= m_texts.size())
        return false;
    m_texts[title] = text;
    return true;
}

// The file paths stay in their members after the call, so GetMenuFile and RemoveMenuFiles work on
// the menu just made. m_texts is not filled here: after EditMenu has cleared it, the buttons take
// their names from the sources.
bool tlxArchiveMenu::CreateMenu(const std::vector<iThumbSource*>& sources, int projectType, bool ntsc) {
    m_projectType = projectType;
    m_sources = sources;
    const int result = Compose(true, ntsc);
    if (result == kComposeStopped)
        RemoveMenuFiles(); // nothing half-made is left
    m_sources.clear();
    return result == 0;
}

// A VCD or SVCD menu is the multiplexed .mpg; for other project types it is the bare .m2v video.
CString tlxArchiveMenu::GetMenuFile() {
    return m_projectType == 0 || m_projectType == 1 ? m_muxFile.GetPath() : m_videoFile.GetPath();
}

// An empty path is skipped, as the mux file's is for a DVD. Resetting both paths makes a second
// call do nothing.
void tlxArchiveMenu::RemoveMenuFiles() {
    for (xFilePath* file : {&m_videoFile, &m_muxFile}) {
        if (!file->IsEmpty())
            DeleteFile(file->GetPath());
        *file = xFilePath();
    }
}

// Composes without encoding, so no menu file is made. SendMessage returns only after the window
// has handled the bitmap, which belongs to m_picture and lasts no longer than the next Compose.
bool tlxArchiveMenu::Preview() {
    if (Compose(false) != 0)
        return false; // said why
    // Only the dialog that owns this builder shows the preview.
    if (m_previewWindow && IsWindow(m_previewWindow))
        SendMessage(m_previewWindow, WM_MENU_PREVIEW, reinterpret_cast<WPARAM>(m_picture->Bitmap()), 0);
    return true;
}

// Returns 0 when done, 1 after a failure that is already logged, and kComposeStopped when the user
// stopped the run. CreateMenu relies on the distinction to remove the files of a stopped run.
int tlxArchiveMenu::Compose(bool encode, bool ntsc) {
    m_picture.reset();
    CString base = m_tempDir;
    if (!base.IsEmpty() && base[base.GetLength() - 1] != '\\')
        base += "\\";
    base += "menu" + TimestampSuffix();
    const bool cd = m_projectType == 0 || m_projectType == 1;
    m_muxFile = cd ? xFilePath(base + ".mpg") : xFilePath();
    m_videoFile = xFilePath(base + ".m2v");
    m_videoFile.EnsureParentFolder();

    // VCD, SVCD, or DVD for any other project type; the NTSC type (704 x 480 at 29.97) follows each PAL one.
    const int palType = m_projectType == 0 ? 1 : m_projectType == 1 ? 3 : 5;
    // An SVCD project (1) gives type 3 for PAL and 4 for NTSC; a DVD gives 5 and 6.
    m_picture = std::make_unique<MenuStillPicture>(ntsc ? palType + 1 : palType, m_multiplexer);
    if (!m_picture->Dc()) {
        DiscLog.Error(MSG_DVD_CREATE, "Could not create menus");
        return 1;
    }
    const int height = m_picture->Height();
    // A chosen background that no longer exists is replaced by the default one. If that is missing
    // too, or the picture cannot be loaded, the menu is still made.
    if (!m_background.IsFile())
        m_background = xFilePath(-1).Combine("background.bmp");
    if (m_background.IsFile() &&
        m_picture->LoadImage(LinuxPathOf(m_background.GetPath()).c_str(), 0, 0, MENU_PICTURE_WIDTH, height) != 0)
        DiscLog.Error(MSG_DVD_CREATE, "Could not load background");
    std::vector<MenuButtonEntry> entries;
    for (iThumbSource* source : m_sources) {
        // The run that makes the menu hears Stop between the titles' thumbnails (each may be grabbed
        // from its title) and during the encoding.
        if (encode && ArchiveDemuxProgress(int(entries.size()), int(m_sources.size())) != 0)
            return kComposeStopped;
        MenuButtonEntry entry;
        // A source without thumbnail pixels still gets its button, with the name alone.
        if (xDib* thumb = source->GetThumbnail(); thumb && thumb->Bits())
            entry.thumbnail = std::make_shared<DibThumbnail>(*thumb);
        // The number of entries so far is the index of this source, so m_texts must be in the
        // order of m_sources. Titles beyond its end use the source's own name.
        const size_t title = entries.size();
        entry.name = (LPCSTR)(title < m_texts.size() ? m_texts[title] : source->GetName());
        // Points into this object rather than copying the font, so m_title must outlive the
        // entries handed to the picture.
        entry.font = &m_title.font;
        entry.colour = m_title.colour;
        entry.size = m_title.size;
        entries.push_back(std::move(entry));
    }
    m_picture->DrawButtons(std::move(entries));
    const UINT line = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS; // a long line keeps its start
    // The header and footer lines at the PAL picture's places, their lines scaled to this one's.
    const auto at = [height](int y) { return y * height / MENU_PICTURE_HEIGHT; };
    m_picture->DrawText(RECT{8, at(20), m_picture->Width() - 16, at(76)}, m_header.size, m_header.text, m_header.font,
                        m_header.colour, line);
    m_picture->DrawText(RECT{8, at(500), m_picture->Width() - 16, at(556)}, m_footer.size, m_footer.text, m_footer.font,
                        m_footer.colour, line);
    if (!encode)
        return 0;
    const int result = m_picture->EncodeMenuStill(m_videoFile.GetPath(), cd ? (LPCSTR)m_muxFile.GetPath() : nullptr,
                                                  ArchiveDemuxProgress);
    if (result == MenuStillPicture::kStillStopped)
        return kComposeStopped;
    // A zero result is not enough: the video file must exist, and for a VCD or SVCD the
    // multiplexed file too. The message names the video file if it is missing, otherwise the mux
    // file.
    if (result != 0 || !m_videoFile.IsFile() || (cd && !m_muxFile.IsFile())) {
        const CString file = m_videoFile.IsFile() ? m_muxFile.GetPath() : m_videoFile.GetPath();
        const CString what = CString("Could not create menu file ") + UserPathFromSystem((LPCSTR)file).c_str();
        DiscLog.Error(MSG_DVD_CREATE, (LPCSTR)WithSystemError(what, FileCreationError(file)));
        return 1;
    }
    return 0;
}

namespace {
// The font as its 60 stored bytes: five 32-bit fields (little-endian), eight bytes, the 32-byte face.
void fontBytes(LOGFONT& font, BYTE bytes[60], bool toBytes) {
    // These tables fix the stored order for both directions; changing it would make existing
    // archives unreadable.
    LONG* fields[5] = {&font.lfHeight, &font.lfWidth, &font.lfEscapement, &font.lfOrientation, &font.lfWeight};
    BYTE* flags[8] = {&font.lfItalic,       &font.lfUnderline,     &font.lfStrikeOut, &font.lfCharSet,
                      &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality,   &font.lfPitchAndFamily};
    if (toBytes) {
        // The lowest byte goes first: a height of -26 is 0xFFFFFFE6 and is stored as E6 FF FF FF.
        for (int i = 0; i < 5; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] = BYTE(DWORD(*fields[i]) >> (8 * b));
        for (int i = 0; i < 8; ++i)
            bytes[20 + i] = *flags[i];
        memcpy(bytes + 28, font.lfFaceName, 32);
        return;
    }
    // Each byte is widened to DWORD before shifting, so that a high byte such as FF does not shift
    // into the sign of an int.
    for (int i = 0; i < 5; ++i)
        *fields[i] = LONG(DWORD(bytes[i * 4]) | DWORD(bytes[i * 4 + 1]) << 8 | DWORD(bytes[i * 4 + 2]) << 16 |
                          DWORD(bytes[i * 4 + 3]) << 24);
    for (int i = 0; i < 8; ++i)
        *flags[i] = bytes[20 + i];
    memcpy(font.lfFaceName, bytes + 28, 32);
    // The stored face may fill all 32 bytes, so the terminator is forced.
    font.lfFaceName[31] = 0;
}

// The stream carries no names, so both branches must keep the same order: text, font, colour,
// size.
void serializeLabel(CArchive& ar, tlxArchiveMenu::MenuLabel& label) {
    BYTE font[60] = {};
    if (ar.IsStoring()) {
        fontBytes(label.font, font, true);
        ar << label.text;
        ar.Write(font, 60);
        ar << int(label.colour) << label.size;
    } else {
        ar >> label.text;
        // A short read throws, so a truncated font never reaches the label.
        if (ar.Read(font, 60) != 60)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        fontBytes(label.font, font, false);
        int colour = 0;
        ar >> colour >> label.size;
        label.colour = COLORREF(colour);
    }
}
} // namespace

// Reading depends on this exact order: project type, background, header, footer, title.
void tlxArchiveMenu::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_projectType;
    else
        ar >> m_projectType;
    m_background.Serialize(ar);
    serializeLabel(ar, m_header);
    serializeLabel(ar, m_footer);
    serializeLabel(ar, m_title);
}

namespace {
// A label as the nested archive of its name.
class KeyedLabel : public iArchiveItem {
public:
    explicit KeyedLabel(tlxArchiveMenu::MenuLabel& label) : m_label(label) {}
    void Serialize(iArchive* archive) override {
        BYTE font[60];
        if (archive->IsStoring()) {
            archive->SetString("Text", m_label.text);
            fontBytes(m_label.font, font, true);
            archive->SetData("Font", font, 60);
            const DWORD colour = m_label.colour;
            archive->SetData("Color", &colour, 4);
            const int32_t size = m_label.size;
            archive->SetData("FontSize", &size, 4);
        } else {
            archive->GetString("Text", m_label.text);
            // The buffer starts with the present font, so bytes that GetData does not fill keep
            // their current values; colour and size below are preset for the same reason.
            fontBytes(m_label.font, font, true);
            archive->GetData("Font", font, 60);
            fontBytes(m_label.font, font, false);
            DWORD colour = m_label.colour;
            archive->GetData("Color", &colour, 4);
            m_label.colour = colour;
            int32_t size = m_label.size;
            archive->GetData("FontSize", &size, 4);
            m_label.size = size;
        }
    }

private:
    tlxArchiveMenu::MenuLabel& m_label;
};
} // namespace

// The keyed form: a stored project type is taken only when all four bytes arrive, otherwise the
// current one stays.
void tlxArchiveMenu::Serialize(iArchive* archive) {
    int32_t type = m_projectType;
    if (archive->IsStoring())
        archive->SetData("projectType", &type, 4);
    else if (archive->GetData("projectType", &type, 4) == 4)
        m_projectType = type;
    archive->SerializeChild("BackgroundPicture", &m_background);
    // The wrappers hold references to the labels, so reading a child changes the member directly.
    KeyedLabel header(m_header), footer(m_footer), title(m_title);
    archive->SerializeChild("Header", &header);
    archive->SerializeChild("Footer", &footer);
    archive->SerializeChild("Title", &title);
}
