#include "platform/dshow/filters/AudioRenderer.h"

#include "platform/dshow/Errors.h"
#include "platform/dshow/Renderer.h"
#include "platform/dshow/filters/CodecTable.h"
#include "platform/dshow/filters/FilterUuids.h"
#include "platform/mfc/ComponentLog.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace tlx::dshow {
namespace {

constinit ComponentLog SoundLog{"sound"};

constexpr REFERENCE_TIME kAhead = 2000000; // 200 ms queued ahead of the clock

// The factor of a level in hundredths of a decibel; -10000 and below is silence.
double Gain(long level) {
    return level <= -10000 ? 0.0 : std::pow(10.0, double(level) / 2000.0);
}

REFERENCE_TIME SystemNow() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

class CAudioRenderer final : public CBaseRenderer, public IReferenceClock, public IBasicAudio {
public:
    CAudioRenderer() : CBaseRenderer(CLSID_DSoundRender, u"Audio Input pin (rendered)") {}
    ~CAudioRenderer() override { CloseDevice(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseRenderer::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CBaseRenderer::AddRef(); }
    ULONG Release() override { return CBaseRenderer::Release(); }

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* pmt) override {
        const WAVEFORMATEX* wfx = pmt ? WaveFormatOf(*pmt) : nullptr;
        return wfx && pmt->majortype == MEDIATYPE_Audio && pmt->subtype == MEDIASUBTYPE_PCM &&
                       wfx->wBitsPerSample == 16 && wfx->nChannels >= 1 && wfx->nChannels <= 8 &&
                       wfx->nSamplesPerSec > 0
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    REFERENCE_TIME RenderAhead() const override { return kAhead; }

    HRESULT Pause() override {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // Without a sound device the sound is dropped and the clock is the system's: the
            // picture plays all the same.
            if (m_state == State_Stopped && m_pin.IsConnected())
                OpenDevice();
            std::lock_guard<std::mutex> clock(m_clockLock);
            if (m_device)
                SDL_PauseAudioDevice(m_device, 1);
            m_playing = false;
        }
        return CBaseRenderer::Pause();
    }
    HRESULT Run(REFERENCE_TIME tStart) override {
        {
            std::lock_guard<std::mutex> clock(m_clockLock);
            if (m_device)
                SDL_PauseAudioDevice(m_device, 0);
            m_playing = m_device != 0;
        }
        return CBaseRenderer::Run(tStart);
    }
    HRESULT Stop() override {
        HRESULT hr = CBaseRenderer::Stop();
        CloseDevice();
        return hr;
    }

    HRESULT DoRenderSample(IMediaSample* sample) override {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        long size = sample->GetActualDataLength();
        if (!m_device || size <= 0)
            return S_OK;
        std::vector<int16_t> scaled(size_t(size) / 2);
        std::memcpy(scaled.data(), data, scaled.size() * 2);
        // The volume on every channel; the balance lowers the right channel (below 0) or the left
        // one (above 0) of the front pair, by the same hundredths of a decibel.
        const double gain = Gain(m_volume);
        const long balance = m_channels >= 2 ? long(m_balance) : 0;
        const double left = gain * (balance > 0 ? Gain(-balance) : 1.0);
        const double right = gain * (balance < 0 ? Gain(balance) : 1.0);
        if (gain != 1.0 || balance != 0) {
            const size_t channels = size_t(std::max(1, m_channels));
            for (size_t i = 0; i < scaled.size(); ++i) {
                const size_t channel = i % channels;
                const double g = channel == 0 ? left : channel == 1 ? right : gain;
                scaled[i] = int16_t(std::lround(scaled[i] * g));
            }
        }
        std::lock_guard<std::mutex> clock(m_clockLock);
        SDL_QueueAudio(m_device, scaled.data(), Uint32(scaled.size() * 2));
        m_queuedBytes += int64_t(scaled.size()) * 2;
        return S_OK;
    }

