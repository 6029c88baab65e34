/*
 * Writes a filter graph as text and builds one back from it. SaveGraph numbers the filters from 1
 * in the order they were added, and its connection lines refer to them by number and pin id.
 * LoadGraph creates and adds the filters in that order, so a number leads straight to its place in
 * the list of added filters, and then connects the named pins directly. Both hold the whole text
 * in memory as a narrow string and convert to or from UTF-16 only at the stream.
 */
#include "platform/dshow/GraphFile.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/MediaType.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace tlx::dshow {
namespace {

// Holds a reference, so the pointer stays good for comparing with the owners of peer pins while
// the graph is saved.
struct Filter {
    ComPtr<IBaseFilter> filter;
    std::string name;
};

std::vector<Filter> FiltersOf(IFilterGraph* graph) {
    std::vector<Filter> list;
    IEnumFilters* e = nullptr;
    if (FAILED(graph->EnumFilters(&e)) || !e)
        return list;
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK) {
        FILTER_INFO info{};
        f->QueryFilterInfo(&info);
        // QueryFilterInfo adds a reference to the graph it reports, which must be given back for
        // each filter.
        if (info.pGraph)
            info.pGraph->Release();
        list.push_back({ComPtr<IBaseFilter>::Adopt(f), tlx::com::FromOle(info.achName)});
    }
    e->Release();
    // Saved in the order they were added, so that loading adds them in the same order.
    return {list.rbegin(), list.rend()};
}

std::string PinId(IPin* pin) {
    LPWSTR id = nullptr;
    std::string text;
    // QueryId allocates the text and leaves it to the caller to free. This id is what LoadGraph
    // later passes to FindPin.
    if (SUCCEEDED(pin->QueryId(&id))) {
        text = tlx::com::FromOle(id);
        CoTaskMemFree(id);
    }
    return text;
}

// A text in quotes, with quotes and backslashes inside escaped by a backslash.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Undoes Quoted. The first read skips blanks before the opening quote; the later ones use get,
// which keeps the blanks inside the name.
bool ReadQuoted(std::istringstream& in, std::string* out) {
    char c;
    if (!(in >> c) || c != '"')
        return false;
    out->clear();
    while (in.get(c)) {
        if (c == '"')
            return true;
        // The character after a backslash is taken as it is, so an escaped quote doesn't end the
        // text. A backslash with nothing after it is an error.
        if (c == '\\' && !in.get(c))
            return false;
        *out += c;
    }
    return false; // no closing quote
}

// The file a source reads or a sink writes, as a line after its filter's line.
std::string FileLines(IBaseFilter* filter) {
    std::string lines;
    LPOLESTR name = nullptr;
    if (auto source = ComPtr<IBaseFilter>(filter).As<IFileSourceFilter>(IID_IFileSourceFilter);
        source && SUCCEEDED(source->GetCurFile(&name, nullptr)) && name)
        lines += "SOURCE " + Quoted(tlx::com::FromOle(name)) + "\r\n";
    CoTaskMemFree(name);
    // Back to null, or the second free would release the first string again when the filter is no
    // sink.
    name = nullptr;
    if (auto sink = ComPtr<IBaseFilter>(filter).As<IFileSinkFilter>(IID_IFileSinkFilter);
        sink && SUCCEEDED(sink->GetCurFile(&name, nullptr)) && name)
        lines += "SINK " + Quoted(tlx::com::FromOle(name)) + "\r\n";
    CoTaskMemFree(name);
    return lines;
}

// Gives the filter added last the file a SOURCE or SINK line names.
HRESULT LoadFileLine(const std::string& line, IBaseFilter* filter) {
    std::istringstream in(line);
    std::string word, path;
    if (!(in >> word) || !ReadQuoted(in, &path) || !filter)
        return VFW_E_INVALID_FILE_FORMAT;
    std::u16string wide = tlx::com::ToOle(path);
    // LoadGraph passes only lines that begin with SOURCE or SINK, so whatever isn't the first is
    // the second. A filter without the matching interface can't take the file, and the text counts
    // as invalid.
    if (word == "SOURCE") {
        auto source = ComPtr<IBaseFilter>(filter).As<IFileSourceFilter>(IID_IFileSourceFilter);
        return source ? source->Load(wide.c_str(), nullptr) : VFW_E_INVALID_FILE_FORMAT;
    }
    auto sink = ComPtr<IBaseFilter>(filter).As<IFileSinkFilter>(IID_IFileSinkFilter);
    return sink ? sink->SetFileName(wide.c_str(), nullptr) : VFW_E_INVALID_FILE_FORMAT;
}

