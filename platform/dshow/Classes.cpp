/*
 * Hands the COM layer a creator function for each class id, so objects are made only on request.
 * It has to run before anything creates these classes by id.
 */
#include "platform/dshow/Classes.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/Allocator.h"
#include "platform/dshow/DeviceMoniker.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/Mapper.h"
#include "platform/dshow/MediaDet.h"
#include "platform/dshow/SystemClock.h"
#include "platform/dshow/Timeline.h"

namespace tlx::dshow {
void RegisterClasses() {
    tlx::com::RegisterClassObject(CLSID_FilterGraph, CreateFilterGraph);
    tlx::com::RegisterClassObject(CLSID_SystemClock, CreateSystemClock);
    tlx::com::RegisterClassObject(CLSID_FilterMapper2, CreateFilterMapper);
    tlx::com::RegisterClassObject(CLSID_SystemDeviceEnum, CreateDeviceEnumerator);
    tlx::com::RegisterClassObject(CLSID_MediaDet, CreateMediaDet);
    tlx::com::RegisterClassObject(CLSID_AMTimeline, CreateTimeline);
    // The registered prefix is shorter than the "@device:sw:" the parser itself demands, so other
    // names under "@device:" get a null moniker from it.
    tlx::com::RegisterDisplayNameParser("@device:", ParseDeviceDisplayName);
}
} // namespace tlx::dshow
