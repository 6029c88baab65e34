/*
 * Builds and edits a DirectShow Editing Services timeline and drives its render engine, through
 * wrappers that test for an interface before using it. xAMTimeline creates the timeline and its
 * groups, tracks go into a group's composition, and sources go into tracks. A created node arrives
 * with one reference, which is given up once its parent holds the node, so the pointers returned
 * here are borrowed and the caller must not release them. Cutting a range runs from the timeline
 * through groups and tracks down to single sources, which then shift to close the gap.
 */
#include "media/des/TimelineWrappers.h"

#include "media/xMediaType.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/MediaType.h"

namespace DES {

using DirectShow::Succeeded;

namespace {
// A node the caller does not keep a reference on: its container keeps it alive.
IAMTimelineObj* Borrowed(IAMTimelineObj* node) {
    if (node)
        node->Release();
    return node;
}
} // namespace

bool iAMTimelineObj::SetStartStop(LONGLONG start, LONGLONG stop) {
    IAMTimelineObj* obj = Get();
    return obj && Succeeded(obj->SetStartStop(start, stop));
}

LONGLONG iAMTimelineObj::MoveBy(LONGLONG delta) {
    REFERENCE_TIME start = 0, stop = 0;
    if (IAMTimelineObj* obj = Get())
        obj->GetStartStop(&start, &stop);
    // Both ends move by the same amount, so the length is kept. The return value is computed
    // rather than read back.
    SetStartStop(start + delta, stop + delta);
    return start + delta;
}

IAMTimelineObj* iAMTimelineComp::AddTrack(IAMTimeline* timeline) {
    IAMTimelineComp* comp = Get();
    if (!comp || !timeline)
        return nullptr;
    IAMTimelineObj* track = nullptr;
    if (!Succeeded(timeline->CreateEmptyNode(&track, TIMELINE_MAJOR_TYPE_TRACK)) || !track)
        return nullptr;
    // Priority 0 puts the new track ahead of those already in the composition. On failure nothing
    // else holds the node, so the creation reference is released here.
    if (!Succeeded(comp->VTrackInsBefore(track, 0))) {
        track->Release();
        return nullptr;
    }
    return Borrowed(track);
}

int iAMTimelineComp::GetTrackCount() {
    IAMTimelineComp* comp = Get();
    long count = 0, withComps = 0;
    if (!comp || comp->GetCountOfType(&count, &withComps, TIMELINE_MAJOR_TYPE_TRACK) < 0)
        return 0;
    return static_cast<int>(count);
}

bool iAMTimelineGroup::GetMediaType(AM_MEDIA_TYPE* type) {
    IAMTimelineGroup* group = Get();
    return group && Succeeded(group->GetMediaType(type));
}

bool iAMTimelineGroup::SetMediaType(AM_MEDIA_TYPE* type) {
    IAMTimelineGroup* group = Get();
    return group && Succeeded(group->SetMediaType(type));
}

bool iAMTimelineGroup::SetOutputSize(SIZE size) {
    if (!Get())
        return false;
    DirectShow::xMediaType current;
    AM_MEDIA_TYPE raw{};
    if (GetMediaType(&raw)) {
        // GetMediaType hands over a format block the caller has to free. The header is read from
        // current after that, so this relies on Set having taken its own copy.
        current.Set(&raw);
        FreeMediaType(raw);
    }
    BITMAPINFOHEADER* bih = current.GetBitmapInfoHeader();
    DirectShow::xMediaType type;
    // Only the bit depth carries over from the current type, 24 when it has no bitmap header; the
    // rest is rebuilt for the new size.
    type.BuildVideoType(bih ? bih->biBitCount : 24, size);
    return SetMediaType(&type);
}

IAMTimelineObj* iAMTimelineTrack::AddSource(IAMTimeline* timeline, const char* file, MediaTimes media, MediaTimes times,
                                            int stretchMode) {
    IAMTimelineTrack* track = Get();
    if (!track || !timeline)
        return nullptr;
    IAMTimelineObj* node = nullptr;
    if (!Succeeded(timeline->CreateEmptyNode(&node, TIMELINE_MAJOR_TYPE_SOURCE)) || !node)
        return nullptr;
    xAMTimelineSrc source(node);
    // An empty or reversed range means "append". With the last source ending at 500 and media 100
    // to 400, the new source gets 500 to 800; on an empty track it gets 0 to 300.
    if (times.stop <= times.start) {
        times.start = 0;
        long count = 0;
        track->GetSourcesCount(&count);
        if (IAMTimelineObj* last = count > 0 ? GetSrc(static_cast<int>(count - 1)) : nullptr) {
            REFERENCE_TIME start = 0;
            // The last source's stop is written straight into times.start, since the new source
            // begins where that one ends.
            last->GetStartStop(&start, &times.start);
        }
        times.stop = times.start + (media.stop - media.start);
    }
    // The times are set before SrcAdd because the track places a source by its start and stop.
    source.SetStartStop(times.start, times.stop);
    source.SetMediaName(file);
    source.SetMediaTimes(media.start, media.stop);
    source.SetStretchMode(stretchMode);
    if (!Succeeded(track->SrcAdd(node))) {
        node->Release();
        return nullptr;
    }
    return Borrowed(node);
}

IAMTimelineObj* iAMTimelineTrack::GetNextSrc(LONGLONG& time) {
    IAMTimelineTrack* track = Get();
    IAMTimelineObj* node = nullptr;
    REFERENCE_TIME t = time;
    // The end of the track is reported as S_FALSE, which is a success code, so only S_OK counts as
    // a find. The caller's time then stays unchanged; after a find it holds the position to
    // continue from.
    if (!track || track->GetNextSrc(&node, &t) != S_OK || !node)
        return nullptr;
    time = t;
    return Borrowed(node);
}

IAMTimelineObj* iAMTimelineTrack::GetSrc(int n) {
    if (n < 0)
        return nullptr;
    LONGLONG t = 0;
    IAMTimelineObj* node = nullptr;
    // Sources have no direct index here, so the walk starts at time 0 and takes n + 1 steps:
    // GetSrc(2) makes three calls.
    for (int i = 0; i <= n; ++i)
        if (!(node = GetNextSrc(t)))
            return nullptr;
    return node;
}

bool iAMTimelineTrack::RemoveRange(LONGLONG start, LONGLONG stop) {
    IAMTimelineTrack* track = Get();
    if (!track)
        return false;
    Succeeded(track->ZeroBetween(start, stop));
    // Sources from stop onwards move earlier by the length cut: removing 100 to 150 turns 200 to
    // 300 into 150 to 250. The search continues from the old stop, 300, where later sources have
    // not moved yet. Going in ascending order lets each source slide into space already cleared
    // instead of onto its neighbour.
    LONGLONG t = stop;
    while (IAMTimelineObj* node = GetNextSrc(t)) {
        iAMTimelineObj moved(node);
        moved.MoveBy(start - stop);
    }
    return true;
}

bool iAMTimelineSrc::SetMediaTimes(LONGLONG start, LONGLONG stop) {
    IAMTimelineSrc* src = Get();
    return src && Succeeded(src->SetMediaTimes(start, stop));
}

bool iAMTimelineSrc::SetMediaName(const char* name) {
    IAMTimelineSrc* src = Get();
    m_scratch = name ? name : "";
    if (!src)
        return false;
    std::u16string wide = tlx::com::ToOle(m_scratch);
    // A BSTR carries a length prefix, so a plain wide string will not do. As an input argument it
    // stays the caller's and is freed after the call, whatever the result.
    BSTR text = SysAllocString(wide.c_str());
    HRESULT hr = src->SetMediaName(text);
    SysFreeString(text);
    return hr == S_OK;
}

bool iAMTimelineSrc::SetStretchMode(int mode) {
    IAMTimelineSrc* src = Get();
    return src && Succeeded(src->SetStretchMode(mode));
}

IGraphBuilder* iRenderEngine::GetFilterGraph() {
    IRenderEngine* engine = Get();
    IGraphBuilder* graph = nullptr;
    if (!engine || !Succeeded(engine->GetFilterGraph(&graph)) || !graph)
        return nullptr;
    graph->Release(); // the engine keeps it
    return graph;
}

IPin* iRenderEngine::GetGroupOutputPin(int group) {
    IRenderEngine* engine = Get();
    IPin* pin = nullptr;
    if (!engine || !Succeeded(engine->GetGroupOutputPin(group, &pin)) || !pin)
        return nullptr;
    pin->Release(); // the engine's filter keeps it
    return pin;
}

bool xRenderEngine::Create() {
    // An engine from an earlier Create is scrapped and released before its pointer is overwritten.
    Release();
    IRenderEngine* engine = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_RenderEngine, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  IID_IRenderEngine, reinterpret_cast<void**>(&engine));
    if (hr >= 0 && engine) {
        m_int = engine;
        m_source = engine;
    }
    return Succeeded(hr) && m_int;
}

