/*
 * Asks a COM media detector about one file; the constructor makes it and opens the file, the
 * destructor releases it. The detector has one current stream, which the type and length queries
 * refer to. HasAudio and GetVideoSize move it while they search, so select the stream again after
 * calling them.
 */
#include "media/des/xMediaDet.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/MediaDet.h"
#include "platform/dshow/MediaType.h"

namespace DES {

xMediaDet::xMediaDet(const char* fileName) : m_file(fileName ? fileName : "") {
    if (CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                         reinterpret_cast<void**>(&m_det)) < 0)
        m_det = nullptr;
    if (!m_det)
        return;
    std::u16string wide = tlx::com::ToOle(static_cast<const char*>(m_file));
    BSTR name = SysAllocString(wide.c_str());
    // A failed open keeps the detector: only m_opened records it, and later queries rely on their
    // own result checks.
    m_opened = m_det->put_Filename(name);
    SysFreeString(name);
}

xMediaDet::~xMediaDet() {
    if (m_det)
        m_det->Release();
}

int xMediaDet::GetStreamCount() {
    long count = 0;
    if (!m_det || m_det->get_OutputStreams(&count) < 0)
        return 0;
    return int(count);
}

bool xMediaDet::SetCurrentStream(int index) {
    return m_det && m_det->put_CurrentStream(index) == S_OK;
}

bool xMediaDet::HasAudio() {
    const int count = GetStreamCount();
    for (int i = 0; i < count; ++i) {
        GUID type = GUID_NULL;
        // The stream is selected first because get_StreamType answers for the current one;
        // stopping at the match leaves it current.
        if (SetCurrentStream(i) && m_det->get_StreamType(&type) == S_OK && type == MEDIATYPE_Audio)
            return true;
    }
    return false;
}

bool xMediaDet::GetStreamMediaType(AM_MEDIA_TYPE* type) {
    return m_det && type && m_det->get_StreamMediaType(type) == S_OK;
}

double xMediaDet::GetFrameRate() {
    double rate = 0;
    if (!m_det || m_det->get_FrameRate(&rate) < 0)
        return 0;
    return rate;
}

double xMediaDet::GetStreamLength() {
    double length = 0;
    if (!m_det || m_det->get_StreamLength(&length) < 0)
        return 0;
    return length;
}

SIZE xMediaDet::GetVideoSize() {
    const int count = GetStreamCount();
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE mt{};
        if (!SetCurrentStream(i) || !GetStreamMediaType(&mt))
            continue;
        DirectShow::xMediaType type;
        type.Set(&mt);
        // The format block is ours after a successful query; freeing it before the test covers
        // both the return and the next round.
        FreeMediaType(mt);
        if (type.majortype == MEDIATYPE_Video)
            return type.GetVideoSize();
    }
    return SIZE{0, 0};
}

} // namespace DES
