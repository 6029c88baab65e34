// Graph building: adding, finding and connecting filters, the description of a graph, the
// automatic splitter and the source section of a file.
#include "media/DirectShowLog.h"
#include "media/GraphBuilderLog.h"
#include "media/GuidNames.h"
#include "media/Wrappers.h"
#include "media/xBaseFilter.h"
#include "media/xSystemDeviceEnum.h"

#include "foundation/DebugTrace.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/DShowTypes.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/win32/LogSink.h"
#include "platform/win32/UserPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace DirectShow {

// Read by AddSourceFile for each .wmv, .wma or .asf file, so a change takes effect with the next
// file added.
int UseWMSource = 0;

// The older Windows Media source's stream type and its compressed subtypes, and the handlers
// that decompress them.
DEFINE_GUID(MEDIATYPE_WMStreamOld, 0x18056900, 0xC406, 0x11D0, 0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(MEDIASUBTYPE_WMVideoOld, 0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B);
DEFINE_GUID(MEDIASUBTYPE_WMAudioOld, 0xF8699E40, 0x5B4D, 0x11CF, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B);
DEFINE_GUID(CLSID_WMVideoHandler, 0xB9D1F322, 0xC401, 0x11D0, 0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(CLSID_WMAudioHandler, 0xB9D1F321, 0xC401, 0x11D0, 0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(CLSID_AVIDoc, 0xD3588AB0, 0x0781, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);

namespace {

// Counted in characters before the cut mark: a longer text is cut to 480 and gets 7 more, so it
// ends at 487.
constexpr int kDescribeLimit = 480;
constexpr UINT kNoDataText = 5107, kMaybeEncryptedText = 5108;

// The name as the graph takes it: at most MAX_FILTER_NAME - 1 characters, keeping the end.
std::u16string FilterName(const char* name) {
    std::u16string wide = tlx::com::ToOle(name ? name : "");
    constexpr size_t limit = MAX_FILTER_NAME - 1;
    // The front is dropped because a file path tells most at its end. With MAX_FILTER_NAME at 128
    // the limit is 127, so a name of 200 units loses its first 73.
    if (wide.size() > limit)
        wide.erase(0, wide.size() - limit);
    return wide;
}

std::string PinName(IPin* pin) {
    PIN_INFO info{};
    if (!pin || pin->QueryPinInfo(&info) < 0)
        return std::string();
    // QueryPinInfo hands out the owning filter with a reference. Without this release the filter
    // would outlive its graph.
    if (info.pFilter)
        info.pFilter->Release();
    return tlx::com::FromOle(info.achName);
}

// The extension of the path's last component, lower-cased, with its dot; empty without one.
std::string LowerExtension(const char* path) {
    std::string p = path ? path : "";
    size_t sep = p.find_last_of("\\/");
    size_t dot = p.find_last_of('.');
    // A dot before the last separator belongs to a folder: in "C:/a.b/film" the dot is at 4 and
    // the separator at 6, so the result is empty.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return std::string();
    std::string ext = p.substr(dot);
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which bytes of non-ASCII names can be.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool LoadFile(iBaseFilter& filter, const char* path) {
    iFileSourceFilter load(filter.Get());
    IFileSourceFilter* f = load.Get();
    // A filter without the file source interface cannot be given a file, which counts as a failed
    // load.
    if (!f)
        return false;
    std::u16string wide = tlx::com::ToOle(path);
    return Succeeded(f->Load(wide.c_str(), nullptr));
}

void WarnStringTable(UINT id) {
    CString text;
    // An identifier missing from the string table writes nothing.
    if (text.LoadString(id))
        MediaLog.Write(tlx::LogLevel::Warning, text);
}

} // namespace

// --- adding, finding, rendering

bool iGraphBuilder::AddFilter(IBaseFilter* filter, const char* name) {
    // A file source is named after its file: shown in Linux form.
    MediaLog.Info("Adding filter: %s", UserPathFromSystem(name ? name : "").c_str());
    IGraphBuilder* g = Get();
    if (!g || !filter)
        return false;
    std::u16string wide = FilterName(name);
    // Succeeded turns the code into the return value, or throws while ThrowErrors is on. The same
    // ending is used throughout the graph calls.
    return Succeeded(g->AddFilter(filter, wide.c_str()));
}

iBaseFilter iGraphBuilder::AddSourceFilter(const char* file, const char* name) {
    iBaseFilter result;
    IGraphBuilder* g = Get();
    if (!g || !file)
        return result;
    std::u16string wideFile = tlx::com::ToOle(file);
    // Without a name the filter is called after its file.
    std::u16string wideName = FilterName(name ? name : file);
    IBaseFilter* added = nullptr;
    HRESULT hr;
    try {
        hr = g->AddSourceFilter(wideFile.c_str(), wideName.c_str(), &added);
    } catch (...) {
        // An exception out of the source filter is turned into a failure code, so it takes the
        // same path as an ordinary error.
        hr = E_UNEXPECTED;
    }
    if (hr >= 0 && added) {
        // The order matters: Attach only borrows the pointer and Query takes a reference of its
        // own, so the one from the graph may be released only after both.
        result.Attach(added);
        result.Query(); // its own reference
        added->Release();
    }
    // Called for its effect alone: it throws on failure while ThrowErrors is on. Otherwise the
    // caller recognises the failure by the empty result.
    Succeeded(hr);
    return result;
}

bool iGraphBuilder::RenderFile(const char* path) {
    IGraphBuilder* g = Get();
    if (!g || !path)
        return false;
    std::u16string wide = tlx::com::ToOle(path);
    return Succeeded(g->RenderFile(wide.c_str(), nullptr));
}

// Returns the first filter in the graph's order that offers the interface. The pointer carries no
// reference: the caller must not release it and may use it only while the filter stays in the
// graph.
IBaseFilter* iGraphBuilder::FindFilterByInterface(REFIID iid) {
    IGraphBuilder* g = Get();
    IEnumFilters* e = nullptr;
    if (!g || g->EnumFilters(&e) < 0 || !e)
        return nullptr;
    IBaseFilter* found = nullptr;
    IBaseFilter* filter = nullptr;
    while (!found && e->Next(1, &filter, nullptr) == S_OK && filter) {
        IUnknown* answer = nullptr;
        if (filter->QueryInterface(iid, reinterpret_cast<void**>(&answer)) >= 0 && answer) {
            // The interface was only asked for as a test, so its reference goes back at once.
            answer->Release();
            found = filter;
        }
        filter->Release(); // the graph keeps the filter alive
        filter = nullptr;
    }
    e->Release();
    return found;
}

// --- connecting

bool iGraphBuilder::Connect(IPin* out, IPin* in) {
    // ConnectFilters and its relatives pass on whatever pin they found, so a missing pin ends here
    // as a plain false without touching the graph.
    if (!out || !in)
        return false;
    IGraphBuilder* g = Get();
    if (!g)
        return false;
    // Collecting the names takes several queries to pins and filters, so it is done only when
    // someone receives the log.
    if (tlx::LogReceiverInstalled()) {
        iPin o(out), i(in);
        MediaLog.Info("Connecting: %s/%s -> %s/%s", o.GetFilter().GetName().c_str(), PinName(out).c_str(),
                      i.GetFilter().GetName().c_str(), PinName(in).c_str());
    }
    // Connect may put further filters between the pins to match their types, unlike ConnectDirect.
    HRESULT hr = g->Connect(out, in);
    // Logged before Succeeded, which may throw and would then leave the log without the reason.
    if (hr < 0)
        MediaLog.Error("Connect failed. (%x . %s)", static_cast<unsigned>(hr), GetDXErrorDescription(hr));
    return Succeeded(hr);
}

bool iGraphBuilder::ConnectFilters(IBaseFilter* up, IBaseFilter* down, int outIndex, int inIndex) {
    // The wrappers borrow the two filters and release only the references they take themselves, so
    // the caller's references are unaffected.
    iBaseFilter upper(up), lower(down);
    iPin out = upper.GetOutputPin(outIndex);
    iPin in = lower.GetInputPin(inIndex);
    return Connect(out.Get(), in.Get());
}

bool iGraphBuilder::ConnectPinToFilter(IPin* out, IBaseFilter* down) {
    iBaseFilter lower(down);
    iPin in = lower.GetInputPin(0);
    return Connect(out, in.Get());
}

bool iGraphBuilder::ConnectFilterToPin(IBaseFilter* up, IPin* in) {
    iBaseFilter upper(up);
    iPin out = upper.GetOutputPin(0);
    return Connect(out.Get(), in);
}

bool iGraphBuilder::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) {
    IGraphBuilder* g = Get();
    if (!g || !out || !in)
        return false;
    // Joins exactly these two pins, with no filter in between. A null type leaves the choice of
    // format to the pins.
    return Succeeded(g->ConnectDirect(out, in, type));
}

// --- describing

void iGraphBuilder::DescribeFilters(CString& text) {
    // The list is appended to the caller's text, and the length limit below applies to the whole
    // of it.
    IGraphBuilder* g = Get();
    IEnumFilters* e = nullptr;
    if (!g || g->EnumFilters(&e) < 0 || !e)
        return;
    IBaseFilter* filter = nullptr;
    while (e->Next(1, &filter, nullptr) == S_OK && filter) {
        iBaseFilter f(filter);
        text += f.GetName().c_str();
        text += "\n";
        IMediaSeeking* seeking = nullptr;
        if (filter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)) >= 0 && seeking) {
            // CheckCapabilities reads the wanted flags from this variable and writes back those
            // available. It can report a partial match with a success code, hence the second test
            // of the bit.
            DWORD caps = AM_SEEKING_CanGetCurrentPos;
            if (seeking->CheckCapabilities(&caps) >= 0 && (caps & AM_SEEKING_CanGetCurrentPos)) {
                text += "IMediaSeeking support.";
                text += "\n";
            }
            seeking->Release();
        }
        filter->Release();
        filter = nullptr;
    }
    e->Release();
    if (text.GetLength() > kDescribeLimit) {
        text = text.Left(kDescribeLimit);
        text += " [...] ";
    }
}

// --- the automatic splitter

bool iGraphBuilder::AutoAddSplitter(xMediaType* type, iBaseFilter* upstream, xBaseFilter* splitter,
                                    bool rejectVendors) {
    // Tries the registered filters that accept the type, one after the other, until one connects
    // directly to the upstream filter's first output. On success the splitter is in the graph and
    // held by the caller's wrapper.
    if (!Get() || !type || !upstream || !splitter)
        return false;
    FilterMapper mapper(true);
    if (tlx::LogReceiverInstalled()) {
        char name[300] = "";
        GetMediaTypeName(name, type);
        MediaLog.Info("AutoAddSplitter for %s", name);
    }
    // One pair of major type and subtype, matching the count of 1 passed to the mapper.
    GUID pair[2] = {type->majortype, type->subtype};
    IEnumMoniker* candidates = nullptr;
    // The merit bound leaves out filters registered as not to be used automatically. When the
    // query fails the list is null and the loop is skipped, which ends as "cannot connect".
    if (mapper.Get() && !mapper.EnumMatchingFilters(&candidates, 0, TRUE, MERIT_DO_NOT_USE + 1, TRUE, 1, pair, nullptr,
                                                    nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr))
        candidates = nullptr;
    bool connected = false;
    IMoniker* moniker = nullptr;
    while (!connected && candidates && candidates->Next(1, &moniker, nullptr) == S_OK && moniker) {
        if (!splitter->CreateByMoniker(moniker, rejectVendors) || !splitter->Get()) {
            // A candidate that cannot be made (or is refused) is skipped.
            MediaLog.Error("Could not create splitter: %s", splitter->FriendlyName.c_str());
            // The wrapper is emptied so that the next candidate starts from nothing.
            splitter->Release();
        } else {
            MediaLog.Info("Using splitter: %s", splitter->FriendlyName.c_str());
            // The filter has to be in the graph before its pins can be connected there.
            AddFilter(splitter->Get(), splitter->FriendlyName.c_str());
            MediaLog.Info("ConnectDirect");
            iPin out = upstream->GetOutputPin(0);
            iPin in = splitter->GetInputPin(0);
            // A refusal is expected here and only means trying the next candidate. With
            // ThrowErrors on it would leave the loop early and skip the releases of the moniker
            // and the list, so the switch is off meanwhile and then restored.
            bool saved = ThrowErrors;
            ThrowErrors = false;
            connected = ConnectDirect(out.Get(), in.Get(), type);
            if (!connected) {
                MediaLog.Error("...failed");
                // A refused splitter is taken out before the next is tried, so that failed
                // candidates do not pile up in the graph.
                splitter->RemoveFromGraph(true);
            }
            ThrowErrors = saved;
        }
        moniker->Release();
        moniker = nullptr;
    }
    if (candidates)
        candidates->Release();
    if (connected)
        return true;
    splitter->RemoveFromGraph(true);
    // Raises the error for callers that have ThrowErrors on, after everything has been cleaned up;
    // otherwise the false below reports it.
    Succeeded(VFW_E_CANNOT_CONNECT);
    return false;
}

// --- the source section of a file

namespace {

// The pin search on the filter whose outputs the section hands out (see AddSourceFile).
class PinSearch {
public:
    // A null output means the caller does not want that stream. The pointers and the graph are
    // borrowed and must outlive the search.
    PinSearch(iGraphBuilder& graph, iBaseFilter* sourceOut, iPin* videoOut, iPin* audioOut)
        : m_graph(graph), m_sourceOut(sourceOut), m_videoOut(videoOut), m_audioOut(audioOut) {}

    // The result of the latest pass, read by AddSourceFile to decide between success, a retry and
    // failure.
    bool videoFound = false, audioFound = false;

    // False when the filter's pins cannot be listed; `done` is set when there is nothing to search for.
    bool Run(xBaseFilter& T, bool& done) {
        // Allows a single DV splitter, so the loop below runs at most twice.
        bool dvTried = false;
        for (;;) {
            // Repeated on each pass: once a DV splitter has taken T's place, the caller receives
            // that splitter instead of the filter before it.
            if (m_sourceOut)
                m_sourceOut->Assign(T);
            videoFound = audioFound = false;
            if (!m_videoOut && !m_audioOut) {
                MediaLog.Error("No Video or Audio Pin!");
                // Keeps AddSourceFile from retrying with another splitter, which could not change
                // anything.
                done = true;
                return true;
            }
            IBaseFilter* t = T.Get();
            IEnumPins* e = nullptr;
            // T is empty when the analysis could not create a splitter; that case is reported here
            // like a failed enumeration.
            HRESULT hr = t ? t->EnumPins(&e) : E_POINTER;
            if (hr < 0 || !e) {
                MediaLog.Error("EnumPins Failed");
                return false;
            }
            MediaLog.Info("Finding Pins...");
            // Holds the types of the last output pin seen and outlives the loop, because the DV
            // test below needs them.
            xArray<xMediaType> lastTypes;
            IPin* raw = nullptr;
            while (e->Next(1, &raw, nullptr) == S_OK && raw) {
                iPin pin(raw);
                // The wrapper only borrowed the pin, so it must take its own reference before the
                // enumerator's is released.
                pin.Query();
                raw->Release();
                raw = nullptr;
                if (pin.QueryDirection() != PINDIR_OUTPUT)
                    continue;
                xArray<xMediaType> types;
                pin.EnumMediaTypes(types);
                MediaLog.Info("Finding Pins for Media Types: %d", types.GetSize());
                SearchPin(pin, types);
                lastTypes.RemoveAll();
                for (int i = 0; i < types.GetSize(); ++i)
                    lastTypes.Add(types[i]);
            }
            e->Release();
            if (!videoFound) {
                MediaLog.Info("No Video Pin Found!");
                // Interleaved DV carries picture and sound in one stream, so neither a video nor
                // an audio pin is found until a DV splitter separates them.
                if (!dvTried && lastTypes.GetSize() > 0 && lastTypes[0].majortype == MEDIATYPE_Interleaved) {
                    dvTried = true;
                    MediaLog.Info("Trying to connect to DV Splitter");
                    xBaseFilter dv;
                    if (dv.Create(CLSID_DVSplitter) && m_graph.AddFilter(dv.Get(), "DV Splitter")) {
                        iPin out = T.GetOutputPin(0);
                        iPin in = dv.GetInputPin(0);
                        if (m_graph.ConnectDirect(out.Get(), in.Get(), &lastTypes[0])) {
                            T = dv;
                            T.Query();
                            // The search starts again on the outputs of the DV splitter, with both
                            // found flags reset.
                            continue;
                        }
                        MediaLog.Error("DV Splitter could not be connected.");
                        // The search still returns true here: the flags tell the caller that no
                        // video was found.
                        dv.RemoveFromGraph(true);
                    }
                }
            }
            if (!audioFound)
                MediaLog.Info("No Audio Pin Found!");
            return true;
        }
    }

private:
    // The pin's types in order until one gives a video or audio output.
    void SearchPin(iPin& pin, xArray<xMediaType>& types) {
        // A pin serves as one output at most, and the first suitable type decides. A stream
        // already found is not replaced by the plain tests, so of two audio pins the first is
        // kept.
        for (int i = 0; i < types.GetSize(); ++i) {
            xMediaType& type = types[i];
            if (tlx::LogReceiverInstalled())
                MediaLog.Info("%s", static_cast<const char*>(type.GetDescription()));
            bool wm = false;
            if (type.majortype == MEDIATYPE_WMStreamOld && type.subtype == MEDIASUBTYPE_WMVideoOld) {
                // If the handler cannot be connected, this flag lets the test below hand out the
                // compressed pin itself.
                wm = true;
                if (Handle(pin, type, CLSID_WMVideoHandler, "WM ICM Handler", u"fail1.grf", m_videoOut, videoFound))
                    return;
            }
            if ((type.majortype == MEDIATYPE_Video || wm) && m_videoOut && !videoFound) {
                m_videoOut->Assign(pin);
                videoFound = true;
                return;
            }
            // Reset so that an old Windows Media video type is not accepted as audio.
            wm = false;
            if (type.majortype == MEDIATYPE_WMStreamOld && type.subtype == MEDIASUBTYPE_WMAudioOld) {
                wm = true;
                if (Handle(pin, type, CLSID_WMAudioHandler, "WM ACM Handler", u"fail2.grf", m_audioOut, audioFound))
                    return;
            }
            if ((type.majortype == MEDIATYPE_Audio || wm) && m_audioOut && !audioFound) {
                m_audioOut->Assign(pin);
                audioFound = true;
                return;
            }
        }
    }

    // Puts the handler behind the pin; on success its output is handed out.
    bool Handle(iPin& pin, xMediaType& type, REFCLSID clsid, const char* name, const char16_t* failFile, iPin* output,
                bool& found) {
        MediaLog.Info("Trying to connect %s", name);
        xBaseFilter handler;
        bool ok = handler.Create(clsid) && m_graph.AddFilter(handler.Get(), name);
        iPin in = handler.GetInputPin(0);
        // The handler must take exactly the type the pin offered; no other filter may come between
        // them.
        if (ok && m_graph.ConnectDirect(pin.Get(), in.Get(), &type)) {
            iPin out = handler.GetOutputPin(0);
            // From here the pin stands for the handler's output, so the caller gets the
            // decompressed stream rather than the source's.
            pin.Assign(out);
            if (output) {
                output->Assign(pin);
                found = true;
            }
            return true;
        }
        MediaLog.Error("Connect Failed");
        // Saves the graph as it stands at the failure, with the handler in it if it was added.
        m_graph.SaveGraphFile(failFile);
        return false;
    }

    iGraphBuilder& m_graph;
    iBaseFilter* m_sourceOut;
    iPin* m_videoOut;
    iPin* m_audioOut;
};

} // namespace

namespace {
// Declared ahead because AddSourceFile calls it before its definition. Both unnamed namespace
// blocks are the same namespace in this file, so the declaration and the definition match.
bool AnalyseSource(iGraphBuilder& graph, iBaseFilter& S, xBaseFilter& T, const CLSID& M, const std::string& ext);
} // namespace

// Sets up the source, lets AnalyseSource put a splitter behind it where needed, and has PinSearch
// look for the streams. True needs only one of the two, so a caller that wants both must check its
// pins.
bool iGraphBuilder::AddSourceFile(const char* path, iBaseFilter* sourceOut, iPin* videoOut, iPin* audioOut) {
    if (!Get() || !path)
        return false;
    const std::string ext = LowerExtension(path);
    iBaseFilter S;
    xBaseFilter T;
    CLSID M = CLSID_MPEG2Splitter;
    bool retried = false;
    PinSearch search(*this, sourceOut, videoOut, audioOut);

    if (ext == ".wmv" || ext == ".wma" || ext == ".asf") {
        MediaLog.Info("Adding Windows Media Format Source%s", UseWMSource ? " (WmSource)" : " (AsfReader)");
        // The reader is source and splitter in one, so it goes straight into T and S stays empty.
        // Failures of these three calls are not acted on here; they show when the search finds no
        // pins.
        T.Create(UseWMSource ? CLSID_WMSourceOld : CLSID_WMAsfReader);
        LoadFile(T, path);
        AddFilter(T.Get(), "Windows Media Source");
    } else if (ext == ".avs") {
        T.Create(CLSID_AVIDoc);
        LoadFile(T, path);
        AddFilter(T.Get(), "AVI Source");
    } else {
        // Here the graph chooses the source filter for the file, and what follows it is decided by
        // the analysis.
        S = AddSourceFilter(path, path);
        iFileSourceFilter load(S.Get());
        if (!load.IsValid()) {
            MediaLog.Error("Could not add a source filter for %s", UserPathFromSystem(path).c_str());
            return false;
        }
    }

    // True only for the general case, since the two branches above leave S empty.
    bool analyse = S.IsValid();
    for (;;) {
        if (analyse && !AnalyseSource(*this, S, T, M, ext))
            return false;
        bool done = false;
        if (!search.Run(T, done))
            return false;
        // One stream is enough to stop. Without any, a second round is allowed once.
        if (done || retried || search.videoFound || search.audioFound)
            break;
        // The retry: the MPEG-2 demultiplexer instead of the splitter. Only a source with a pin
        // to analyse again is retried, and the first splitter leaves the graph first, so that the
        // source's pin is free for the second.
        iPin sourcePin = S.GetOutputPin(0);
        if (!sourcePin.IsValid())
            break;
        retried = true;
        // M matters only to the MPEG-2 branch of AnalyseSource; other types go through the same
        // choices as in the first round.
        M = CLSID_MPEG2Demultiplexer;
        // T is compared with S so that the source itself is never removed as if it were the
        // splitter.
        if (T.Get() && T.Get() != S.Get())
            T.RemoveFromGraph(true);
        // Empties T so that the second analysis creates its filter afresh.
        T.Release();
        analyse = true;
    }

    if (DbgLevelEnabled(DBG_TRACE, 1))
        SaveGraphFile(u"source.grf");
    if (search.videoFound || search.audioFound)
        return true;
    // Reached only when the search ran but found nothing. A .vob file gets both texts, since
    // encryption is a likely cause there.
    WarnStringTable(kNoDataText);
    if (ext == ".vob")
        WarnStringTable(kMaybeEncryptedText);
    return false;
}

namespace {

// Step by step what the source's first output pin delivers decides the filter whose outputs are
// searched: the MPEG-2 splitter (or demultiplexer), the RealMedia or AC-3 splitter, else the
// registered splitter for the type. False when nothing could be connected (the source is then
// removed from the graph).
bool AnalyseSource(iGraphBuilder& graph, iBaseFilter& S, xBaseFilter& T, const CLSID& M, const std::string& ext) {
    iPin sourcePin = S.GetOutputPin(0);
    xArray<xMediaType> listed;
    sourcePin.EnumMediaTypes(listed);
    xMediaType type;
    // A source whose pin lists no types is asked through its file interface for the type of the
    // loaded file instead.
    if (listed.GetSize() == 0) {
        iFileSourceFilter load(S.Get());
        load.GetCurFile(&type);
    } else {
        type = sourcePin.GetMediaType(true);
    }

    if (type.subtype == MEDIASUBTYPE_MPEG2_VIDEO || type.subtype == MEDIASUBTYPE_MPEG2_PROGRAM) {
        MediaLog.Info("MPEG-2 detected: Using default splitter: %s", T.FriendlyName.c_str());
        if (!T.Create(M)) {
            MediaLog.Error("MPEG-2 Splitter could not be created.");
            // True although nothing was created: the pin search then finds no filter to list and
            // makes AddSourceFile fail.
            return true;
        }
        graph.AddFilter(T.Get(), "MPEG-2 Splitter");
        iPin in = T.GetInputPin(0);
        // The exact type is tried first; only if the splitter refuses it may the graph negotiate
        // or insert filters.
        if (graph.ConnectDirect(sourcePin.Get(), in.Get(), &type) || graph.ConnectFilters(S.Get(), T.Get(), 0, 0))
            MediaLog.Info("MPEG-2 Splitter connected.");
        else
            MediaLog.Error("MPEG-2 Splitter could not be connected.");
        // True even without a connection. The search then decides, and if it finds no stream
        // AddSourceFile comes back once with the demultiplexer.
        return true;
    }
    if (ext == ".rm") {
        MediaLog.Info("Detected RealMedia File");
        if (T.Create(CLSID_RealMediaSplitter) && graph.AddFilter(T.Get(), "RealMedia Splitter")) {
            if (graph.ConnectFilters(S.Get(), T.Get(), 0, 0))
                return true;
            // A splitter that did not connect is removed, and the file goes on to the registered
            // splitters below.
            T.RemoveFromGraph(true);
        }
    } else if (ext == ".ac3" ||
               (type.subtype == GUID_NULL && ext != ".vob" && ext != ".avi" && ext.compare(0, 2, ".m") != 0)) {
        // Besides .ac3 this takes files of unknown subtype, except .vob, .avi and extensions
        // starting with ".m". So "x.dat" or a name without extension is tried as AC-3, while
        // "x.mpg" is not.
        MediaLog.Info("Maybe AC3?");
        if (T.Create(CLSID_AC3Splitter) && graph.AddFilter(T.Get(), "AC3 Splitter")) {
            iPin in = T.GetInputPin(0);
            // No type is given, because the source may not know its own; the pins settle it
            // between them.
            if (graph.ConnectDirect(sourcePin.Get(), in.Get(), nullptr))
                return true;
            T.RemoveFromGraph(true);
        }
    }
    if (graph.AutoAddSplitter(&type, &S, &T, false))
        return true;
    MediaLog.Error("Error: Auto-find and add splitter");
    // Removed before the error is raised below, since a throw would otherwise leave the unusable
    // source in the graph.
    S.RemoveFromGraph(true);
    Succeeded(VFW_E_CANNOT_CONNECT);
    return false;
}

} // namespace

} // namespace DirectShow