bool xRenderEngine::Release() {
    if (!m_int)
        return iRenderEngine::Release();
    // ScrapIt tears down the engine's graph and needs the interface, so it comes before the base
    // class lets go of it.
    m_int->ScrapIt();
    return iRenderEngine::Release();
}

bool xAMTimeline::Create() {
    Release();
    IAMTimeline* timeline = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_AMTimeline, nullptr, CLSCTX_INPROC_SERVER, IID_IAMTimeline,
                                  reinterpret_cast<void**>(&timeline));
    if (hr >= 0)
        m_timeline = timeline;
    return Succeeded(hr) && m_timeline;
}

bool xAMTimeline::Release() {
    if (!m_timeline)
        return false;
    m_timeline->Release();
    // Clearing the pointer makes a second Release return false instead of releasing twice.
    m_timeline = nullptr;
    return true;
}

IAMTimelineObj* xAMTimeline::AddVideoGroup(int bits, SIZE size, double fps) {
    IAMTimelineObj* node = nullptr;
    if (!m_timeline || !Succeeded(m_timeline->CreateEmptyNode(&node, TIMELINE_MAJOR_TYPE_GROUP)) || !node)
        return nullptr;
    {
        xAMTimelineGroup group(node);
        DirectShow::xMediaType type;
        type.BuildVideoType(bits, size);
        group.SetMediaType(&type);
        // A rate of 0 leaves the group's own default in place.
        if (fps != 0)
            if (IAMTimelineGroup* g = group.iAMTimelineGroup::Get())
                Succeeded(g->SetOutputFPS(fps));
    }
    // The group is fully configured before it joins the timeline. The creation reference is then
    // dropped on both paths: after success the timeline keeps the node alive, after failure the
    // pointer is no longer usable and null is returned.
    HRESULT hr = m_timeline->AddGroup(node);
    node->Release();
    return Succeeded(hr) ? node : nullptr;
}

