// Conversion graphs on the media layer's filter graph: a graph of its own (without a reference
// clock, so that a conversion runs as fast as the filters go) or one attached to the caller's
// graph; its events and position ticks reach the profile that runs the job.
//
// A profile releases its graph from inside the graph's own event (the completion), so the graph
// object is not destroyed at Release: it is destroyed from a timer once no graph event is being
// handled any more.
#include "convert/ConversionGraph.h"
#include "convert/tlxCompressProfile.h"

#include "media/xFilterGraph.h"
#include "platform/user/User.h"

#include <memory>
#include <vector>

bool ForceColorConverter = false;
int32_t UseNullFilter = 0;

namespace {

class FilterConversionGraph;

// Graph events being handled (nested when a handler pumps messages).
int g_eventDepth = 0;
std::vector<std::unique_ptr<FilterConversionGraph>>* g_graphs = nullptr; // held until released and idle
UINT_PTR g_purgeTimer = 0;

void SchedulePurge();

class FilterConversionGraph final : public iConversionGraph, public DirectShow::iFilterGraphNotify {
public:
    explicit FilterConversionGraph(IGraphBuilder* callers) : m_graph(callers) {
        if (!callers)
            m_graph.iMediaFilter::SetSyncSource(nullptr);
    }
    bool IsValid() { return m_graph.iGraphBuilder::Get() != nullptr; }
    bool IsReleased() const { return m_released; }

    HRESULT Run(tlxCompressProfile& listener) override {
        m_listener = &listener;
        m_graph.SetNotify(this, true);
        return m_graph.Run() ? S_OK : E_FAIL;
    }
    void Stop() override { m_graph.Stop(); }
    void Release() override {
        m_listener = nullptr;
        m_graph.SetNotify(nullptr, false);
        m_graph.Release();
        m_released = true;
        SchedulePurge();
    }
    IGraphBuilder* Builder() override { return m_released ? nullptr : m_graph.iGraphBuilder::Get(); }

    void OnGraphEvent(DirectShow::xFilterGraph*, long code, LONG_PTR param1, LONG_PTR param2) override {
        if (!m_listener)
            return;
        ++g_eventDepth;
        m_listener->OnGraphEvent(code, static_cast<long>(param1), static_cast<long>(param2));
        --g_eventDepth;
    }

private:
    DirectShow::xFilterGraph m_graph;
    tlxCompressProfile* m_listener = nullptr;
    bool m_released = false;
};

void CALLBACK Purge(HWND, UINT, UINT_PTR, DWORD) {
    if (g_eventDepth > 0 || !g_graphs)
        return; // again at the next tick
    KillTimer(nullptr, g_purgeTimer);
    g_purgeTimer = 0;
    std::vector<std::unique_ptr<FilterConversionGraph>> released;
    for (auto& g : *g_graphs)
        if (g && g->IsReleased())
            released.push_back(std::move(g));
    std::erase(*g_graphs, nullptr);
    released.clear();
}

void SchedulePurge() {
    if (!g_purgeTimer)
        g_purgeTimer = SetTimer(nullptr, 0, 10, Purge);
}

class FilterGraphFactory final : public iConversionGraphFactory {
public:
    iConversionGraph* Create(iConversionGraph* callerGraph) override {
        IGraphBuilder* callers = nullptr;
        if (callerGraph && !(callers = callerGraph->Builder()))
            return nullptr;
        auto graph = std::make_unique<FilterConversionGraph>(callers);
        if (!graph->IsValid())
            return nullptr;
        if (!g_graphs)
            g_graphs = new std::vector<std::unique_ptr<FilterConversionGraph>>;
        g_graphs->push_back(std::move(graph));
        return g_graphs->back().get();
    }
};

FilterGraphFactory g_filterGraphFactory;

} // namespace

iConversionGraphFactory* FilterGraphConversionFactory() {
    return &g_filterGraphFactory;
}
