/*
 * Finds the DirectShow filters registered for a media type, shows their details and moves a
 * filter's merit up or down. SetMediaType turns a type item into GUID pairs, EnumFilters queries
 * the mapper with them and copies the answers into m_records, and the window code displays those
 * records. A list line and its record share one index, so FillList has to follow EnumFilters while
 * the window is open. Enumerating and choosing by name work without a window; m_chosen holds the
 * choice as an index into the current records.
 */
#include "convert/CDecoderSelectDlg.h"

#include "convert/ConvertLog.h"
#include "foundation/wnd/ShellHelpers.h"
#include "convert/FilterMerit.h"
#include "media/xSystemDeviceEnum.h"
#include "resources/resource.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/win32/Registry.h"

#include <cstdio>
#include <cstring>

namespace {

// The position in this array is the item number SetMediaType switches on, so both must keep the
// same order.
const char* const kMediaTypes[] = {"MPEG2_VIDEO", "MPEG2_PROGRAM", "MPEG2_TRANSPORT", "AC3_AUDIO", "All"};

bool ReadBagString(IPropertyBag* bag, const char16_t* name, std::string* out) {
    VARIANT v;
    VariantInit(&v);
    // On a failed read or a value that is not a string, *out keeps what it held.
    const bool ok = SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal;
    if (ok)
        *out = tlx::com::FromOle(v.bstrVal);
    // Frees the string the bag allocated, so the text has to be copied out before this.
    VariantClear(&v);
    return ok;
}

// The merit inside the filter data: the 32-bit little-endian value at byte 4.
bool ReadBagMerit(IPropertyBag* bag, uint32_t* merit) {
    VARIANT v;
    VariantInit(&v);
    // The type and the size are tested before the bytes are touched: reading bytes 4 to 7 needs at
    // least 8 elements.
    bool ok = SUCCEEDED(bag->Read(u"FilterData", &v, nullptr)) && v.vt == (VT_ARRAY | VT_UI1) && v.parray &&
              v.parray->rgsabound[0].cElements >= 8;
    if (ok) {
        // Bytes 00 00 60 00 at offsets 4 to 7 give 0x00600000.
        const auto* p = static_cast<const BYTE*>(v.parray->pvData);
        *merit = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    }
    VariantClear(&v);
    return ok;
}

std::string ServerPath(const std::string& clsidText) {
    const std::string subKey = "Software\\Classes\\CLSID\\" + clsidText + "\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    // One byte more than the size passed below. A registry string may be stored without its
    // terminator, so strnlen limits the length to the bytes received. A longer value makes the
    // query fail and the path stays empty.
    char path[261] = "";
    DWORD type = 0, size = 260;
    std::string result;
    if (RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        result.assign(path, strnlen(path, size));
    RegCloseKey(key);
    return result;
}

} // namespace

CDecoderSelectDlg::CDecoderSelectDlg(CWnd* parent) : CDialog(IDD_DECODER_SELECT, parent) {
    m_outputPair[0] = MEDIATYPE_Video;
    // A null subtype is the mapper's wildcard: any video output matches.
    m_outputPair[1] = GUID_NULL;
    SetMediaType(0);
}

void CDecoderSelectDlg::SetMediaType(int item) {
    for (GUID& g : m_inputPairs)
        g = GUID_NULL;
    // Counts pairs of major type and subtype, not single GUIDs; the transport case uses two pairs
    // and so all four entries.
    m_inputCount = 1;
    switch (item) {
    case 0:
        m_inputPairs[0] = MEDIATYPE_Video;
        m_inputPairs[1] = MEDIASUBTYPE_MPEG2_VIDEO;
        break;
    case 1:
        m_inputPairs[0] = MEDIATYPE_Stream;
        m_inputPairs[1] = MEDIASUBTYPE_MPEG2_PROGRAM;
        break;
    case 2:
        m_inputCount = 2;
        m_inputPairs[1] = MEDIASUBTYPE_MPEG2_TRANSPORT;
        m_inputPairs[2] = MEDIATYPE_Stream;
        m_inputPairs[3] = MEDIASUBTYPE_MPEG2_TRANSPORT;
        break;
    case 3:
        m_inputPairs[0] = MEDIATYPE_Audio;
        m_inputPairs[1] = MEDIASUBTYPE_DOLBY_AC3;
        break;
    default: // every filter with an input pin
        break;
    }
}

// Rebuilds m_records from the start. A failed query or a null list leaves m_count at 0 and still
// returns true, so callers look at the count. m_chosen is not adjusted and may then point at
// another filter or past the end.
bool CDecoderSelectDlg::EnumFilters() {
    m_count = 0;
    DirectShow::FilterMapper mapper(true);
    IEnumMoniker* list = nullptr;
    // The minimum merit of 1 keeps filters of merit 0 out of the list.
    if (!mapper.EnumMatchingFilters(&list, 0, TRUE, 1, TRUE, m_inputCount, m_inputPairs, nullptr, nullptr, FALSE, FALSE,
                                    1, m_outputPair, nullptr, nullptr) ||
        !list)
        return true;
    IMoniker* moniker = nullptr;
    // The count is tested first, so that with 64 records no further moniker is fetched that nobody
    // would release.
    while (m_count < kMaxFilters && list->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))) ||
            !bag) {
            moniker->Release();
            break;
        }
        FilterRecord record;
        // The result is ignored on purpose of indexing: a filter without a name still takes a
        // record, with an empty name.
        ReadBagString(bag, u"FriendlyName", &record.name);
        std::string text;
        // The text is kept only when it parses, so clsidText and clsid agree; otherwise both stay
        // at their defaults and no path is looked up.
        if (ReadBagString(bag, u"CLSID", &text) &&
            SUCCEEDED(CLSIDFromString(tlx::com::ToOle(text).c_str(), &record.clsid))) {
            record.clsidText = text;
            record.path = ServerPath(tlx::com::GuidToString(record.clsid));
        }
        ReadBagMerit(bag, &record.merit);
        m_records[static_cast<size_t>(m_count++)] = std::move(record);
        bag->Release();
        moniker->Release();
    }
    list->Release();
    return true;
}

