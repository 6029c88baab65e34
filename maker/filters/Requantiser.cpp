/*
 * Receive either passes samples straight on or writes them to a Gathered run, whose Finish does
 * the whole size change once the stream is complete. Finish tries the outside program for MPEG-2
 * and falls back to ReencodeStream; both write to a second temporary file, which is delivered only
 * after one of them has succeeded. A failed attempt therefore sends nothing downstream. The factor
 * is copied into the run when it starts, so SetFactor does not change a run under way.
 */
#include "maker/filters/Requantiser.h"

#include "maker/filters/OutputBytes.h"
#include "maker/filters/Reencoder.h"
#include "platform/win32/ChildProcess.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace maker::filters {

const char* const kRequantProgram = "M2VRequantiser";

namespace {

// Hands a file's bytes downstream from its start.
HRESULT DeliverFile(FILE* file, tlx::dshow::CBaseOutputPin& out) {
    std::rewind(file);
    std::vector<uint8_t> buf(1 << 18);
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), file)) > 0)
        if (HRESULT hr = DeliverBytes(out, buf.data(), n); hr != S_OK)
            return hr;
    // fread gives 0 both at the end of the file and on a read error; ferror tells them apart.
    return std::ferror(file) ? E_FAIL : S_OK;
}

} // namespace

// The input of one run, and the work at its end.
struct Requantiser::Gathered final : CoderRun {
    FILE* input = std::tmpfile();
    bool mpeg2 = false;
    int percent = 100;
    bool writeFailed = false;

    ~Gathered() override {
        if (input)
            std::fclose(input);
    }

    HRESULT Finish(tlx::dshow::CBaseOutputPin& out) override {
        if (!input || writeFailed || std::fflush(input) != 0)
            return E_FAIL;
        // The file was only appended to, so its position is its size. An empty stream ends without
        // output and without an error.
        const long long size = std::ftell(input);
        if (size <= 0)
            return S_OK;
        FILE* result = std::tmpfile();
        if (!result)
            return E_FAIL;
        bool made = false;
        if (mpeg2) {
            // The child shares the descriptor's file offset, so without this it would start
            // reading at the end.
            std::rewind(input);
            char factor[32];
            // The percentage is handed over as its inverse: 50 gives "2.0000", 75 gives "1.3333".
            std::snprintf(factor, sizeof factor, "%.4f", 100.0 / percent);
            tlx::win32::ChildOptions options;
            options.input = options.output = tlx::win32::ChildStream::Descriptor;
            options.inputFd = fileno(input);
            options.outputFd = fileno(result);
            options.searchPath = true;
            made = tlx::win32::RunChild({kRequantProgram, factor, std::to_string(size)}, options).Succeeded() &&
                   std::fseek(result, 0, SEEK_END) == 0 && std::ftell(result) > 0;
        }
        if (!made) {
            // Discards what a failed child wrote. Truncating alone would leave the offset where it
            // was, and the new stream would start behind a gap of zeros.
            std::rewind(result);
            made =
                ftruncate(fileno(result), 0) == 0 && ReencodeStream(input, result, percent) && std::fflush(result) == 0;
        }
        HRESULT hr = made ? DeliverFile(result, out) : E_FAIL;
        std::fclose(result);
        return hr;
    }
};

IUnknown* CreateRequantiser() {
    return static_cast<IBaseFilter*>(new Requantiser());
}

Requantiser::Requantiser() : CoderFilter(CLSID_MakerRequantiser) {}

HRESULT Requantiser::QueryExtraInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMpegRequantConfig)
        return tlx::com::GiveInterface(static_cast<IMpegRequantConfig*>(this), ppv);
    return CoderFilter::QueryExtraInterface(riid, ppv);
}

HRESULT Requantiser::SetFactor(int percent) {
    // Zero has to be refused because Finish divides by the percentage.
    if (percent < 1 || percent > 100)
        return E_INVALIDARG;
    m_percent = percent;
    return S_OK;
}

HRESULT Requantiser::GetFactor(int* percent) {
    if (!percent)
        return E_POINTER;
    *percent = m_percent;
    return S_OK;
}

HRESULT Requantiser::CheckInputType(const AM_MEDIA_TYPE* mt) {
    return mt->majortype == MEDIATYPE_Video &&
                   (mt->subtype == MEDIASUBTYPE_MPEG2_VIDEO || mt->subtype == MEDIASUBTYPE_MPEG1Payload ||
                    mt->subtype == MEDIASUBTYPE_MPEG1Packet)
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT Requantiser::CheckTransform(const AM_MEDIA_TYPE* in, const AM_MEDIA_TYPE* out) {
    return out->majortype == in->majortype && out->subtype == in->subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT Requantiser::GetMediaType(int position, AM_MEDIA_TYPE* pmt) {
    return position == 0 ? CopyMediaType(pmt, &m_input.CurrentMediaType()) : S_FALSE;
}

HRESULT Requantiser::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES*) {
    ALLOCATOR_PROPERTIES want{4, 256 * 1024, 1, 0}, actual{};
    return alloc->SetProperties(&want, &actual);
}

HRESULT Requantiser::Receive(IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // A negative length would turn into a huge size_t.
    const size_t size = size_t(std::max(0L, sample->GetActualDataLength()));
    std::lock_guard<std::mutex> lock(m_coderLock);
    // While there is no run, each sample looks at the factor again; once one exists, samples go
    // into it whatever the factor has become.
    if (!m_run) {
        if (m_percent == 100)
            return DeliverBytes(m_output, data, size);
        auto run = std::make_unique<Gathered>();
        if (!run->input)
            return E_FAIL;
        run->mpeg2 = m_input.CurrentMediaType().subtype == MEDIASUBTYPE_MPEG2_VIDEO;
        run->percent = m_percent;
        m_run = std::move(run);
    }
    auto& run = static_cast<Gathered&>(*m_run);
    // One short write spoils the whole run: later samples get E_FAIL too, and so does Finish.
    if (std::fwrite(data, 1, size, run.input) != size)
        run.writeFailed = true;
    return run.writeFailed ? E_FAIL : S_OK;
}

} // namespace maker::filters
