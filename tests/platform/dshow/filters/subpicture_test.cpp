// DVD subpictures in a program stream: the MPEG-2 splitter gives each subpicture stream an output
// pin of its own, which delivers the subpicture units whole, at their times, beside the video and
// the audio.
#include "MediaFiles.h"
#include "tests/support/TestMedia.h"

#include "platform/com/ComApi.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <fstream>
#include <mutex>

using namespace tlx::dshow;
using fake::PinOf;
using media::MediaGraphTest;

namespace {

// Two subpictures (0.2 to 0.9 s and 1.0 to 1.6 s) multiplexed by spumux into a DVD program stream.
std::string SubpictureVob() {
    // Written out as a script because of its here-document. The last line removes the intermediate
    // files, so only the finished stream stays in the folder.
    const std::string recipe =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000 -t 2 -target pal-dvd -b:v 1000k -c:a ac3 -b:a 128k two.mpg\n"
        "ffmpeg -nostdin -v error -y -f lavfi -i color=c=black:s=200x40 "
        "-vf drawbox=x=10:y=10:w=180:h=20:color=white:t=fill -frames:v 1 sub.png\n"
        "cat > sub.xml <<'END'\n"
        "<subpictures><stream>\n"
        " <spu start=\"00:00:00.20\" end=\"00:00:00.90\" image=\"sub.png\" transparent=\"000000\" xoffset=\"100\" "
        "yoffset=\"400\"/>\n"
        " <spu start=\"00:00:01.00\" end=\"00:00:01.60\" image=\"sub.png\" transparent=\"000000\" xoffset=\"100\" "
        "yoffset=\"300\"/>\n"
        "</stream></subpictures>\n"
        "END\n"
        "spumux -m dvd -s 0 sub.xml < two.mpg > subpictures.vob 2>/dev/null\n"
        "rm two.mpg sub.png sub.xml\n";
    const auto folder = testsupport::cachedMedia(recipe, [&](const testsupport::fs::path& work) {
        std::ofstream(work / "make.sh") << recipe;
        // With -e the script stops at the first failing command instead of going on with a missing
        // input.
        testsupport::runTool({"ffmpeg", "spumux"}, "cd '" + work.string() + "' && sh -e make.sh && rm make.sh");
    });
    return (folder / "subpictures.vob").string();
}

struct Unit {
    REFERENCE_TIME start;
    std::vector<BYTE> bytes;
};

class Collector final : public media::GrabberCallback {
public:
    // The bytes are copied because the sample's buffer is used again once the callback has
    // returned. A sample without a time keeps a start of -1, which cannot pass for one of the
    // expected times.
    HRESULT SampleCB(double, IMediaSample* sample) override {
        REFERENCE_TIME start = -1, end = 0;
        sample->GetTime(&start, &end);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::lock_guard<std::mutex> lock(m_lock);
        units.push_back({start, std::vector<BYTE>(data, data + sample->GetActualDataLength())});
        return S_OK;
    }
    std::vector<Unit> units;

private:
    std::mutex m_lock;
};

// Asks for pins by rising index until there is none, so the names come in the order by which the
// test picks its pins.
std::vector<std::u16string> OutputPinNames(IBaseFilter* filter) {
    std::vector<std::u16string> names;
    for (int i = 0;; ++i) {
        IPin* pin = PinOf(filter, PINDIR_OUTPUT, i);
        if (!pin)
            break;
        PIN_INFO info{};
        pin->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the filter it names; left unreleased, it would keep the
        // splitter alive.
        if (info.pFilter)
            info.pFilter->Release();
        names.push_back(reinterpret_cast<const char16_t*>(info.achName));
        pin->Release();
    }
    return names;
}

} // namespace