bool CDecoderSelectDlg::SelectFilter(const char* text) {
    for (int i = 0; i < m_count; ++i) {
        // Null counts as empty text, which every name contains, so it picks the first record if
        // there is one.
        if (m_records[static_cast<size_t>(i)].name.find(text ? text : "") != std::string::npos) {
            m_chosen = i;
            if (m_hWnd)
                ShowDetails();
            return true;
        }
    }
    return false;
}

std::string CDecoderSelectDlg::GetSelectedFilter() const {
    // The range check matters because a later enumeration can return fewer records than the chosen
    // index needs.
    return m_chosen >= 0 && m_chosen < m_count ? m_records[static_cast<size_t>(m_chosen)].name : std::string();
}

BOOL CDecoderSelectDlg::OnInitDialog() {
    ApplyDialogResourceTexts(m_hWnd, IDD_DECODER_SELECT);
    CDialog::OnInitDialog();
    for (const char* type : kMediaTypes)
        SendDlgItemMessage(IDC_DECODER_MEDIATYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
    // CB_SETCURSEL sends no selection-change notification, so the handler is called directly to
    // fill the list for item 0.
    SendDlgItemMessage(IDC_DECODER_MEDIATYPE, CB_SETCURSEL, 0, 0);
    OnMediaTypeChange();
    return TRUE;
}

int CDecoderSelectDlg::CurrentLine() const {
    const LRESULT line = SendDlgItemMessage(IDC_DECODER_LIST, LB_GETCURSEL, 0, 0);
    // LB_ERR is negative and comes out as -1, as does a line beyond the records.
    return line >= 0 && line < m_count ? static_cast<int>(line) : -1;
}

void CDecoderSelectDlg::FillList() {
    SendDlgItemMessage(IDC_DECODER_LIST, LB_RESETCONTENT, 0, 0);
    // LB_INSERTSTRING places the text at the given index without sorting, which keeps line i on
    // record i.
    for (int i = 0; i < m_count; ++i)
        SendDlgItemMessage(IDC_DECODER_LIST, LB_INSERTSTRING, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(m_records[static_cast<size_t>(i)].name.c_str()));
}

void CDecoderSelectDlg::OnMediaTypeChange() {
    const LRESULT item = SendDlgItemMessage(IDC_DECODER_MEDIATYPE, CB_GETCURSEL, 0, 0);
    // With nothing selected the combo box reports a negative value, which is taken as item 0.
    SetMediaType(item < 0 ? 0 : static_cast<int>(item));
    EnumFilters();
    const std::pair<int, UINT> texts[] = {
        {IDC_DECODER_NAME_LABEL, IDS_DECODER_NAME},   {IDC_DECODER_PATH_LABEL, IDS_DECODER_PATH},
        {IDC_DECODER_CLSID_LABEL, IDS_DECODER_CLSID}, {IDC_DECODER_MERIT_LABEL, IDS_DECODER_PRIORITY},
        {IDC_DECODER_HIGHER, IDS_DECODER_HIGHER},     {IDC_DECODER_LOWER, IDS_DECODER_LOWER}};
    for (auto [control, id] : texts) {
        CString text;
        text.LoadString(id);
        SetDlgItemText(control, text);
    }
    FillList();
    // A shorter list than the chosen position leaves no line selected.
    SendDlgItemMessage(IDC_DECODER_LIST, LB_SETCURSEL, static_cast<WPARAM>(m_chosen < m_count ? m_chosen : -1), 0);
    ShowDetails();
}

void CDecoderSelectDlg::ShowDetails() {
    const int line = CurrentLine();
    // Stands in when no line is selected, so the text fields are blanked; the merit stays blank
    // too instead of showing 00000000.
    const FilterRecord empty;
    const FilterRecord& r = line < 0 ? empty : m_records[static_cast<size_t>(line)];
    char merit[16] = "";
    if (line >= 0)
        std::snprintf(merit, sizeof merit, "%08X", r.merit);
    SetDlgItemText(IDC_DECODER_NAME, r.name.c_str());
    SetDlgItemText(IDC_DECODER_PATH, r.path.c_str());
    SetDlgItemText(IDC_DECODER_CLSID, r.clsidText.c_str());
    SetDlgItemText(IDC_DECODER_MERIT, merit);
}

// Works on the selected line only and leaves m_chosen alone; OnOK is what takes a line over as the
// choice.
void CDecoderSelectDlg::ChangeMerit(bool up) {
    const int line = CurrentLine();
    if (line < 0)
        return; // nothing to change
    // A copy, not a reference: EnumFilters below overwrites the records, and the CLSID is still
    // needed to find the filter again.
    const FilterRecord r = m_records[static_cast<size_t>(line)];
    const uint32_t merit = StepMerit(r.merit, up);
    // After a failure the list is read again all the same, so it shows the merit that is really
    // registered.
    if (SetFilterMerit(r.clsid, merit) != 0)
        ConvertLog.ErrorText(IDS_CANNOT_CHANGE_MERIT, "Cannot change the merit of %s %s to %08X", r.name.c_str(),
                             r.clsidText.c_str(), merit);
    // The mapper orders by merit: the list is refilled and the same filter selected again.
    EnumFilters();
    FillList();
    // Stays -1 when the filter is no longer listed, which clears the selection and, through
    // ShowDetails, the fields.
    int at = -1;
    for (int i = 0; i < m_count && at < 0; ++i)
        if (m_records[static_cast<size_t>(i)].clsid == r.clsid)
            at = i;
    SendDlgItemMessage(IDC_DECODER_LIST, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    ShowDetails();
}

BEGIN_MESSAGE_MAP(CDecoderSelectDlg, CDialog)
ON_CBN_SELCHANGE(IDC_DECODER_MEDIATYPE, OnMediaTypeChange)
ON_LBN_SELCHANGE(IDC_DECODER_LIST, ShowDetails)
ON_BN_CLICKED(IDC_DECODER_HIGHER, OnHigher)
ON_BN_CLICKED(IDC_DECODER_LOWER, OnLower)
END_MESSAGE_MAP()

void CDecoderSelectDlg::OnHigher() {
    ChangeMerit(true);
}

void CDecoderSelectDlg::OnLower() {
    ChangeMerit(false);
}

void CDecoderSelectDlg::OnOK() {
    // With no line selected the earlier choice stands.
    const int line = CurrentLine();
    // The line is read before the base call ends the dialog; GetSelectedFilter later works from
    // m_chosen and the records alone.
    if (line >= 0)
        m_chosen = line;
    CDialog::OnOK();
}
