/*
 * Describes the media filters in one list and feeds both the COM class table and the filter mapper
 * from it. The list is built twice: first without FFmpeg's types, to register the classes, and
 * later with them, when the deferred WriteMediaFilterRecords turns each entry into a mapper
 * record. RegisterMediaFilters does the same work but completes the pending records before it
 * returns. A filter added to the list therefore gets its class and its record together.
 */
#include "platform/dshow/filters/MediaFilters.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/FfmpegOnDemand.h"
#include "platform/dshow/FilterData.h"
#include "platform/dshow/RenderEngine.h"
#include "platform/dshow/filters/AudioRenderer.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/Compressor.h"
#include "platform/dshow/filters/Mux.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/FfmpegLog.h"
#include "platform/dshow/filters/FileSource.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/dshow/filters/NullRenderer.h"
#include "platform/dshow/filters/SampleGrabber.h"

extern "C" {
#include <libavutil/log.h>
}
#include "platform/dshow/filters/Splitter.h"
#include "platform/dshow/filters/VideoRenderer.h"

namespace tlx::dshow {
namespace {

// One filter in one category. The CLSIDs and the name are held as plain pointers, so what they
// point to must outlive the list. The last two members have defaults, so entries for ordinary
// filters can leave them out.
struct Registration {
    const CLSID* clsid;
    IUnknown* (*create)();
    const char* name;
    DWORD merit;
    std::vector<std::pair<GUID, GUID>> in, out; // no input pin when `in` is empty
    bool renderer = false;
    const CLSID* category = &CLSID_LegacyAmFilterCategory;
};

// A whole list of types goes into a single pin: the demultiplexer's program and transport subtypes
// make one input pin with two types, not two pins.
RegisteredPin Pin(DWORD flags, const std::vector<std::pair<GUID, GUID>>& types) {
    RegisteredPin pin;
    pin.flags = flags;
    pin.types = types;
    return pin;
}

// A GUID_NULL subtype is passed through as it is and stands for any stream, as the file source's
// output and the RealMedia splitter's input use it.
std::vector<std::pair<GUID, GUID>> StreamTypes(std::initializer_list<GUID> subtypes) {
    std::vector<std::pair<GUID, GUID>> types;
    for (const GUID& g : subtypes)
        types.emplace_back(MEDIATYPE_Stream, g);
    return types;
}

// Every compressed subtype FFmpeg on this machine decodes, for the decoders' input pins.
std::vector<std::pair<GUID, GUID>> CompressedTypes(const GUID& major, AVMediaType kind) {
    std::vector<std::pair<GUID, GUID>> types;
    for (const GUID& subtype : DecodableSubtypes(kind))
        types.emplace_back(major, subtype);
    return types;
}

// The uncompressed video the decoders give, in their order.
std::vector<std::pair<GUID, GUID>> UncompressedVideoTypes() {
    std::vector<std::pair<GUID, GUID>> types;
    for (const VideoOutputFormat& f : kVideoOutputFormats)
        types.emplace_back(MEDIATYPE_Video, *f.subtype);
    return types;
}

// The registrations; without FFmpeg's types the pins that depend on them are left empty (enough to
// register the classes, which need no FFmpeg).
std::vector<Registration> Registrations(bool ffmpegTypes) {
    // Without FFmpeg's types the decoders' input lists come out empty and DecodableSubtypes is not
    // called. In that pass an empty `in` doesn't mean that the filter has no input pin, so such a
    // list must not be written to the mapper.
    auto decoded = [&](const GUID& major, AVMediaType kind) {
        return ffmpegTypes ? CompressedTypes(major, kind) : std::vector<std::pair<GUID, GUID>>{};
    };
    // Unlike the decoders' lists, a compressor's output keeps its one pair here, with GUID_NULL in
    // place of the subtype.
    auto encoded = [&](AVCodecID codec, AVMediaType kind) {
        return ffmpegTypes ? SubtypeOfCodec(codec, kind) : GUID_NULL;
    };
    const std::pair<GUID, GUID> anyVideo{MEDIATYPE_Video, GUID_NULL}, anyAudio{MEDIATYPE_Audio, GUID_NULL};
    const std::pair<GUID, GUID> anyStream{MEDIATYPE_Stream, GUID_NULL}, any{GUID_NULL, GUID_NULL};
    const std::pair<GUID, GUID> pcm{MEDIATYPE_Audio, MEDIASUBTYPE_PCM};
    // The merit decides how early the graph builder tries a filter, and MERIT_DO_NOT_USE keeps it
    // out of automatic connection altogether. The decoders stand one below MERIT_NORMAL, so a
    // filter of normal merit that takes the same type is tried before them. The sound renderer is
    // entered twice with the same class because it belongs to two categories, the default one and
    // the audio renderers.
    std::vector<Registration> list = {
        {&CLSID_AsyncReader, CreateFileSource, "File Source (Async.)", MERIT_UNLIKELY, {}, StreamTypes({GUID_NULL})},
        {&CLSID_MPEG2Splitter,
         CreateMpeg2Splitter,
         "MPEG-2 Splitter",
         MERIT_NORMAL,
         StreamTypes({MEDIASUBTYPE_MPEG2_PROGRAM}),
         {anyVideo, anyAudio}},
        {&CLSID_MPEG2Demultiplexer,
         CreateMpeg2Demultiplexer,
         "MPEG-2 Demultiplexer",
         MERIT_DO_NOT_USE,
         StreamTypes({MEDIASUBTYPE_MPEG2_PROGRAM, MEDIASUBTYPE_MPEG2_TRANSPORT}),
         {anyVideo, anyAudio}},
        {&CLSID_MPEG1Splitter,
         CreateMpeg1Splitter,
         "MPEG-I Stream Splitter",
         MERIT_NORMAL,
         StreamTypes({MEDIASUBTYPE_MPEG1System}),
         {anyVideo, anyAudio}},
        {&CLSID_AviSplitter,
         CreateAviSplitter,
         "AVI Splitter",
         MERIT_NORMAL,
         StreamTypes({MEDIASUBTYPE_Avi}),
         {anyVideo, anyAudio}},
        {&CLSID_WAVEParser,
         CreateWaveParser,
         "Wave Parser",
         MERIT_UNLIKELY,
         StreamTypes({MEDIASUBTYPE_WAVE}),
         {anyAudio}},
        {&CLSID_AC3Splitter,
         CreateAc3Splitter,
         "AC3 Splitter",
         MERIT_NORMAL,
         StreamTypes({MEDIASUBTYPE_DOLBY_AC3}),
         {anyAudio}},
        {&CLSID_DVSplitter,
         CreateDvSplitter,
         "DV Splitter",
         MERIT_NORMAL,
         StreamTypes({MEDIASUBTYPE_dvsd}),
         {anyVideo, anyAudio}},
        {&CLSID_RealMediaSplitter,
         CreateRealMediaSplitter,
         "RealMedia Splitter",
         MERIT_UNLIKELY,
         StreamTypes({GUID_NULL}),
         {anyVideo, anyAudio}},
        {&CLSID_MediaSplitter,
         CreateMediaSplitter,
         "Media Splitter",
         MERIT_UNLIKELY,
         StreamTypes({MEDIASUBTYPE_Asf, MEDIASUBTYPE_QTMovie, MEDIASUBTYPE_MPEG2_TRANSPORT}),
         {anyVideo, anyAudio}},
        {&CLSID_VideoDecoder,
         CreateVideoDecoder,
         "Video Decoder",
         MERIT_NORMAL - 1,
         decoded(MEDIATYPE_Video, AVMEDIA_TYPE_VIDEO),
         {anyVideo}},
        {&CLSID_AudioDecoder,
         CreateAudioDecoder,
         "Audio Decoder",
         MERIT_NORMAL - 1,
         decoded(MEDIATYPE_Audio, AVMEDIA_TYPE_AUDIO),
         {anyAudio}},
        {&CLSID_SampleGrabber,
         CreateSampleGrabber,
         "SampleGrabber",
         MERIT_DO_NOT_USE,
         {{GUID_NULL, GUID_NULL}},
         {{GUID_NULL, GUID_NULL}}},
        {&CLSID_NullRenderer,
         CreateNullRenderer,
         "Null Renderer",
         MERIT_DO_NOT_USE,
         {{GUID_NULL, GUID_NULL}},
         {},
         true},
        {&CLSID_WMAsfReader, CreateAsfReader, "WM ASF Reader", MERIT_UNLIKELY, {}, {anyVideo, anyAudio}},
        {&CLSID_WMSourceOld,
         CreateOldWindowsMediaSource,
         "Windows Media Source",
         MERIT_DO_NOT_USE,
         {},
         {anyVideo, anyAudio}},
        {&CLSID_Colour, CreateColourConverter, "Color Space Converter", MERIT_UNLIKELY, {anyVideo}, {anyVideo}},
        {&CLSID_PictureTurner, CreatePictureTurner, "Picture Turner", MERIT_DO_NOT_USE, {anyVideo}, {anyVideo}},
        {&CLSID_InfTee, CreateInfiniteTee, "Infinite Pin Tee Filter", MERIT_DO_NOT_USE, {any}, {any}},
        {&CLSID_VideoRenderer,
         CreateVideoRenderer,
         "Video Renderer",
         MERIT_PREFERRED,
         UncompressedVideoTypes(),
         {},
         true},
        {&CLSID_DSoundRender, CreateAudioRenderer, "Default DirectSound Device", MERIT_PREFERRED, {pcm}, {}, true},
        {&CLSID_DSoundRender,
         CreateAudioRenderer,
         "Default DirectSound Device",
         MERIT_PREFERRED,
         {pcm},
         {},
         true,
         &CLSID_AudioRendererCategory},
        {&CLSID_AviDest, CreateAviMux, "AVI Mux", MERIT_DO_NOT_USE, {any}, {{MEDIATYPE_Stream, MEDIASUBTYPE_Avi}}},
        {&CLSID_FileWriter, CreateFileWriter, "File writer", MERIT_DO_NOT_USE, {anyStream}, {}, true},
        {&CLSID_WMAsfWriter, CreateAsfWriter, "WM ASF Writer", MERIT_DO_NOT_USE, {anyVideo, anyAudio}, {}, true},
    };
    // A creation function takes no arguments, so which compressor to make has to be fixed at
    // compile time as a template argument. The loops below pair element i with entry i of the
    // compressor table, so the order here must stay 0, 1, 2 and so on.
    IUnknown* (*const video[])() = {CreateVideoCompressor<0>, CreateVideoCompressor<1>, CreateVideoCompressor<2>};
    IUnknown* (*const audio[])() = {CreateAudioCompressor<0>, CreateAudioCompressor<1>, CreateAudioCompressor<2>,
                                    CreateAudioCompressor<3>, CreateAudioCompressor<4>};
    static_assert(std::size(video) == 3 && std::size(audio) == 5);
    // The loop ends at the shorter of the table and the array, so a fourth video compressor is
    // registered only once CreateVideoCompressor<3> stands in the array and the assertion above is
    // raised to match.
    for (size_t i = 0; i < VideoCompressors().size() && i < std::size(video); ++i) {
        const CompressorInfo& c = VideoCompressors()[i];
        list.push_back({c.clsid,
                        video[i],
                        c.name,
                        MERIT_DO_NOT_USE,
                        {anyVideo},
                        {{MEDIATYPE_Video, encoded(c.codec, AVMEDIA_TYPE_VIDEO)}},
                        false,
                        &CLSID_VideoCompressorCategory});
    }
    // The audio compressors accept PCM alone, where the video ones are entered for any video
    // subtype.
    for (size_t i = 0; i < AudioCompressors().size() && i < std::size(audio); ++i) {
        const CompressorInfo& c = AudioCompressors()[i];
        list.push_back({c.clsid,
                        audio[i],
                        c.name,
                        MERIT_DO_NOT_USE,
                        {pcm},
                        {{MEDIATYPE_Audio, encoded(c.codec, AVMEDIA_TYPE_AUDIO)}},
                        false,
                        &CLSID_AudioCompressorCategory});
    }
    return list;
}

// The filters' records for the mapper, keeping a merit already written.
HRESULT WriteMediaFilterRecords() {
    HRESULT result = S_OK;
    // This asks for FFmpeg's types, which is why the work is deferred instead of being done with
    // the class registration.
    for (const Registration& r : Registrations(true)) {
        RegisteredFilter f;
        f.instance = tlx::com::GuidToString(*r.clsid);
        f.friendlyName = r.name;
        f.clsid = *r.clsid;
        f.merit = r.merit;
        // The input pin comes before the output pin. A source such as the ASF reader gets only an
        // output, a renderer only an input, and a splitter one output pin that lists both video
        // and audio.
        if (!r.in.empty())
            f.pins.push_back(Pin(r.renderer ? REG_PINFLAG_B_RENDERER : 0, r.in));
        if (!r.out.empty())
            f.pins.push_back(Pin(REG_PINFLAG_B_OUTPUT, r.out));
        HRESULT hr = EnsureRegistration(*r.category, f);
        // A failed record doesn't stop the rest: if the third and fifth fail, all the others are
        // still tried and the third's error is returned.
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

} // namespace

// Only the CLSID and the creation function of each entry are used here, so the list without
// FFmpeg's types is enough.
void RegisterMediaFiltersOnDemand() {
    WhenFfmpegLoads(RouteFfmpegMessagesToTheLog); // not to the standard error
    for (const Registration& r : Registrations(false))
        tlx::com::RegisterClassObject(*r.clsid, r.create);
    // The render engine is registered apart from the list because it gets a class but no record as
    // a filter.
    tlx::com::RegisterClassObject(CLSID_RenderEngine, CreateRenderEngine);
    // Only the function is handed over here; an error from writing the records can't reach this
    // caller, which returns nothing.
    DeferRegistrations(WriteMediaFilterRecords);
}

HRESULT RegisterMediaFilters() {
    RegisterMediaFiltersOnDemand();
    // Carries out the deferred writing now, so this path needs FFmpeg's codec types straight away
    // and can report a result.
    return CompletePendingRegistrations();
}

} // namespace tlx::dshow
