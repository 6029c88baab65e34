/*
 * Wraps DirectShow interfaces so that callers get plain values and booleans instead of HRESULTs
 * and reference counts. Each method fetches its interface first and gives a neutral result when
 * there is none. Calls whose failure matters go through Succeeded, which turns an HRESULT into a
 * boolean or, with ThrowErrors set, into an xDXError; simple queries test the HRESULT themselves
 * and fall back to 0, -1 or an empty object. Memory and references returned by DirectShow are
 * released here after their content has been taken over.
 */
#include "media/Wrappers.h"

#include "media/GraphFile.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/MediaType.h"

#include <cstring>

namespace DirectShow {

// One switch for all wrappers in the process: while it is false, failures show only in return
// values.
bool ThrowErrors = false;

// Success codes other than S_OK, such as S_FALSE, also count as success. E_NOINTERFACE never
// throws, so an object lacking an optional interface stays an ordinary false.
bool Succeeded(HRESULT hr) {
    if (hr >= 0)
        return true;
    if (ThrowErrors && hr != E_NOINTERFACE)
        throw xDXError(hr);
    return false;
}

// --- iPin

bool iPin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    IPin* pin = Get();
    return pin && Succeeded(pin->ConnectionMediaType(type));
}

// PINDIR_INPUT is 0, so a failure needs a value of its own, -1.
int iPin::QueryDirection() {
    IPin* pin = Get();
    if (!pin)
        return -1;
    PIN_DIRECTION dir = PINDIR_INPUT;
    if (pin->QueryDirection(&dir) < 0)
        return -1;
    return dir;
}

iBaseFilter iPin::GetFilter() {
    iBaseFilter filter;
    IPin* pin = Get();
    if (!pin)
        return filter;
    PIN_INFO info{};
    if (pin->QueryPinInfo(&info) >= 0 && info.pFilter) {
        filter.Attach(info.pFilter);
        info.pFilter->Release(); // borrowed: the graph keeps the filter alive
    }
    return filter;
}

// The array is emptied only once an enumerator is at hand; on the earlier exits it keeps its old
// content. The result reports whether the query succeeded, not whether any type was found, so
// callers must check the size too.
bool iPin::EnumMediaTypes(xArray<xMediaType>& types) {
    IPin* pin = Get();
    if (!pin)
        return false;
    IEnumMediaTypes* e = nullptr;
    HRESULT hr = pin->EnumMediaTypes(&e);
    if (hr != S_OK || !e) {
        // Released before Succeeded is asked, since that may throw.
        if (e)
            e->Release();
        return Succeeded(hr);
    }
    e->Reset();
    types.RemoveAll();
    AM_MEDIA_TYPE* mt = nullptr;
    while (e->Next(1, &mt, nullptr) == S_OK && mt) {
        xMediaType copy;
        copy.Set(mt);
        types.Add(copy);
        DeleteMediaType(mt);
        mt = nullptr;
    }
    e->Release();
    return true;
}

// With skipNull the first type that has a subtype wins; when none has one, the first type of all
// still stands. No types at all gives a default xMediaType.
xMediaType iPin::GetMediaType(bool skipNull) {
    xArray<xMediaType> types;
    xMediaType result;
    if (!EnumMediaTypes(types) || types.GetSize() == 0)
        return result;
    result = types[0];
    if (skipNull) {
        for (int i = 0; i < types.GetSize(); ++i) {
            if (types[i].subtype != GUID_NULL) {
                result = types[i];
                break;
            }
        }
    }
    return result;
}

// --- iBaseFilter

iPin iBaseFilter::GetPin(PIN_DIRECTION direction, int n) {
    iPin result;
    IBaseFilter* filter = Get();
    IEnumPins* e = nullptr;
    if (!filter || filter->EnumPins(&e) < 0 || !e)
        return result;
    IPin* pin = nullptr;
    while (e->Next(1, &pin, nullptr) == S_OK && pin) {
        PIN_DIRECTION dir;
        // The count goes down only for pins of the wanted direction, because the tests before it
        // short-circuit. With n = 1 the first such pin lowers it to 0 and the second is taken. A
        // negative n matches no pin.
        if (pin->QueryDirection(&dir) >= 0 && dir == direction && n-- == 0) {
            result.Attach(pin);
            result.Query(); // holds its own reference
            pin->Release();
            break;
        }
        pin->Release();
        pin = nullptr;
    }
    e->Release();
    return result;
}

