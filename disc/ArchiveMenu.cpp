#include "disc/ArchiveMenu.h"

#include "disc/ArchiveMessages.h"
#include "disc/MenuLayout.h"

#include "foundation/DebugTrace.h"
#include "platform/gdi/Pictures.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {
iMenuStillEncoder*& encoderSlot() {
    static iMenuStillEncoder* encoder = nullptr;
    return encoder;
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
    label.font.lfHeight = -(points * dpi / 72);
    label.size = 16;
}

void drawLine(HDC dc, const tlxArchiveMenu::MenuLabel& label, RECT rc) {
    if (label.text.IsEmpty())
        return;
    HFONT font = CreateFontIndirect(&label.font);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, label.colour);
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, label.text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteObject(font);
}

// A stretched copy of a .bmp file over the whole picture; false when it does not load.
bool drawBackground(HDC dc, const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HBITMAP bitmap = bytes.empty() ? nullptr : tlx::gdi::BitmapFromBmpFile(bytes, 0);
    if (!bitmap)
        return false;
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    SetStretchBltMode(dc, HALFTONE);
    const BOOL ok = StretchBlt(dc, 0, 0, MENU_PICTURE_WIDTH, MENU_PICTURE_HEIGHT, source, 0, 0, info.bmWidth,
                               info.bmHeight, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
    return ok != FALSE;
}
} // namespace

void SetMenuStillEncoder(iMenuStillEncoder* encoder) {
    encoderSlot() = encoder;
}

tlxArchiveMenu::tlxArchiveMenu(xLogger& log, CString tempDir) : m_log(log), m_tempDir(std::move(tempDir)) {
    initLabel(m_header, 20);
    initLabel(m_footer, 20);
    initLabel(m_title, 40);
    m_background = xFilePath(-1).Combine("background.bmp");
}

tlxArchiveMenu::~tlxArchiveMenu() {
    DeletePicture();
}

void tlxArchiveMenu::DeletePicture() {
    if (m_picture)
        DeleteObject(m_picture);
    m_picture = nullptr;
}

iArchiveMenu* CreateArchiveMenu(xLogger& log, const CString& tempDir) {
    return new (std::nothrow) tlxArchiveMenu(log, tempDir);
}

bool tlxArchiveMenu::CreateMenu(const std::vector<iThumbSource*>& sources, int projectType) {
    m_projectType = projectType;
    m_sources = sources;
    const int result = Compose(true);
    m_sources.clear();
    return result == 0;
}

CString tlxArchiveMenu::GetMenuFile() {
    return m_projectType == 0 || m_projectType == 1 ? m_muxFile.GetPath() : m_videoFile.GetPath();
}

bool tlxArchiveMenu::Preview() {
    if (Compose(false) != 0) {
        m_log.Error(MSG_DVD_CREATE, "Could not create menus");
        return false;
    }
    // Only the dialog that owns this builder shows the preview.
    if (m_previewWindow && IsWindow(m_previewWindow))
        SendMessage(m_previewWindow, WM_MENU_PREVIEW, reinterpret_cast<WPARAM>(m_picture), 0);
    return true;
}

int tlxArchiveMenu::Compose(bool encode) {
    DeletePicture();
    CString base = m_tempDir;
    if (!base.IsEmpty() && base[base.GetLength() - 1] != '\\' && base[base.GetLength() - 1] != '/')
        base += base.Find('/') >= 0 ? "/" : "\\";
    base += "menu" + TimestampSuffix();
    const bool cd = m_projectType == 0 || m_projectType == 1;
    m_muxFile = cd ? xFilePath(base + ".mpg") : xFilePath();
    m_videoFile = xFilePath(base + ".m2v");
    m_videoFile.EnsureParentFolder();

    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = MENU_PICTURE_WIDTH;
    bmi.bmiHeader.biHeight = MENU_PICTURE_HEIGHT;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    m_picture = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = m_picture ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc) {
        DeletePicture();
        return 1;
    }
    HGDIOBJ old = SelectObject(dc, m_picture);
    if (!m_background.IsFile())
        m_background = xFilePath(-1).Combine("background.bmp");
    if (m_background.IsFile() && !drawBackground(dc, m_background.GetPath()))
        m_log.Error(MSG_DVD_CREATE, "Could not load background");
    DrawButtons(dc);
    drawLine(dc, m_header, RECT{8, 20, MENU_PICTURE_WIDTH - 16, 76});
    drawLine(dc, m_footer, RECT{8, 500, MENU_PICTURE_WIDTH - 16, 556});
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!encode)
        return 0;

    iMenuStillEncoder* encoder = encoderSlot();
    const int format = m_projectType == 0 ? 0 : m_projectType == 1 ? 1 : 2;
    const int result =
        encoder ? encoder->Encode(m_picture, format, m_videoFile.GetPath(), cd ? (LPCSTR)m_muxFile.GetPath() : nullptr)
                : 1;
    if (result != 0 || !m_videoFile.IsFile() || (cd && !m_muxFile.IsFile())) {
        m_log.Error(MSG_DVD_CREATE, "Could not create menu file");
        return 1;
    }
    return 0;
}

