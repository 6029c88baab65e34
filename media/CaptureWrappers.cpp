/*
 * Fills the table that maps analogue video standard flags to their names, and gives the TV tuner
 * wrapper its second interface and channel range. Query takes the property set and range after the
 * base has the tuner; Release and the destructor give the property set back, because the base
 * knows only its own reference.
 */
#include "media/CaptureWrappers.h"

namespace DirectShow {

xAnalogVideoStandards AnalogVideoStandards;

xAnalogVideoStandards::xAnalogVideoStandards() {
    static const char* const kNames[] = {"NTSC_M",  "NTSC_M_J", "NTSC_433",   nullptr,   "PAL_B",   "PAL_D",
                                         "PAL_G",   "PAL_H",    "PAL_I",      "PAL_M",   "PAL_N",   "PAL_60",
                                         "SECAM_B", "SECAM_D",  "SECAM_G",    "SECAM_H", "SECAM_K", "SECAM_K1",
                                         "SECAM_L", "SECAM_L1", "PAL_N_COMBO"};
    // The position in the list is the bit: "PAL_B" at 4 becomes 0x10. The null at 3 keeps later
    // names in place and leaves 0x8 without an entry.
    for (int bit = 0; bit < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])); ++bit)
        if (kNames[bit])
            (*this)[1L << bit] = kNames[bit];
}

iAMTVTuner::~iAMTVTuner() {
    if (m_properties)
        m_properties->Release();
    // The base destructor releases only the tuner itself, so the property set must go here.
    m_properties = nullptr;
}

bool iAMTVTuner::Query() {
    if (!DSIntWrapper::Query())
        return false;
    void* p = nullptr;
    if (m_int->QueryInterface(IID_IKsPropertySet, &p) >= 0 && p)
        m_properties = static_cast<IKsPropertySet*>(p);
    // The property set and the range are optional: without them Query still succeeds, with a null
    // pointer or a range of 0 to 0.
    m_channelMin = m_channelMax = 0;
    if (m_int->ChannelMinMax(&m_channelMin, &m_channelMax) < 0)
        m_channelMin = m_channelMax = 0;
    return true;
}

bool iAMTVTuner::Release() {
    // Noted before anything is released, since both pointers are null afterwards.
    bool held = m_int || m_properties;
    if (m_properties)
        m_properties->Release();
    m_properties = nullptr;
    DSIntWrapper::Release();
    return held;
}

} // namespace DirectShow
