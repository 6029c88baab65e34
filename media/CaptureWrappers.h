// The capture-device wrappers the application object holds for the whole run (TV tuner,
// crossbar, analogue video decoder) and the names of the analogue video standards.
#pragma once

#include "foundation/xMap.h"
#include "media/DSIntWrapper.h"
#include "platform/mfc/CString.h"

struct IAMTunerNotification;

// The order of the methods is the vtable layout shared with the tuner filters. Inserting, removing
// or reordering one makes calls land on the wrong method; the same holds for the other interfaces
// here.
struct IAMTuner : IUnknown {
    STDMETHOD(put_Channel)(long lChannel, long lVideoSubChannel, long lAudioSubChannel) = 0;
    STDMETHOD(get_Channel)(long* plChannel, long* plVideoSubChannel, long* plAudioSubChannel) = 0;
    STDMETHOD(ChannelMinMax)(long* lChannelMin, long* lChannelMax) = 0;
    STDMETHOD(put_CountryCode)(long lCountryCode) = 0;
    STDMETHOD(get_CountryCode)(long* plCountryCode) = 0;
    STDMETHOD(put_TuningSpace)(long lTuningSpace) = 0;
    STDMETHOD(get_TuningSpace)(long* plTuningSpace) = 0;
    STDMETHOD(Logon)(HANDLE hCurrentUser) = 0;
    STDMETHOD(Logout)() = 0;
    STDMETHOD(SignalPresent)(long* plSignalStrength) = 0;
    STDMETHOD(put_Mode)(long lMode) = 0;
    STDMETHOD(get_Mode)(long* plMode) = 0;
    STDMETHOD(GetAvailableModes)(long* plModes) = 0;
    STDMETHOD(RegisterNotificationCallBack)(IAMTunerNotification* pNotify, long lEvents) = 0;
    STDMETHOD(UnRegisterNotificationCallBack)(IAMTunerNotification* pNotify) = 0;
};

// Derives from IAMTuner, so its methods follow the tuner's in the vtable and ChannelMinMax can be
// called straight through the wrapper's IAMTVTuner pointer.
struct IAMTVTuner : IAMTuner {
    STDMETHOD(get_AvailableTVFormats)(long* lAnalogVideoStandard) = 0;
    STDMETHOD(get_TVFormat)(long* plAnalogVideoStandard) = 0;
    STDMETHOD(AutoTune)(long lChannel, long* plFoundSignal) = 0;
    STDMETHOD(StoreAutoTune)() = 0;
    STDMETHOD(get_NumInputConnections)(long* plNumInputConnections) = 0;
    STDMETHOD(put_InputType)(long lIndex, long InputType) = 0;
    STDMETHOD(get_InputType)(long lIndex, long* pInputType) = 0;
    STDMETHOD(put_ConnectInput)(long lIndex) = 0;
    STDMETHOD(get_ConnectInput)(long* plIndex) = 0;
    STDMETHOD(get_VideoFrequency)(long* lFreq) = 0;
    STDMETHOD(get_AudioFrequency)(long* lFreq) = 0;
};

// The tuner wrapper asks the tuner for this interface as a second, separately counted reference.
struct IKsPropertySet : IUnknown {
    STDMETHOD(Set)
    (REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData, LPVOID pPropData,
     DWORD cbPropData) = 0;
    STDMETHOD(Get)
    (REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData, LPVOID pPropData,
     DWORD cbPropData, DWORD* pcbReturned) = 0;
    STDMETHOD(QuerySupported)(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) = 0;
};

struct IAMCrossbar : IUnknown {
    STDMETHOD(get_PinCounts)(long* OutputPinCount, long* InputPinCount) = 0;
    STDMETHOD(CanRoute)(long OutputPinIndex, long InputPinIndex) = 0;
    STDMETHOD(Route)(long OutputPinIndex, long InputPinIndex) = 0;
    STDMETHOD(get_IsRoutedTo)(long OutputPinIndex, long* InputPinIndex) = 0;
    STDMETHOD(get_CrossbarPinInfo)(BOOL IsInputPin, long PinIndex, long* PinIndexRelated, long* PhysicalType) = 0;
};

struct IAMAnalogVideoDecoder : IUnknown {
    STDMETHOD(get_AvailableTVFormats)(long* lAnalogVideoStandard) = 0;
    STDMETHOD(put_TVFormat)(long lAnalogVideoStandard) = 0;
    STDMETHOD(get_TVFormat)(long* plAnalogVideoStandard) = 0;
    STDMETHOD(get_HorizontalLocked)(long* plLocked) = 0;
    STDMETHOD(put_VCRHorizontalLocking)(long lVCRHorizontalLocking) = 0;
    STDMETHOD(get_VCRHorizontalLocking)(long* plVCRHorizontalLocking) = 0;
    STDMETHOD(get_NumberOfLines)(long* plNumberOfLines) = 0;
    STDMETHOD(put_OutputEnable)(long lOutputEnable) = 0;
    STDMETHOD(get_OutputEnable)(long* plOutputEnable) = 0;
};

// These identifiers are what QueryInterface compares, so a changed digit makes a device look as if
// it lacked the interface. They also serve as template arguments of the wrappers below and must
// therefore come before them.
DEFINE_GUID(IID_IAMTVTuner, 0x211A8766, 0x03AC, 0x11D1, 0x8D, 0x13, 0x00, 0xAA, 0x00, 0xBD, 0x83, 0x39);
DEFINE_GUID(IID_IKsPropertySet, 0x31EFAC30, 0x515C, 0x11D0, 0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93);
DEFINE_GUID(IID_IAMCrossbar, 0xC6E13380, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);
DEFINE_GUID(IID_IAMAnalogVideoDecoder, 0xC6E13350, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56);

namespace DirectShow {

// Each analogue video standard flag with its name ("NTSC_M", ... "PAL_N_COMBO").
class xAnalogVideoStandards : public xMap<long, long, CString, const CString&> {
public:
    // Fills the map; a flag without a name gets no entry.
    xAnalogVideoStandards();
};
// Filled by its constructor during static initialisation, so initialisers of globals in other
// source files cannot rely on its entries.
extern xAnalogVideoStandards AnalogVideoStandards;

// Built on DSIntWrapper directly, whose copying is deleted: a copy would otherwise share
// m_properties without a reference of its own.
class iAMTVTuner : public DSIntWrapper<IAMTVTuner, IID_IAMTVTuner> {
public:
    // Only stores the borrowed source. The members below are filled by Query, which IsValid or Get
    // runs on first use.
    explicit iAMTVTuner(IUnknown* source = nullptr) : DSIntWrapper(source) {}
    ~iAMTVTuner() override;
    // The tuner, its property set and its channel range.
    bool Query() override;
    // Gives back both interfaces and forgets the source; true when either interface was held.
    bool Release() override;

    xMap<long, long, CString, const CString&> m_standards; // left empty
    // An owned reference, null when the tuner has no property set. It needs its own Release
    // besides the one for m_int.
    IKsPropertySet* m_properties = nullptr;
    // Both limits are 0 until Query has run, and again when the tuner cannot report a range.
    long m_channelMin = 0;
    long m_channelMax = 0;
};

// Copies go through Assign: they add a reference to a held interface, or take over the borrowed
// source and ask it later.
class iAMCrossbar : public Wrapper<IAMCrossbar, IID_IAMCrossbar> {
public:
    using Wrapper::Wrapper;
};

class iAMAnalogVideoDecoder : public Wrapper<IAMAnalogVideoDecoder, IID_IAMAnalogVideoDecoder> {
public:
    using Wrapper::Wrapper;
};

} // namespace DirectShow