    // IReferenceClock: the device's played samples; the system clock while nothing plays.
    HRESULT GetTime(REFERENCE_TIME* pTime) override {
        if (!pTime)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_clockLock);
        REFERENCE_TIME sys = SystemNow();
        if (m_lastSystem == 0)
            m_last = m_lastSystem = sys;
        REFERENCE_TIME t;
        Uint32 pending = m_device ? SDL_GetQueuedAudioSize(m_device) : 0;
        if (m_playing && pending > 0 && m_bytesPerSecond > 0) {
            // The device takes a period of samples at a time, so the count alone moves in steps
            // of a period; between steps the position runs on the system clock, one period
            // behind the count, so that it meets the count at the next step instead of jumping.
            int64_t played = m_queuedBytes - int64_t(pending);
            if (played != m_playedSeen) {
                m_playedSeen = played;
                m_playedAt = sys;
            }
            t = m_anchor + played * 10000000 / m_bytesPerSecond - m_period + std::min(sys - m_playedAt, m_period);
            // A step seen late (or a period taken early) is caught up at half again the speed of
            // the system clock rather than at once.
            t = std::min(t, m_last + (sys - m_lastSystem) * 3 / 2);
        } else {
            t = m_last + (sys - m_lastSystem);
            // Playing resumes from here: the samples played so far count from this time.
            m_anchor =
                t - (m_bytesPerSecond > 0 ? (m_queuedBytes - int64_t(pending)) * 10000000 / m_bytesPerSecond : 0);
        }
        t = std::max(t, m_last);
        m_last = t;
        m_lastSystem = sys;
        *pTime = t;
        return S_OK;
    }
    HRESULT AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override { return E_NOTIMPL; }
    HRESULT AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override { return E_NOTIMPL; }
    HRESULT Unadvise(DWORD_PTR) override { return E_NOTIMPL; }

    // IBasicAudio.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT put_Volume(long lVolume) override {
        if (lVolume < -10000 || lVolume > 0)
            return E_INVALIDARG;
        m_volume = lVolume;
        return S_OK;
    }
    HRESULT get_Volume(long* plVolume) override {
        if (!plVolume)
            return E_POINTER;
        *plVolume = m_volume;
        return S_OK;
    }
    HRESULT put_Balance(long lBalance) override {
        if (lBalance < -10000 || lBalance > 10000)
            return E_INVALIDARG;
        m_balance = lBalance;
        return S_OK;
    }
    HRESULT get_Balance(long* plBalance) override {
        if (!plBalance)
            return E_POINTER;
        *plBalance = m_balance;
        return S_OK;
    }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IReferenceClock)
            return GiveInterface(static_cast<IReferenceClock*>(this), ppv);
        if (riid == IID_IBasicAudio)
            return GiveInterface(static_cast<IBasicAudio*>(this), ppv);
        return CBaseRenderer::QueryExtraInterface(riid, ppv);
    }

private:
    bool OpenDevice() {
        CloseDevice();
        const WAVEFORMATEX* wfx = WaveFormatOf(m_pin.CurrentMediaType());
        if (!wfx)
            return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            ReportNoDevice();
            return false;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = int(wfx->nSamplesPerSec);
        want.format = AUDIO_S16SYS;
        want.channels = Uint8(wfx->nChannels);
        want.samples = 1024;
        SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device) {
            ReportNoDevice();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        s_reported = false; // a device lost later is reported again
        std::lock_guard<std::mutex> lock(m_clockLock);
        m_device = device;
        m_bytesPerSecond = int64_t(wfx->nSamplesPerSec) * wfx->nChannels * 2;
        m_channels = wfx->nChannels;
        m_queuedBytes = 0;
        m_period = have.freq > 0 ? REFERENCE_TIME(have.samples) * 10000000 / have.freq : 0;
        m_playedSeen = -1;
        return true;
    }
    // Said once until a device opens again, not at every play.
    static void ReportNoDevice() {
        if (!s_reported.exchange(true))
            SoundLog.Warning("The sound device could not be opened (%s): playing without sound.", SDL_GetError());
    }
    void CloseDevice() {
        SDL_AudioDeviceID device;
        {
            std::lock_guard<std::mutex> lock(m_clockLock);
            device = m_device;
            m_device = 0;
            m_playing = false;
        }
        if (device) {
            SDL_CloseAudioDevice(device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    static inline std::atomic<bool> s_reported{false};
    std::mutex m_clockLock;
    SDL_AudioDeviceID m_device = 0;
    bool m_playing = false;
    int64_t m_bytesPerSecond = 0, m_queuedBytes = 0;
    REFERENCE_TIME m_anchor = 0, m_last = 0, m_lastSystem = 0;
    REFERENCE_TIME m_period = 0; // what the device takes at a time
    int64_t m_playedSeen = -1;   // the played count last seen, and when it changed
    REFERENCE_TIME m_playedAt = 0;
    std::atomic<long> m_volume{0};
    std::atomic<long> m_balance{0};
    int m_channels = 0;
};

} // namespace

IUnknown* CreateAudioRenderer() {
    return static_cast<IBaseFilter*>(new CAudioRenderer);
}

} // namespace tlx::dshow
