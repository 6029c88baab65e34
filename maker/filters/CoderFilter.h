// Base of the filters that code a stream with a state of their own (encoders, decoder): one run
// of the coder lives from the first sample to the end of the stream, which drains it; Stop drops
// it. The streaming thread and Stop meet on the coder lock.
#pragma once

#include "platform/dshow/Transform.h"

#include <memory>
#include <mutex>

namespace maker::filters {

class CoderRun {
public:
    virtual ~CoderRun() = default;
    // Delivers what the coder still holds at the end of the stream.
    virtual HRESULT Finish(tlx::dshow::CBaseOutputPin& out) = 0;
};

class CoderFilter : public tlx::dshow::CTransformFilter {
public:
    explicit CoderFilter(const CLSID& clsid) : CTransformFilter(clsid) {}
    HRESULT Transform(IMediaSample*, IMediaSample*) override { return E_UNEXPECTED; }
    HRESULT EndOfStream() override;
    HRESULT Stop() override;

protected:
    std::mutex m_coderLock;
    std::unique_ptr<CoderRun> m_run;
};

} // namespace maker::filters
