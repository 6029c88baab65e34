// The elementary-stream file writer: every byte that reaches its input pin goes to the file named
// through IFileSinkFilter, in arrival order. The file is created (emptied) when the graph leaves
// the stopped state and closed at the end of the stream or on Stop. A failed write ends the run
// with EC_ERRORABORT; the end of the stream is reported with EC_COMPLETE.
#pragma once

#include "platform/dshow/BaseFilter.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace maker::filters {

IUnknown* CreateEsFileWriter();

class EsFileWriter;

class EsWriterInputPin final : public tlx::dshow::CBaseInputPin {
public:
    explicit EsWriterInputPin(EsFileWriter* writer);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;

private:
    EsFileWriter* m_writer;
};

class EsFileWriter final : public tlx::dshow::CBaseFilter, public IFileSinkFilter {
public:
    EsFileWriter();

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseFilter::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CBaseFilter::AddRef(); }
    ULONG Release() override { return CBaseFilter::Release(); }
    HRESULT SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    HRESULT Stop() override;
    HRESULT Pause() override;
    int GetPinCount() override { return 1; }
    tlx::dshow::CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

    HRESULT Write(IMediaSample* sample);
    HRESULT Finish();

private:
    ~EsFileWriter() override;
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
    void CloseFile();

    EsWriterInputPin m_pin;
    std::string m_path;   // as given
    std::string m_native; // where the file is written
    std::mutex m_fileLock;
    FILE* m_file = nullptr;
    bool m_failed = false;
};

} // namespace maker::filters
