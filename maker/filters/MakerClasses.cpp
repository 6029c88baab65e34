/*
 * Registers the maker's filter classes, pairing each class identifier with the function that
 * creates its object. The decoder also gets a filter registration with a name, a merit and pin
 * types, by which a graph can find it without knowing its identifier. This has to run before the
 * classes are created by identifier.
 */
#include "maker/filters/MakerClasses.h"

#include "platform/com/ComApi.h"
#include "maker/filters/EsFileWriter.h"
#include "platform/dshow/FilterData.h"
#include "maker/filters/MakerGuids.h"
#include "maker/filters/Mpeg2Decoder.h"
#include "maker/filters/MultiFileSource.h"
#include "maker/filters/MpegAudioEncoder.h"
#include "maker/filters/MpegVideoEncoder.h"
#include "maker/filters/PassThroughFilter.h"
#include "maker/filters/Requantiser.h"

namespace maker::filters {

void RegisterMakerClasses() {
    tlx::com::RegisterClassObject(CLSID_MakerMpegVideoEncoder, CreateMpegVideoEncoder);
    tlx::com::RegisterClassObject(CLSID_MakerMpegAudioEncoder, CreateMpegAudioEncoder);
    tlx::com::RegisterClassObject(CLSID_MakerPassThrough, CreatePassThroughFilter);
    tlx::com::RegisterClassObject(CLSID_MakerEsFileWriter, CreateEsFileWriter);
    tlx::com::RegisterClassObject(CLSID_MakerMpeg2Decoder, CreateMpeg2Decoder);
    tlx::com::RegisterClassObject(CLSID_MakerRequantiser, CreateRequantiser);
    tlx::com::RegisterClassObject(CLSID_MakerMultiFileSource, CreateMultiFileSource);

    // The decoder is registered for intelligent connect; the other filters are only ever
    // created by class identifier.
    tlx::dshow::RegisteredFilter decoder;
    decoder.instance = tlx::com::GuidToString(CLSID_MakerMpeg2Decoder);
    decoder.friendlyName = "MPEG-2 Decoder Filter";
    decoder.clsid = CLSID_MakerMpeg2Decoder;
    // Intelligent connect passes over filters at or below MERIT_DO_NOT_USE; this merit lies above
    // that.
    decoder.merit = MERIT_NORMAL;
    // The first pin, without flags, is the input and takes MPEG-2 video; the second is the output
    // and lists two planar 4:2:0 forms, which differ in the order of their chroma planes.
    decoder.pins = {
        {0, {{MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO}}},
        {REG_PINFLAG_B_OUTPUT, {{MEDIATYPE_Video, MEDIASUBTYPE_YV12}, {MEDIATYPE_Video, MEDIASUBTYPE_I420}}}};
    tlx::dshow::EnsureRegistration(CLSID_LegacyAmFilterCategory, decoder);
}

} // namespace maker::filters