void tlxArchiveMenu::DrawButtons(HDC dc) {
    const int count = int(m_sources.size());
    for (int i = 0; i < count; ++i) {
        const MenuRect* r = MenuButtonRect(count, i);
        if (!r)
            return; // no layout for this many titles
        // The caption takes the lower band; the thumbnail fills the rest.
        const int band = std::min(40, (r->y1 - r->y0) / 4);
        if (xDib* thumb = m_sources[i]->GetThumbnail(); thumb && !thumb->IsEmpty()) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = thumb->Width();
            info.bmiHeader.biHeight = thumb->Height();
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = WORD(thumb->BitCount());
            SetStretchBltMode(dc, HALFTONE);
            StretchDIBits(dc, r->x0, r->y0, r->x1 - r->x0, r->y1 - r->y0 - band, 0, 0, thumb->Width(),
                          thumb->Height(), thumb->Bits().data(), &info, DIB_RGB_COLORS, SRCCOPY);
        }
        MenuLabel caption = m_title;
        caption.text = m_sources[i]->GetName();
        caption.font.lfHeight = -std::max(10, band * 3 / 4);
        drawLine(dc, caption, RECT{r->x0, r->y1 - band, r->x1, r->y1});
    }
}

namespace {
void serializeLabel(CArchive& ar, tlxArchiveMenu::MenuLabel& label) {
    // The font as its 60 stored bytes: five 32-bit fields, eight bytes, the 32-byte face name.
    BYTE font[60] = {};
    LONG* fields[5] = {&label.font.lfHeight, &label.font.lfWidth, &label.font.lfEscapement, &label.font.lfOrientation,
                       &label.font.lfWeight};
    BYTE* flags[8] = {&label.font.lfItalic,      &label.font.lfUnderline,    &label.font.lfStrikeOut,
                      &label.font.lfCharSet,     &label.font.lfOutPrecision, &label.font.lfClipPrecision,
                      &label.font.lfQuality,     &label.font.lfPitchAndFamily};
    if (ar.IsStoring()) {
        for (int i = 0; i < 5; ++i)
            for (int b = 0; b < 4; ++b)
                font[i * 4 + b] = BYTE(DWORD(*fields[i]) >> (8 * b));
        for (int i = 0; i < 8; ++i)
            font[20 + i] = *flags[i];
        memcpy(font + 28, label.font.lfFaceName, 32);
        ar << label.text;
        ar.Write(font, 60);
        ar << int(label.colour) << label.size;
    } else {
        ar >> label.text;
        if (ar.Read(font, 60) != 60)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        for (int i = 0; i < 5; ++i)
            *fields[i] = LONG(DWORD(font[i * 4]) | DWORD(font[i * 4 + 1]) << 8 | DWORD(font[i * 4 + 2]) << 16 |
                              DWORD(font[i * 4 + 3]) << 24);
        for (int i = 0; i < 8; ++i)
            *flags[i] = font[20 + i];
        memcpy(label.font.lfFaceName, font + 28, 32);
        label.font.lfFaceName[31] = 0;
        int colour = 0;
        ar >> colour >> label.size;
        label.colour = COLORREF(colour);
    }
}
} // namespace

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
