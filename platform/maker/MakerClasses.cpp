/*
 * Ties four class ids of the maker to the functions that create their objects, so the COM layer
 * can build the encoders, the pass-through filter and the file writer once this has run.
 */
#include "platform/maker/MakerClasses.h"

#include "platform/com/ComApi.h"
#include "platform/maker/EsFileWriter.h"
#include "platform/maker/MakerGuids.h"
#include "platform/maker/MpegAudioEncoder.h"
#include "platform/maker/MpegVideoEncoder.h"
#include "platform/maker/PassThroughFilter.h"

namespace tlx::maker {

void RegisterMakerClasses() {
    tlx::com::RegisterClassObject(CLSID_MakerMpegVideoEncoder, CreateMpegVideoEncoder);
    tlx::com::RegisterClassObject(CLSID_MakerMpegAudioEncoder, CreateMpegAudioEncoder);
    tlx::com::RegisterClassObject(CLSID_MakerPassThrough, CreatePassThroughFilter);
    tlx::com::RegisterClassObject(CLSID_MakerEsFileWriter, CreateEsFileWriter);
}

} // namespace tlx::maker