iGraphBuilder iBaseFilter::GetGraph() {
    iGraphBuilder graph;
    IBaseFilter* filter = Get();
    FILTER_INFO info{};
    if (filter && filter->QueryFilterInfo(&info) >= 0 && info.pGraph) {
        graph.Attach(info.pGraph);
        info.pGraph->Release();
    }
    return graph;
}

std::string iBaseFilter::GetName() {
    IBaseFilter* filter = Get();
    FILTER_INFO info{};
    if (!filter || filter->QueryFilterInfo(&info) < 0)
        return std::string();
    // QueryFilterInfo adds a reference to the graph it reports; without this release, asking for a
    // name would keep the graph alive.
    if (info.pGraph)
        info.pGraph->Release();
    return tlx::com::FromOle(info.achName);
}

std::string iBaseFilter::QueryVendorInfo() {
    IBaseFilter* filter = Get();
    LPWSTR text = nullptr;
    if (!filter || filter->QueryVendorInfo(&text) < 0 || !text)
        return std::string();
    std::string result = tlx::com::FromOle(text);
    // The vendor text is allocated by the filter and belongs to the caller, who must free it with
    // the COM task allocator.
    CoTaskMemFree(text);
    return result;
}

// True means that the wrapper held a filter, even one that was in no graph. With `release` false
// the wrapper keeps its reference, so the filter can still be used or added again.
bool iBaseFilter::RemoveFromGraph(bool release) {
    IBaseFilter* filter = Get();
    if (!filter)
        return false;
    iGraphBuilder graph = GetGraph();
    if (IGraphBuilder* g = graph.Get())
        g->RemoveFilter(filter);
    if (release)
        Release();
    return true;
}

// True says that the pins could be listed, not that one matched: without a match `found` stays as
// it was, so callers must look at it. The first output pin offering the major type wins.
bool iBaseFilter::FindOutputPin(iPin& found, const GUID& majorType) {
    IBaseFilter* filter = Get();
    IEnumPins* e = nullptr;
    // Unlike most methods here, a missing filter goes through Succeeded and so throws when
    // ThrowErrors is set.
    if (!filter || filter->EnumPins(&e) < 0 || !e)
        return Succeeded(filter ? E_FAIL : E_POINTER);
    IPin* pin = nullptr;
    bool matched = false;
    // `matched` is tested before Next, so no further pin is fetched, and left unreleased, once one
    // has been found.
    while (!matched && e->Next(1, &pin, nullptr) == S_OK && pin) {
        PIN_DIRECTION dir;
        if (pin->QueryDirection(&dir) >= 0 && dir == PINDIR_OUTPUT) {
            iPin candidate(pin);
            xArray<xMediaType> types;
            candidate.EnumMediaTypes(types);
            for (int i = 0; i < types.GetSize(); ++i) {
                if (types[i].majortype == majorType) {
                    found.Assign(candidate);
                    matched = true;
                    break;
                }
            }
        }
        pin->Release();
        pin = nullptr;
    }
    e->Release();
    return true;
}

// --- iGraphBuilder

bool iGraphBuilder::Render(IPin* output) {
    IGraphBuilder* g = Get();
    return g && Succeeded(g->Render(output));
}

bool iGraphBuilder::SaveGraphFile(const std::u16string& name) {
    if (!m_int || name.empty())
        return false;
    std::u16string path = GraphFilePath(name);
    // An empty path means that the debug folder could not be made. The save result is tested
    // directly, so a failed save gives false even when ThrowErrors is set.
    return !path.empty() && SaveGraphToFile(m_int, path.c_str()) >= 0;
}

// --- iMediaSeeking

DWORD iMediaSeeking::GetCapabilities() {
    IMediaSeeking* s = Get();
    DWORD caps = 0;
    if (!s || s->GetCapabilities(&caps) < 0)
        return 0;
    return caps;
}

LONGLONG iMediaSeeking::GetCurrentPosition() {
    IMediaSeeking* s = Get();
    LONGLONG v = 0;
    if (!s || s->GetCurrentPosition(&v) < 0)
        return 0;
    return v;
}

