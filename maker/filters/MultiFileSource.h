// The multiple-file source: Load takes a VOB list file (one path per line, CR LF or LF) and the
// output pin delivers the listed files as one MPEG-2 program stream, in 2048-byte packs. With its
// DVD settings in chain mode it delivers only the cells of the chosen title set's program chain
// (read through the DVD title reader from the IFO files beside the VOBs), leaves out the audio
// streams that were not chosen, and writes the chosen audio tracks and subpictures out to their
// files as the packs pass.
#pragma once

#include "platform/dshow/Source.h"
#include "maker/filters/MakerInterfaces.h"

#include <string>
#include <vector>

namespace maker::filters {

IUnknown* CreateMultiFileSource();

class MultiFileSource final : public tlx::dshow::CSource, public IFileSourceFilter, public IDvdSourceSettings {
public:
    MultiFileSource();

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CSource::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CSource::AddRef(); }
    ULONG Release() override { return CSource::Release(); }

    HRESULT Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    HRESULT ResetSelection() override;
    HRESULT SetChainMode(int on) override;
    HRESULT GetTitle(int* titleSet) override;
    HRESULT SetTitle(int titleSet) override;
    HRESULT SetPgc(int pgc) override;
    HRESULT GetPgc(int* pgc) override;
    HRESULT GetAudioTrackCount(int* count) override;
    HRESULT AddAudioTrack(const char* file, int flags, int streamIndex) override;
    HRESULT AddSubpicture(const char* file, int streamIndex) override;
    HRESULT ClearStreams() override;

    // What the streaming thread reads when it starts (under the filter lock).
    struct Settings {
        std::vector<std::string> files;
        bool chainMode = false;
        int titleSet = 0, pgc = 0;
        std::vector<std::pair<std::string, int>> audio, subpictures; // written out
        std::vector<int> keptAudio;                                  // every audio track named: the others are left out
    };
    Settings Current();

private:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

    std::string m_list;
    Settings m_settings;
};

// The lines of a list file: CR LF or LF, empty lines left out.
std::vector<std::string> ReadListFile(const std::string& path, bool* ok);

} // namespace maker::filters