TEST_F(MediaGraphTest, ProgramStreamSplitterDeliversDvdSubpictures) {
    const std::string file = SubpictureVob();
    // What FFmpeg reads: each unit's size and time from the file's start.
    media::RunResult start =
        media::Run({"ffprobe", "-v", "error", "-show_entries", "format=start_time", "-of", "csv=p=0", file});
    media::RunResult packets = media::Run({"ffprobe", "-v", "error", "-select_streams", "s", "-show_entries",
                                           "packet=pts_time,size", "-of", "csv=p=0", file});
    ASSERT_TRUE(start.ok && packets.ok);
    std::vector<std::pair<double, size_t>> expected;
    // Each line holds a time and a size. With a file start of 0.5, "0.7,1500" becomes 0.2 s and
    // 1500 bytes: stod stops at the comma, and the size is read from behind it. A last line
    // without a line break is taken to the end of the text.
    for (size_t at = 0; at < packets.out.size();) {
        size_t end = packets.out.find('\n', at);
        std::string line = packets.out.substr(at, end - at);
        at = end == std::string::npos ? packets.out.size() : end + 1;
        if (line.empty())
            continue;
        expected.emplace_back(std::stod(line) - std::stod(start.out), std::stoul(line.substr(line.find(',') + 1)));
    }
    // Checked here so that an empty listing cannot make the comparisons below pass without
    // comparing anything.
    ASSERT_EQ(expected.size(), 2u);

    IGraphBuilder* graph = NewGraph();
    // Declared outside the block so that it outlives the graph that calls it.
    Collector collector;
    {
        IBaseFilter* source = nullptr;
        ASSERT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(media::Ole(file).c_str()), nullptr, &source), S_OK);
        auto splitter = media::AddFilter(graph, CLSID_MPEG2Splitter, u"splitter");
        ASSERT_EQ(media::Link(graph, source, 0, splitter.Get(), 0), S_OK);
        source->Release();
        const std::vector<std::u16string> names = OutputPinNames(splitter.Get());
        EXPECT_EQ(names, (std::vector<std::u16string>{u"Video", u"Audio", u"Subpicture"}));
        // Stops the test when a pin is missing, as the code below uses pins 0 to 2 by index.
        ASSERT_EQ(names.size(), 3u);

        IPin* subpicture = PinOf(splitter.Get(), PINDIR_OUTPUT, 2);
        IEnumMediaTypes* types = nullptr;
        ASSERT_EQ(subpicture->EnumMediaTypes(&types), S_OK);
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(types->Next(1, &mt, nullptr), S_OK);
        EXPECT_EQ(mt->majortype, MEDIATYPE_Video);
        EXPECT_EQ(mt->subtype, MEDIASUBTYPE_DVD_SUBPICTURE);
        DeleteMediaType(mt);
        types->Release();
        subpicture->Release();

        // The subpictures through a grabber that takes nothing else; video and audio rendered.
        auto grabberFilter = media::AddFilter(graph, CLSID_SampleGrabber, u"subpictures");
        auto grabber = grabberFilter.As<ISampleGrabber>(IID_ISampleGrabber);
        // The fields left at zero are not compared, so the major type and subtype alone decide
        // what the grabber takes.
        AM_MEDIA_TYPE partial{};
        partial.majortype = MEDIATYPE_Video;
        partial.subtype = MEDIASUBTYPE_DVD_SUBPICTURE;
        grabber->SetMediaType(&partial);
        grabber->SetCallback(&collector, 0);
        auto sink = media::AddFilter(graph, CLSID_NullRenderer, u"subpicture sink");
        ASSERT_EQ(media::Link(graph, splitter.Get(), 2, grabberFilter.Get(), 0, true), S_OK);
        ASSERT_EQ(media::Link(graph, grabberFilter.Get(), 0, sink.Get(), 0, true), S_OK);
        // Video and audio go through whatever decoders and renderers the graph finds, so the
        // subpictures are delivered while the other two streams flow as well.
        for (int pin : {0, 1}) {
            IPin* out = PinOf(splitter.Get(), PINDIR_OUTPUT, pin);
            EXPECT_EQ(graph->Render(out), S_OK);
            out->Release();
        }
        // Completion waits for every renderer, the subpicture sink included, so both units have
        // passed the grabber by then.
        EXPECT_EQ(media::RunToEnd(graph), EC_COMPLETE);
        grabber->SetCallback(nullptr, 0);
    }
    graph->Release();

    // A unit split over several samples, or two joined in one, already fails on this count.
    ASSERT_EQ(collector.units.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Unit& unit = collector.units[i];
        EXPECT_NEAR(double(unit.start) / 1e7, expected[i].first, 0.002);
        ASSERT_EQ(unit.bytes.size(), expected[i].second);
        // A whole unit: it starts with its own size.
        ASSERT_GE(unit.bytes.size(), 2u);
        // The size is a 16-bit number with the high byte first: 0x05 0xDC is 1500.
        EXPECT_EQ(size_t(unit.bytes[0] << 8 | unit.bytes[1]), unit.bytes.size());
    }
    // The loop above compares with ffprobe only; this ties the time to the start written in the
    // recipe. The margin of 0.05 s is a little more than one 40 ms frame.
    EXPECT_NEAR(double(collector.units[0].start) / 1e7, 0.2, 0.05) << "shown from 0.2 s of the title";
}
