// The editing services' timeline seen through the layer's wrappers: one wrapper per interface,
// node classes that see one node through several of them, and the timeline holder.
#pragma once

#include "media/DSIntWrapper.h"
#include "platform/dshow/RenderEngine.h"
#include "platform/dshow/Timeline.h"

#include <string>

namespace DES {

using DirectShow::Wrapper;

class iAMTimelineObj : public Wrapper<IAMTimelineObj, IID_IAMTimelineObj> {
public:
    using Wrapper::Wrapper;
    bool SetStartStop(LONGLONG start, LONGLONG stop);
    // Moves the node by delta; its new start.
    LONGLONG MoveBy(LONGLONG delta);
    std::string m_scratch;
};

class iAMTimelineComp : public Wrapper<IAMTimelineComp, IID_IAMTimelineComp> {
public:
    using Wrapper::Wrapper;
    // A new track at the front of this composition; the timeline keeps it.
    IAMTimelineObj* AddTrack(IAMTimeline* timeline);
    int GetTrackCount();
};

class iAMTimelineGroup : public Wrapper<IAMTimelineGroup, IID_IAMTimelineGroup> {
public:
    using Wrapper::Wrapper;
    bool GetMediaType(AM_MEDIA_TYPE* type);
    bool SetMediaType(AM_MEDIA_TYPE* type);
    // An RGB type of the group's bit depth and the new size.
    bool SetOutputSize(SIZE size);
};

struct MediaTimes {
    LONGLONG start = 0;
    LONGLONG stop = 0;
};

class iAMTimelineTrack : public Wrapper<IAMTimelineTrack, IID_IAMTimelineTrack> {
public:
    using Wrapper::Wrapper;
    // A new source of the file; timeline times whose stop is not after their start place it
    // after the track's last source, as long as its media times.
    IAMTimelineObj* AddSource(IAMTimeline* timeline, const char* file, MediaTimes media, MediaTimes times,
                              int stretchMode);
    // The next source that ends after `time`; `time` becomes its stop.
    IAMTimelineObj* GetNextSrc(LONGLONG& time);
    IAMTimelineObj* GetSrc(int n);
    // Empties [start, stop) and moves what follows up to close it.
    bool RemoveRange(LONGLONG start, LONGLONG stop);
};

class iAMTimelineSrc : public Wrapper<IAMTimelineSrc, IID_IAMTimelineSrc> {
public:
    using Wrapper::Wrapper;
    bool SetMediaTimes(LONGLONG start, LONGLONG stop);
    bool SetMediaName(const char* name);
    bool SetStretchMode(int mode);
    std::string m_scratch; // the last media name set
};

class iRenderEngine : public Wrapper<IRenderEngine, IID_IRenderEngine> {
public:
    using Wrapper::Wrapper;
    // The engine's filter graph, without a reference for the caller; null when it has none.
    IGraphBuilder* GetFilterGraph();
    // The output pin of a group, without a reference for the caller; null when there is none.
    IPin* GetGroupOutputPin(int group);
};

// The holder of a render engine: empty until Create; Release scraps what the engine built.
class xRenderEngine : public iRenderEngine {
public:
    xRenderEngine() = default;
    ~xRenderEngine() override { Release(); }
    bool Release() override;
    bool Create();
};

class xAMTimelineGroup : public iAMTimelineObj, public iAMTimelineComp, public iAMTimelineGroup {
public:
    explicit xAMTimelineGroup(IUnknown* node = nullptr) { Attach(node); }
    void Attach(IUnknown* node) override {
        iAMTimelineObj::Attach(node);
        iAMTimelineComp::Attach(node);
        iAMTimelineGroup::Attach(node);
    }
};

class xAMTimelineTrack : public iAMTimelineObj, public iAMTimelineTrack, public iAMTimelineComp {
public:
    explicit xAMTimelineTrack(IUnknown* node = nullptr) { Attach(node); }
    // Attaching any part attaches all three.
    void Attach(IUnknown* node) override {
        iAMTimelineObj::Attach(node);
        iAMTimelineTrack::Attach(node);
        iAMTimelineComp::Attach(node);
    }
};

class xAMTimelineSrc : public iAMTimelineObj, public iAMTimelineSrc {
public:
    explicit xAMTimelineSrc(IUnknown* node = nullptr) {
        iAMTimelineObj::Attach(node);
        iAMTimelineSrc::Attach(node);
    }
};

class xAMTimeline {
public:
    xAMTimeline() = default;
    virtual ~xAMTimeline() { Release(); }
    xAMTimeline(const xAMTimeline&) = delete;
    xAMTimeline& operator=(const xAMTimeline&) = delete;

    bool Create();
    bool Release();
    IAMTimeline* Get() const { return m_timeline; }
    // Group nodes; the timeline keeps them.
    IAMTimelineObj* AddVideoGroup(int bits, SIZE size, double fps);
    IAMTimelineObj* AddAudioGroup(int sampleRate);
    LONGLONG GetDuration();
    IAMTimelineObj* GetGroup(int index);
    int GetGroupCount();
    // Empties [start, stop) on every track of every group.
    bool RemoveRange(LONGLONG start, LONGLONG stop);

private:
    IAMTimeline* m_timeline = nullptr;
};

} // namespace DES
