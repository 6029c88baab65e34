// The frame grabber: opens a file or a DVD title in a filter graph of its own, hangs a Sample Grabber (24-bit RGB
// only) and a Null Renderer behind the video output, seeks, pauses and takes the first picture
// the grabber sees at that time as a 24-bit DIB, resized on request or saved as a .bmp file.
// Everything runs on the calling thread except the buffer callback, which runs on a streaming
// thread and hands over through a completion signal of this object alone.
#pragma once

#include "media/DvdTitleSource.h"
#include "media/xFilterGraph.h"
#include "media/xSampleGrabber.h"

#include "platform/mfc/CString.h"

#include <condition_variable>
#include <mutex>

class iDib;
class xLogger;

namespace DES {

class xMediaDetEx : public DirectShow::iSampleGrabberCB, public DirectShow::iFilterGraphNotify {
public:
    struct GrabRequest {
        LONGLONG time = 0;              // 100-ns units; on return the time used (clamped)
        CString file;                   // empty: the file opened last
        const char* savePath = nullptr; // when set, written there as .bmp and not handed back
        iDib* picture = nullptr;        // filled; when null a new xDib is handed back here
        int width = 0, height = 0;      // 0 keeps the frame's size
        GrabRequest& operator=(const GrabRequest& other) = default;
    };

    // How long a grab waits for its picture.
    static constexpr int kWaitMs = 5000;

    xMediaDetEx();
    ~xMediaDetEx() override;
    xMediaDetEx(const xMediaDetEx&) = delete;
    xMediaDetEx& operator=(const xMediaDetEx&) = delete;

    void Close();
    bool OpenFile(const char* path, DirectShow::iPin* videoPin = nullptr, DirectShow::iPin* audioPin = nullptr);
    // A DVD title: the title's VOB list file and its record (borrowed; it must outlive the
    // grabber's use of it), subpicture files going into the folder. Grabs take the title's length
    // from the record.
    bool OpenDvd(const char* listFile, DirectShow::iPin* videoPin, DirectShow::iPin* audioPin,
                 const DirectShow::DvdTitleSource* source, const char* subpictureFolder);
    bool GrabFrame(GrabRequest& request);
    int State() const { return m_state; }

    void OnGrabberSample(double time, IMediaSample* sample) override;
    void OnGrabberBuffer(double time, BYTE* buffer, long length) override;
    void OnGraphEvent(DirectShow::xFilterGraph* graph, long code, LONG_PTR param1, LONG_PTR param2) override;

private:
    bool Open(const char* path, DirectShow::iPin* videoPin, DirectShow::iPin* audioPin,
              const DirectShow::DvdTitleSource* dvd, const char* subpictureFolder);
    bool BuildGrabChain();
    void Signal();
    // Turns the grabbed picture upright and resamples it to the shape the file's pictures are shown in.
    void ShowAsDisplayed(iDib& picture) const;
    // Waits for the picture, the end of the stream or the time-out; true only with a picture.
    bool WaitForPicture();
    void StopGraph();

    DirectShow::xFilterGraph m_graph; // released at once: empty until a source is opened
    int m_state = 0;
    GrabRequest m_request;
    DirectShow::iPin m_videoPin, m_audioPin;
    CString m_path;
    const DirectShow::DvdTitleSource* m_dvd = nullptr; // the title opened last, borrowed
    CString m_subpictureFolder;
    DirectShow::xSampleGrabber m_grabber;
    SIZE m_frameSize{0, 0};
    // The shape the file's pictures are shown in: the grabbed picture is turned and resampled to it.
    int m_rotation = 0;
    double m_displayAspect = 0; // 0: as stored
    LONGLONG m_frameTime = 0;   // the length of one frame, 100-ns units

    // The hand-over from the streaming thread; the callback holds the lock while it works.
    std::mutex m_lock;
    std::condition_variable m_arrived;
    bool m_waiting = false;
    bool m_signalled = false;
    bool m_gotPicture = false;
};

} // namespace DES