HRESULT WriteText(IStream* stream, const std::string& text) {
    std::u16string wide = tlx::com::ToOle(text);
    ULONG written = 0;
    HRESULT hr = stream->Write(wide.data(), ULONG(wide.size() * sizeof(char16_t)), &written);
    // A stream can report success after taking only part of the bytes, so the count is compared as
    // well. No closing zero is written.
    return FAILED(hr) ? hr : (written == wide.size() * sizeof(char16_t) ? S_OK : STG_E_WRITEFAULT);
}

} // namespace

HRESULT SaveGraph(IFilterGraph* graph, IStream* stream) {
    if (!graph || !stream)
        return E_POINTER;
    std::vector<Filter> filters = FiltersOf(graph);
    std::string text = "0003\r\nFILTERS\r\n";
    char number[32];
    for (size_t i = 0; i < filters.size(); ++i) {
        CLSID clsid;
        // A filter without a class id couldn't be created again on loading, so the whole save
        // fails. Nothing has reached the stream by then, as the text is written in one go at the
        // end.
        if (FAILED(filters[i].filter->GetClassID(&clsid)))
            return VFW_E_NOT_ALLOWED_TO_SAVE;
        std::snprintf(number, sizeof number, "%04zu ", i + 1);
        text += number + Quoted(filters[i].name) + " " + tlx::com::GuidToString(clsid) + "\r\n";
        text += FileLines(filters[i].filter.Get());
    }
    text += "CONNECTIONS\r\n";
    for (size_t i = 0; i < filters.size(); ++i) {
        IEnumPins* pins = nullptr;
        if (FAILED(filters[i].filter->EnumPins(&pins)))
            continue;
        IPin* pin = nullptr;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            PIN_DIRECTION dir;
            IPin* peer = nullptr;
            // Connections are taken from the output side only, so each is written once.
            if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT && pin->ConnectedTo(&peer) == S_OK) {
                PIN_INFO info{};
                peer->QueryPinInfo(&info);
                size_t down = 0;
                // File numbers are the index plus one: a peer owned by filters[2] is written as
                // 0003.
                for (size_t k = 0; k < filters.size(); ++k)
                    if (filters[k].filter.Get() == info.pFilter)
                        down = k + 1;
                // QueryPinInfo added a reference to the owning filter.
                if (info.pFilter)
                    info.pFilter->Release();
                AM_MEDIA_TYPE mt{};
                pin->ConnectionMediaType(&mt);
                std::snprintf(number, sizeof number, "%04zu ", i + 1);
                text += number + Quoted(PinId(pin));
                std::snprintf(number, sizeof number, " %04zu ", down);
                text += number + Quoted(PinId(peer)) + " " + tlx::com::GuidToString(mt.majortype) + " " +
                        tlx::com::GuidToString(mt.subtype) + "\r\n";
                // Only the major type and subtype are saved; the rest of the type, with its format
                // block, is freed here.
                FreeMediaType(mt);
                peer->Release();
            }
            pin->Release();
        }
        pins->Release();
    }
    text += "END\r\n";
    return WriteText(stream, text);
}