LONGLONG iMediaSeeking::GetDuration() {
    IMediaSeeking* s = Get();
    LONGLONG v = 0;
    if (!s || s->GetDuration(&v) < 0)
        return 0;
    return v;
}

double iMediaSeeking::GetPositionRatio() {
    if (!Get())
        return 0;
    LONGLONG position = GetCurrentPosition();
    LONGLONG duration = GetDuration();
    // A zero duration, which also stands for a failed query, must not become the divisor.
    // Otherwise 15 s of 60 s gives 0.25.
    if (!position || !duration)
        return 0;
    return static_cast<double>(position) / static_cast<double>(duration);
}

bool iMediaSeeking::SeekToRatio(double fraction) {
    if (!Get())
        return false;
    // The target is cut to a whole unit: half of a duration of 101 seeks to 50. It is in the
    // current time format, as the duration is.
    return SetPositions(static_cast<LONGLONG>(static_cast<double>(GetDuration()) * fraction),
                        AM_SEEKING_AbsolutePositioning);
}

// `current` is the method's own copy, so whatever the call writes back through the pointer does
// not reach the caller. The stop position stays as it is.
bool iMediaSeeking::SetPositions(LONGLONG current, DWORD flags) {
    IMediaSeeking* s = Get();
    return s && Succeeded(s->SetPositions(&current, flags, nullptr, AM_SEEKING_NoPositioning));
}

// Without the interface the outputs are not written, so callers should set them beforehand. A null
// output is skipped.
void iMediaSeeking::GetTimeFormats(bool* none, bool* frame, bool* sample, bool* field, bool* byte, bool* mediaTime) {
    IMediaSeeking* s = Get();
    if (!s)
        return;
    const GUID* formats[] = {&TIME_FORMAT_NONE,  &TIME_FORMAT_FRAME, &TIME_FORMAT_SAMPLE,
                             &TIME_FORMAT_FIELD, &TIME_FORMAT_BYTE,  &TIME_FORMAT_MEDIA_TIME};
    // Must stay in the same order as `formats`, since the loop pairs the two by index.
    bool* outs[] = {none, frame, sample, field, byte, mediaTime};
    // Compared with S_OK itself because an unsupported format answers S_FALSE, which Succeeded
    // would accept.
    for (int i = 0; i < 6; ++i)
        if (outs[i])
            *outs[i] = s->IsFormatSupported(formats[i]) == S_OK;
}

// --- iMediaControl, iMediaFilter, iBasicAudio, iBasicVideo2, iVideoWindow

bool iMediaControl::Run() {
    IMediaControl* c = Get();
    return c && Succeeded(c->Run());
}

bool iMediaControl::Stop() {
    IMediaControl* c = Get();
    return c && Succeeded(c->Stop());
}

// Waits up to `timeout` milliseconds for a pending state change. -1 means no answer, as 0 is the
// stopped state.
long iMediaControl::GetState(long timeout) {
    IMediaControl* c = Get();
    if (!c)
        return -1;
    OAFilterState state = -1;
    if (c->GetState(timeout, &state) < 0)
        return -1;
    return state;
}

bool iMediaFilter::SetSyncSource(IReferenceClock* clock) {
    IMediaFilter* f = Get();
    return f && Succeeded(f->SetSyncSource(clock));
}

// The scale runs from -10000 for silence to 0 for full volume, so the 0 returned on failure reads
// the same as full volume.
long iBasicAudio::get_Volume() {
    IBasicAudio* a = Get();
    long v = 0;
    if (!a || a->get_Volume(&v) < 0)
        return 0;
    return v;
}

bool iBasicAudio::put_Volume(long volume) {
    IBasicAudio* a = Get();
    return a && Succeeded(a->put_Volume(volume));
}

SIZE iBasicVideo2::GetVideoSize() {
    IBasicVideo2* v = Get();
    long w = 0, h = 0;
    if (!v || v->GetVideoSize(&w, &h) < 0)
        return SIZE{0, 0};
    return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
}

// The interface wants a width and a height, not the far corner: {10, 20, 330, 260} is passed as
// 10, 20, 320, 240.
bool iBasicVideo2::SetDestinationPosition(const RECT* r) {
    IBasicVideo2* v = Get();
    return v && r && Succeeded(v->SetDestinationPosition(r->left, r->top, r->right - r->left, r->bottom - r->top));
}

