// The cutter's timeline: built from the cut list for every preview and render, played through the
// preview engine, or rendered through the render engine's group pins into the conversion engine.
#include "app/AppLog.h"
#include "app/tlxOptions.h"
#include "app/tlxTimeline.h"
#include "convert/ConversionGraph.h"
#include "convert/OutputFormats.h"
#include "convert/GraphSteps.h"
#include "foundation/DebugTrace.h"
#include "foundation/OutputFile.h"
#include "foundation/wnd/WindowHelpers.h"
#include "media/xFilterGraph.h"
#include "resources/resource.h"

#include "platform/user/Dialog.h"
#include "platform/user/MessageBox.h"
#include "platform/win32/UserPaths.h"
#include "platform/win32/WinError.h"

#include "platform/mfc/wnd/CDialog.h"

namespace {

constexpr int kVideoBits = 24;
constexpr int kAudioRate = 44100;
constexpr int kStretchCrop = 1;
constexpr int kStretchKeepAspect = 2;

// The engine's failures are logged with their codes; the cutter goes on as the engine left it.
bool Logged(HRESULT hr, const char* step) {
    if (SUCCEEDED(hr))
        return true;
    AppLog.Error("Timeline: %s failed (0x%08X)", step, static_cast<unsigned>(hr));
    return false;
}

// The caller's graph of a render job: the render engine's graph, into which the conversion engine
// builds its sections.
class EngineGraph final : public iConversionGraph {
public:
    bool Attach(IGraphBuilder* graph) {
        m_graph.Release();
        return graph && m_graph.Create(graph);
    }
    HRESULT Run(tlxCompressProfile&) override { return m_graph.Run() ? S_OK : E_FAIL; }
    void Stop() override { m_graph.Stop(); }
    void Release() override { m_graph.Release(); }
    IGraphBuilder* Builder() override { return m_graph.iGraphBuilder::Get(); }

private:
    DirectShow::xFilterGraph m_graph;
};

EngineGraph& RenderGraph() {
    static EngineGraph graph;
    return graph;
}

} // namespace

DES::xRenderEngine& tlxTimeline::RenderEngine() {
    static DES::xRenderEngine engine;
    return engine;
}

DES::xRenderEngine& tlxTimeline::PreviewEngine() {
    static DES::xRenderEngine engine;
    return engine;
}

void tlxTimeline::ReleaseEngines() {
    RenderGraph().Release();
    RenderEngine().Release();
    PreviewEngine().Release();
}

void tlxTimeline::BuildTimeline() {
    ResetTimelineSettings();
    // The clips' sources and the tracks let go of the nodes of the timeline that is replaced.
    m_VideoTrack.Attach(nullptr);
    m_AudioTrack.Attach(nullptr);
    m_VideoGroup.Attach(nullptr);
    m_Timeline.Create();
    m_VideoGroup.Attach(m_Timeline.AddVideoGroup(kVideoBits, SIZE{m_szImg[0], m_szImg[1]}, m_dFrameRate));
    m_VideoTrack.Attach(m_VideoGroup.AddTrack(m_Timeline.Get()));
    DES::xAMTimelineGroup audio(m_Timeline.AddAudioGroup(kAudioRate));
    m_AudioTrack.Attach(audio.AddTrack(m_Timeline.Get()));
}

void tlxTimeline::ApplyFormat() {
    const bool avi = m_Profile.Output().kind == OutputKind::Avi;
    m_VideoGroup.SetOutputSize(avi ? AviOutputSize() : MpegOutputSize());
    if (IAMTimelineGroup* group = m_VideoGroup.iAMTimelineGroup::Get())
        DirectShow::Succeeded(group->SetOutputFPS(avi ? 25.0 : m_Profile.GetFrameRate()));
}

void tlxTimeline::AddSources() {
    m_Timeline.RemoveRange(0, m_Timeline.GetDuration());
    for (auto* node = m_Clips.GetHead(); node; node = node->pNext) {
        tlxClip& clip = node->value;
        const LONGLONG start = m_Timeline.GetDuration();
        const DES::MediaTimes media{clip.m_MediaTimes[0], clip.m_MediaTimes[1]};
        const DES::MediaTimes times{start, start + clip.GetLength()};
        IAMTimelineObj* video =
            m_VideoTrack.AddSource(m_Timeline.Get(), clip.m_File.GetPath(), media, times, kStretchCrop);
        clip.m_VideoSource.iAMTimelineObj::Attach(video);
        clip.m_VideoSource.iAMTimelineSrc::Attach(video);
        clip.m_VideoSource.SetStretchMode(kStretchKeepAspect);
        IAMTimelineObj* audio =
            m_AudioTrack.AddSource(m_Timeline.Get(), clip.m_File.GetPath(), media, times, kStretchCrop);
        clip.m_AudioSource.iAMTimelineObj::Attach(audio);
        clip.m_AudioSource.iAMTimelineSrc::Attach(audio);
    }
}