HRESULT LoadGraph(IFilterGraph* graph, IStream* stream) {
    if (!graph || !stream)
        return E_POINTER;
    std::u16string wide;
    char16_t buffer[512];
    ULONG read = 0;
    // A full buffer means there may be more, and a short read ends the loop. A text of 2500 bytes
    // comes as 1024, 1024 and 452.
    do {
        if (FAILED(stream->Read(buffer, sizeof buffer, &read)))
            return STG_E_READFAULT;
        wide.append(buffer, read / sizeof(char16_t));
    } while (read == sizeof buffer);
    std::istringstream lines(tlx::com::FromOle(wide.c_str()));
    std::string line;
    std::vector<ComPtr<IBaseFilter>> added;
    // Takes back only what this call added; filters that were in the graph before stay. Every
    // failure after the first AddFilter has to leave through here.
    auto fail = [&](HRESULT hr) {
        for (auto& f : added)
            graph->RemoveFilter(f.Get());
        return hr;
    };
    // getline cuts at the line feed and leaves the carriage return on the line, so headings are
    // compared by their beginning and not as a whole.
    if (!std::getline(lines, line) || line.rfind("0003", 0) != 0 || !std::getline(lines, line) ||
        line.rfind("FILTERS", 0) != 0)
        return VFW_E_INVALID_FILE_FORMAT;
    while (std::getline(lines, line) && line.rfind("CONNECTIONS", 0) != 0) {
        if (line.rfind("SOURCE ", 0) == 0 || line.rfind("SINK ", 0) == 0) {
            // The line belongs to the filter just added. Before the first filter there is none,
            // and LoadFileLine refuses the null.
            HRESULT hr = LoadFileLine(line, added.empty() ? nullptr : added.back().Get());
            if (FAILED(hr))
                return fail(hr);
            continue;
        }
        std::istringstream in(line);
        int number = 0;
        std::string name, clsidText;
        // Numbers must run 1, 2, 3 without gaps, since connections use them as places in added:
        // after two filters only 0003 is accepted.
        if (!(in >> number) || number != int(added.size()) + 1 || !ReadQuoted(in, &name) || !(in >> clsidText))
            return fail(VFW_E_INVALID_FILE_FORMAT);
        CLSID clsid;
        if (!tlx::com::GuidFromString(clsidText, &clsid))
            return fail(VFW_E_INVALID_CLSID);
        IBaseFilter* f = nullptr;
        HRESULT hr =
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f));
        if (FAILED(hr))
            return fail(hr);
        auto filter = ComPtr<IBaseFilter>::Adopt(f);
        hr = graph->AddFilter(f, tlx::com::ToOle(name).c_str());
        if (FAILED(hr))
            return fail(hr);
        // Listed only once the graph has taken it, so fail never removes a filter that wasn't
        // added.
        added.push_back(filter);
    }
    // The loop also ends when the text runs out, and this tells the two cases apart.
    if (line.rfind("CONNECTIONS", 0) != 0)
        return fail(VFW_E_INVALID_FILE_FORMAT);
    while (std::getline(lines, line) && line.rfind("END", 0) != 0) {
        std::istringstream in(line);
        size_t up = 0, down = 0;
        std::string outId, inId, majorText, subText;
        GUID major, sub;
        // Both numbers are checked against 1 and the count of added filters before they serve as
        // indexes less one.
        if (!(in >> up) || !ReadQuoted(in, &outId) || !(in >> down) || !ReadQuoted(in, &inId) || !(in >> majorText) ||
            !(in >> subText) || up == 0 || down == 0 || up > added.size() || down > added.size() ||
            !tlx::com::GuidFromString(majorText, &major) || !tlx::com::GuidFromString(subText, &sub))
            return fail(VFW_E_INVALID_FILE_FORMAT);
        IPin *out = nullptr, *inPin = nullptr;
        HRESULT hr = added[up - 1]->FindPin(tlx::com::ToOle(outId).c_str(), &out);
        if (SUCCEEDED(hr))
            hr = added[down - 1]->FindPin(tlx::com::ToOle(inId).c_str(), &inPin);
        if (SUCCEEDED(hr)) {
            AM_MEDIA_TYPE mt{};
            mt.majortype = major;
            mt.subtype = sub;
            hr = graph->ConnectDirect(out, inPin, &mt);
        }
        // Released before hr is looked at, so a failed search for the second pin still gives the
        // first one back.
        if (out)
            out->Release();
        if (inPin)
            inPin->Release();
        if (FAILED(hr))
            return fail(hr);
    }
    if (line.rfind("END", 0) != 0)
        return fail(VFW_E_INVALID_FILE_FORMAT);
    return S_OK;
}

} // namespace tlx::dshow
