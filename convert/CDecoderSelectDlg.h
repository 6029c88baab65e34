// CDecoderSelectDlg: "Select Decoder Filter". Lists the filters the filter mapper offers for an input
// media type, shows one filter's details and raises or lowers its merit in its registration, which
// steers intelligent connection towards another decoder for good.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"

#include <array>
#include <cstdint>
#include <string>

class CDecoderSelectDlg : public CDialog {
public:
    struct FilterRecord {
        GUID clsid{};
        std::string clsidText; // as registered, in braces
        std::string name;
        std::string path; // the in-process server's file
        uint32_t merit = 0;
    };
    static constexpr int kMaxFilters = 64;

    explicit CDecoderSelectDlg(CWnd* parent = nullptr);

    // Fills the records for the current input media type, in the mapper's order; true.
    bool EnumFilters();
    // The first record whose name contains text (case-sensitive) becomes the chosen one; false
    // when no name contains it, the choice then unchanged.
    bool SelectFilter(const char* text);
    // The chosen record's name; empty when no filter is chosen.
    std::string GetSelectedFilter() const;

    int Count() const { return m_count; }
    const FilterRecord& Record(int i) const { return m_records[static_cast<size_t>(i)]; }
    // The input media type by item of the type list: 0 MPEG-2 video .. 4 all.
    void SetMediaType(int item);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    virtual void OnHigher();
    virtual void OnLower();

private:
    void OnMediaTypeChange();
    void ShowDetails();
    void FillList();
    int CurrentLine() const;
    void ChangeMerit(bool up);

    std::array<FilterRecord, kMaxFilters> m_records;
    int m_count = 0;
    int m_chosen = 0;
    DWORD m_inputCount = 1;
    GUID m_inputPairs[4]{};
    GUID m_outputPair[2]{};

    DECLARE_MESSAGE_MAP()
};