bool iVideoWindow::put_Visible(long visible) {
    IVideoWindow* w = Get();
    return w && Succeeded(w->put_Visible(visible));
}
bool iVideoWindow::put_WindowStyle(long style) {
    IVideoWindow* w = Get();
    return w && Succeeded(w->put_WindowStyle(style));
}
bool iVideoWindow::put_Owner(HWND owner) {
    IVideoWindow* w = Get();
    return w && Succeeded(w->put_Owner(reinterpret_cast<OAHWND>(owner)));
}
bool iVideoWindow::put_MessageDrain(HWND drain) {
    IVideoWindow* w = Get();
    return w && Succeeded(w->put_MessageDrain(reinterpret_cast<OAHWND>(drain)));
}
bool iVideoWindow::put_FullScreenMode(bool full) {
    IVideoWindow* w = Get();
    // Automation's true is -1, not 1, so the bool is translated rather than cast.
    return w && Succeeded(w->put_FullScreenMode(full ? OATRUE : OAFALSE));
}
bool iVideoWindow::SetWindowPosition(const RECT* r) {
    IVideoWindow* w = Get();
    return w && r && Succeeded(w->SetWindowPosition(r->left, r->top, r->right - r->left, r->bottom - r->top));
}

// --- iMediaEventEx

bool iMediaEventEx::Release() {
    // The same lock as in GetEvent, so the interface cannot be dropped while another thread is
    // inside a call. A GetEvent that waits therefore holds up Release until its timeout ends.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return Wrapper::Release();
}

bool iMediaEventEx::GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeout) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_int && m_int->GetEvent(code, param1, param2, timeout) >= 0;
}

// Event parameters may carry strings or references, so each event fetched by GetEvent has to be
// passed here once it is handled.
void iMediaEventEx::FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_int)
        m_int->FreeEventParams(code, param1, param2);
}

// --- iFileSourceFilter

bool iFileSourceFilter::GetCurFile(xMediaType* type) {
    IFileSourceFilter* f = Get();
    if (!f)
        return false;
    LPOLESTR name = nullptr;
    AM_MEDIA_TYPE mt{};
    HRESULT hr = f->GetCurFile(&name, type ? &mt : nullptr);
    if (name)
        CoTaskMemFree(name);
    if (type && hr >= 0) {
        type->Set(&mt);
        // Frees only the format block, as `mt` itself is on the stack; DeleteMediaType elsewhere
        // also frees the structure.
        FreeMediaType(mt);
    }
    return Succeeded(hr);
}

// --- iSampleGrabber

void xOwnedBuffer::Free() {
    // Borrowed bytes are only forgotten, not deleted. Resetting the fields makes a second call do
    // nothing.
    if (owns)
        delete[] bytes;
    bytes = nullptr;
    size = 0;
    owns = false;
}

bool iSampleGrabber::SetCallback(ISampleGrabberCB* callback, int which) {
    ISampleGrabber* g = Get();
    return g && Succeeded(g->SetCallback(callback, which));
}

bool iSampleGrabber::SetMediaType(const AM_MEDIA_TYPE* type) {
    ISampleGrabber* g = Get();
    return g && Succeeded(g->SetMediaType(type));
}

bool iSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* type) {
    ISampleGrabber* g = Get();
    return g && Succeeded(g->GetConnectedMediaType(type));
}

bool iSampleGrabber::GetCurrentBuffer(xOwnedBuffer& buffer) {
    ISampleGrabber* g = Get();
    if (!g)
        return false;
    long size = 0;
    // The first call passes no buffer and only asks for the size; an empty sample ends here with
    // the caller's buffer unchanged.
    if (!Succeeded(g->GetCurrentBuffer(&size, nullptr)) || size <= 0)
        return false;
    buffer.Free();
    buffer.bytes = new BYTE[static_cast<size_t>(size)]();
    buffer.size = static_cast<DWORD>(size);
    buffer.owns = true;
    // The size in is the room there is; a sample that grew since the query is refused.
    long room = size;
    HRESULT hr = g->GetCurrentBuffer(&room, reinterpret_cast<long*>(buffer.bytes));
    if (hr >= 0 && room > size)
        hr = E_OUTOFMEMORY;
    // A smaller sample shortens the reported size, not the allocation: 4000 bytes in a room of
    // 4096 give a size of 4000.
    if (hr >= 0 && room < size)
        buffer.size = static_cast<DWORD>(room);
    return Succeeded(hr);
}

