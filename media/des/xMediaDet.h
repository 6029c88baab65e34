// The media detector of one file: its streams, whether one is audio, the video's size and frame
// rate, a stream's media type. Every failure answers 0, false or (0, 0); without a detector every
// query does.
#pragma once

#include "media/xMediaType.h"
#include "platform/mfc/CString.h"

struct IMediaDet;

namespace DES {

class xMediaDet {
public:
    explicit xMediaDet(const char* fileName);
    virtual ~xMediaDet();
    xMediaDet(const xMediaDet&) = delete;
    xMediaDet& operator=(const xMediaDet&) = delete;

    // What opening the file answered: S_OK, ERROR_FILE_NOT_FOUND (as an HRESULT),
    // VFW_E_UNKNOWN_FILE_TYPE (no media file) or VFW_E_INVALID_FILE_FORMAT (damaged); E_FAIL
    // without a detector.
    HRESULT OpenResult() const { return m_opened; }
    int GetStreamCount();
    bool SetCurrentStream(int index);
    // Makes the first audio stream current; false when there is none.
    bool HasAudio();
    // The current stream's type (the caller frees the format block, as with any AM_MEDIA_TYPE).
    bool GetStreamMediaType(AM_MEDIA_TYPE* type);
    double GetFrameRate();
    // The current stream's length in seconds; 0 when unknown.
    double GetStreamLength();
    // The first video stream's size (it becomes current); (0, 0) without one.
    SIZE GetVideoSize();

private:
    IMediaDet* m_det = nullptr;
    HRESULT m_opened = E_FAIL;
    CString m_file;
    CString m_extra;
};

} // namespace DES
