// The elementary-stream writer behind the pass-through filter: every byte arrives in order, and a
// write error ends the run with EC_ERRORABORT instead of a completion.
#include "MakerTestSupport.h"

#include "platform/com/ComApi.h"
#include "maker/filters/MakerGuids.h"

#include <fstream>

namespace makertest {
namespace {

class Writer : public MakerGraphTest {
protected:
    // Source (a file in 1000-byte pieces) -> pass-through -> writer to `target`.
    long Copy(const std::string& input, const std::string& target) {
        auto* source = new RawSource();
        AM_MEDIA_TYPE mt{};
        mt.majortype = MEDIATYPE_Stream;
        mt.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
        mt.formattype = FORMAT_None;
        source->AddStream(mt, input, 1000, 400000);
        return RunChain(source, {{Create(CLSID_MakerPassThrough), u"Quorvane NULL Filter"}}, target);
    }
};

TEST_F(Writer, EveryByteReachesTheFileInOrder) {
    IBaseFilter* writer = Create(CLSID_MakerEsFileWriter);
    auto sink = tlx::com::ComPtr<IBaseFilter>(writer).As<IFileSinkFilter>(IID_IFileSinkFilter);
    EXPECT_EQ(sink->SetFileName(u"/tmp/x y.mpv", nullptr), S_OK);
    LPOLESTR name = nullptr;
    EXPECT_EQ(sink->GetCurFile(&name, nullptr), S_OK);
    EXPECT_EQ(tlx::com::FromOle(name), "/tmp/x y.mpv");
    CoTaskMemFree(name);
    sink = {};
    writer->Release();

    std::vector<uint8_t> data(123457);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + i / 251);
    const std::string input = Scratch("input.bin"), output = Scratch("out put.mpv");
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    EXPECT_EQ(Copy(input, output), EC_COMPLETE);
    EXPECT_EQ(ReadFile(output), data);
}

TEST_F(Writer, AWriteErrorAbortsTheRun) {
    std::vector<uint8_t> data(300000, 0x55);
    const std::string input = Scratch("input.bin");
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    EXPECT_EQ(Copy(input, "/dev/full"), EC_ERRORABORT);
}

} // namespace
} // namespace makertest