bool tlxTimeline::Preview() {
    BuildTimeline();
    ApplyFormat();
    AddSources();
    DES::xRenderEngine& engine = PreviewEngine();
    if (!engine.Create())
        return Logged(E_FAIL, "Preview");
    IRenderEngine* e = engine.Get();
    if (!Logged(e->SetTimelineObject(m_Timeline.Get()), "Preview") || !Logged(e->ConnectFrontEnd(), "Preview") ||
        !Logged(e->RenderOutputPins(), "Preview"))
        return false;
    DirectShow::iMediaControl control(engine.GetFilterGraph());
    return control.Run() || Logged(E_FAIL, "Preview");
}

void tlxTimeline::OnProgress() {
    if (HWND dialog = GetRenderDialog())
        if (CWnd* wnd = CWnd::FromHandle(dialog))
            wnd->UpdateDialogControls(wnd, FALSE);
}

void tlxTimeline::OnComplete(const ConvertResults& results) {
    Render(false);
    if (results.failed) {
        ReportRenderFailure(); // the dialog stays open
        return;
    }
    if (HWND dialog = GetRenderDialog()) {
        OnProgress();
        // The dialog's own modal loop ends with it.
        if (auto* box = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog)))
            box->EndDialog(0);
        else
            EndDialog(dialog, 0);
    }
}

void tlxTimeline::ReportRenderFailure(const CString& cause) {
    CString text;
    if (cause.IsEmpty())
        LoadText(text, IDS_RENDER_FAILED);
    else
        text.Format(LoadText(text, IDS_RENDER_FAILED_CAUSE), static_cast<LPCSTR>(cause));
    AppLog.Error("%s", static_cast<LPCSTR>(text));
    if (HWND dialog = GetRenderDialog())
        SetDlgItemText(dialog, IDC_RENDER_STATUS, text);
}

bool tlxTimeline::Render(bool start) {
    if (!start) {
        RenderGraph().Release();
        RenderEngine().Release();
        m_bRendering = false;
        return true;
    }
    if (m_bRendering)
        return true;
    if (LosslessSwitch) {
        // No lossless cut exists: saying that it was made would lose the user's work.
        CString text, caption;
        LoadText(text, IDS_LOSSLESS_UNAVAILABLE);
        AppLog.Warning("%s", static_cast<LPCSTR>(text));
        MessageBox(GetRenderDialog(), text, LoadText(caption, IDS_SHORT_NAME), MB_OK | MB_ICONWARNING);
        return false;
    }
    BuildTimeline();
    ApplyFormat();
    AddSources();
    DES::xRenderEngine& engine = RenderEngine();
    IRenderEngine* e = engine.Create() ? engine.Get() : nullptr;
    HRESULT hr = e ? e->SetDynamicReconnectLevel(1) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr))
        hr = e->SetTimelineObject(m_Timeline.Get());
    if (SUCCEEDED(hr))
        hr = e->ConnectFrontEnd();
    if (SUCCEEDED(hr) && !RenderGraph().Attach(engine.GetFilterGraph()))
        hr = E_FAIL;
    if (!Logged(hr, "Render")) {
        Render(false);
        CString what;
        ReportRenderFailure(WithSystemError(LoadText(what, IDS_RENDER_CUTLIST), static_cast<DWORD>(hr)));
        return false;
    }
    // A file is written as fast as the filters go, not at the pace of playback.
    DirectShow::iMediaFilter(RenderGraph().Builder()).SetSyncSource(nullptr);

    ConvertJob job;
    job.videoPin = engine.GetGroupOutputPin(0);
    job.audioPin = engine.GetGroupOutputPin(1);
    job.listener = this;
    job.graph = &RenderGraph();
    job.destination = m_Target;
    job.overwrite = GetOptions().m_bOverwriteFiles != 0;
    job.questionOwner = GetRenderDialog();
    if (DbgLevelEnabled(DBG_TRACE, 2)) {
        graphsteps::SaveGraph(RenderGraph().Builder(), u"tx_timeline.grf");
        AppLog.InfoText("FilterGraph:");
        AppLog.InfoText(graphsteps::DescribeFilters(RenderGraph().Builder()));
    }
    // A destination whose folder cannot be made is named with the system's reason; a conversion that
    // does not start has shown its own error.
    const std::string shown = UserPathFromSystem(m_Target.GetPath());
    SetLastError(ERROR_SUCCESS);
    if (m_Target.IsEmpty() || !m_Target.EnsureParentFolder()) {
        const DWORD error = GetLastError();
        Render(false);
        ReportRenderFailure(WithSystemError(shown.c_str(), error != ERROR_SUCCESS ? error : ERROR_INVALID_NAME));
        return false;
    }
    ForceColorConverter = true;
    m_bRendering = m_Profile.Convert(job);
    ForceColorConverter = false;
    if (!m_bRendering) {
        Render(false);
        ReportRenderFailure();
    }
    return m_bRendering;
}