IAMTimelineObj* xAMTimeline::AddAudioGroup(int) {
    IAMTimelineObj* node = nullptr;
    if (!m_timeline || !Succeeded(m_timeline->CreateEmptyNode(&node, TIMELINE_MAJOR_TYPE_GROUP)) || !node)
        return nullptr;
    {
        xAMTimelineGroup group(node);
        AM_MEDIA_TYPE type{};
        // Only the major type is filled in; subtype and format stay zero, so the group asks for
        // audio without naming a sample format.
        type.majortype = MEDIATYPE_Audio;
        group.SetMediaType(&type);
        AM_MEDIA_TYPE back{};
        if (group.GetMediaType(&back))
            FreeMediaType(back);
    }
    HRESULT hr = m_timeline->AddGroup(node);
    node->Release();
    return Succeeded(hr) ? node : nullptr;
}

LONGLONG xAMTimeline::GetDuration() {
    REFERENCE_TIME d = 0;
    // A failed query and an empty timeline both give 0.
    if (!m_timeline || m_timeline->GetDuration(&d) < 0)
        return 0;
    return d;
}

IAMTimelineObj* xAMTimeline::GetGroup(int index) {
    IAMTimelineObj* node = nullptr;
    if (!m_timeline || m_timeline->GetGroup(&node, index) < 0)
        return nullptr;
    return Borrowed(node);
}

int xAMTimeline::GetGroupCount() {
    long count = 0;
    if (!m_timeline || m_timeline->GetGroupCount(&count) < 0)
        return 0;
    return static_cast<int>(count);
}

bool xAMTimeline::RemoveRange(LONGLONG start, LONGLONG stop) {
    for (int g = 0; g < GetGroupCount(); ++g) {
        iAMTimelineComp group(GetGroup(g));
        IAMTimelineComp* comp = group.Get();
        if (!comp)
            continue;
        for (int i = 0; i < group.GetTrackCount(); ++i) {
            IAMTimelineObj* layer = nullptr;
            // The search also enters nested compositions. Unlike the borrowed pointers elsewhere,
            // layer comes with its own reference, held until the track has been cut and then
            // released. A group or track that cannot be fetched is skipped, and the result is
            // still true.
            if (comp->GetRecursiveLayerOfType(&layer, i, TIMELINE_MAJOR_TYPE_TRACK) < 0 || !layer)
                continue;
            xAMTimelineTrack track(layer);
            track.RemoveRange(start, stop);
            layer->Release();
        }
    }
    return true;
}

} // namespace DES