// --- iAMStreamConfig

void iAMStreamConfig::GetNumberOfCapabilities(int* count, int* size) {
    // The outputs are zeroed before anything can fail, so callers can loop up to the count without
    // checking for an error. Negative answers are raised to 0.
    int c = 0, s = 0;
    if (count)
        *count = 0;
    if (size)
        *size = 0;
    IAMStreamConfig* config = Get();
    if (!config)
        return;
    if (!Succeeded(config->GetNumberOfCapabilities(&c, &s)))
        return;
    if (count)
        *count = c > 0 ? c : 0;
    if (size)
        *size = s > 0 ? s : 0;
}

bool iAMStreamConfig::GetFormat(xMediaType& type) {
    IAMStreamConfig* config = Get();
    if (!config)
        return false;
    AM_MEDIA_TYPE* mt = nullptr;
    HRESULT hr = config->GetFormat(&mt);
    if (hr == S_OK && mt)
        type.Set(mt);
    // Freed before Succeeded is asked, which may throw; `type` changes only when a format came
    // back.
    if (mt)
        DeleteMediaType(mt);
    return Succeeded(hr);
}

bool iAMStreamConfig::SetFormat(int index) {
    IAMStreamConfig* config = Get();
    if (!config)
        return false;
    int count = 0, size = 0;
    GetNumberOfCapabilities(&count, &size);
    // An index outside the list, such as -1, leaves the current format alone and counts as
    // success.
    if (index < 0 || index >= count)
        return true;
    // GetStreamCaps writes a block of the reported size. At least one byte is reserved so that
    // data() gives a real address even for size 0.
    std::vector<BYTE> caps(static_cast<size_t>(size > 0 ? size : 1));
    AM_MEDIA_TYPE* mt = nullptr;
    HRESULT hr = config->GetStreamCaps(index, &mt, caps.data());
    if (hr == S_OK && mt)
        hr = config->SetFormat(mt);
    if (mt)
        DeleteMediaType(mt);
    return Succeeded(hr);
}

bool iAMStreamConfig::GetAudioFormats(xAudioFormats& formats, bool clear) {
    IAMStreamConfig* config = Get();
    if (!config)
        return false;
    if (clear)
        formats.RemoveAll();
    xMediaType current;
    GetFormat(current);
    int count = 0, size = 0;
    GetNumberOfCapabilities(&count, &size);
    std::vector<BYTE> caps(static_cast<size_t>(size > 0 ? size : 1));
    int selected = -1;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        HRESULT hr = config->GetStreamCaps(i, &mt, caps.data());
        if (!Succeeded(hr) || !mt) {
            if (mt)
                DeleteMediaType(mt);
            continue;
        }
        // The format block must hold a whole WAVEFORMATEX before it is copied; extra bytes behind
        // that header are not taken along.
        if (mt->formattype == FORMAT_WaveFormatEx && mt->pbFormat && mt->cbFormat >= sizeof(WAVEFORMATEX)) {
            // The key is the capability's index, the number SetFormat takes. Skipped capabilities
            // leave gaps in the keys.
            xWaveFormatEx& entry = formats[i];
            std::memcpy(static_cast<WAVEFORMATEX*>(&entry), mt->pbFormat, sizeof(WAVEFORMATEX));
            if (tlx::dshow::SameMediaType(*mt, current))
                selected = i;
        }
        DeleteMediaType(mt);
    }
    if (formats.GetCount() > 0 && selected >= 0) {
        // `selected` is a key, while SetPos wants a position, and gaps make them differ: with
        // capability 1 skipped, key 2 may be at position 1.
        for (int pos = 0; pos < formats.GetCount(); ++pos) {
            if (formats.GetKeyAt(pos) == selected) {
                formats.SetPos(pos, 0);
                break;
            }
        }
    }
    return true;
}

// --- the remaining wrappers

bool iConfigAviMux::SetOutputCompatibilityIndex(BOOL old) {
    IConfigAviMux* m = Get();
    return m && Succeeded(m->SetOutputCompatibilityIndex(old));
}

bool iConfigInterleaving::put_Mode(InterleavingMode mode) {
    IConfigInterleaving* i = Get();
    return i && Succeeded(i->put_Mode(mode));
}

} // namespace DirectShow
