// Multiplexers on libavformat. CMux takes one stream per connected input pin and writes the
// container when the graph runs: the AVI Mux through a write-and-seek I/O context whose bytes go
// out of its output pin as samples timed by their file position (a File Writer puts them there),
// the Windows Media writer straight into its file with FFmpeg's WMV and WMA encoders. The
// container is finished once every input has ended (or at Stop).
#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/filters/Encoder.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVStream;

namespace tlx::dshow {

class CMux;

class CMuxInputPin final : public CBaseInputPin {
public:
    CMuxInputPin(CMux* mux, const std::u16string& name, const GUID& major);
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override;
    HRESULT GetMediaType(int position, AM_MEDIA_TYPE* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;

    const GUID& Major() const { return m_major; }
    // Muxing state, under the mux's lock.
    AVStream* stream = nullptr;
    std::unique_ptr<CodecEncoder> encoder;
    bool ended = false;
    int64_t lastDts = INT64_MIN;

private:
    CMux* m_mux;
    GUID m_major; // GUID_NULL takes any
};

class CMux : public CBaseFilter {
public:
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    HRESULT Stop() override;
    HRESULT Pause() override;

    virtual HRESULT CheckInput(const AM_MEDIA_TYPE& mt) = 0;
    virtual void OnInputConnected() {}
    HRESULT Write(CMuxInputPin* pin, IMediaSample* sample);
    HRESULT EndOfStream(CMuxInputPin* pin);

protected:
    CMux(const CLSID& clsid, const char* format, AVCodecID videoEncoder, AVCodecID audioEncoder);
    ~CMux() override;
    // Where the container goes: an I/O context the derived class makes.
    virtual AVIOContext* OpenOutput() = 0;
    virtual void CloseOutput(AVIOContext* io) = 0;
    // Called once the container is finished.
    virtual void OnFinished() = 0;
    // Settings of the container before its header is written.
    virtual void Configure(AVFormatContext*) {}
    // Finishes a container still open; derived destructors call it while their output exists.
    void Shutdown();
    // The encoders of the streams to come, with their bit rates (0: the codec's default).
    void SetEncoders(AVCodecID video, int64_t videoBitRate, AVCodecID audio, int64_t audioBitRate);
    void AddInput(CMuxInputPin* pin) { m_inputs.push_back(pin); }
    const std::vector<CMuxInputPin*>& Inputs() const { return m_inputs; }
    CBasePin* m_extraPin = nullptr; // an output pin after the inputs, when the class has one

private:
    HRESULT Begin();
    void Finish();
    HRESULT WritePacket(CMuxInputPin* pin, AVPacket* pkt, AVRational base);
    CodecEncoder::PacketSink SinkFor(CMuxInputPin* pin);

    const char* m_formatName;
    AVCodecID m_videoEncoder, m_audioEncoder; // AV_CODEC_ID_NONE: streams are copied
    int64_t m_videoBitRate = 0, m_audioBitRate = 0;
    std::vector<CMuxInputPin*> m_inputs;
    std::mutex m_muxLock;
    AVFormatContext* m_format = nullptr;
    bool m_started = false, m_finished = false, m_failed = false;
    // The first write that failed (a full disk...): the graph is told at once, and the container
    // never reports itself complete.
    HRESULT m_writeError = S_OK;
    bool m_stopping = false; // finishing at Stop or destruction: the graph hears of no failure
    void WriteFailed(int error);
    // A container that cannot be begun or written: the graph hears of it once.
    void Failed(HRESULT error);
};

IUnknown* CreateAviMux();
IUnknown* CreateFileWriter();
IUnknown* CreateAsfWriter();

} // namespace tlx::dshow
