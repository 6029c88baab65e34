// A splitter's video pin tells the shape of its stream's pictures (its display aspect and the turn
// that shows it upright) as the file reading does, so that a conversion needs not open the file again;
// its sound pin has no shape to tell.
#include "MediaFiles.h"

#include "tests/support/TestMedia.h"

#include "platform/dshow/PictureShapeSource.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <gtest/gtest.h>

using namespace tlx::dshow;
using fake::PinOf;
using media::MediaGraphTest;

namespace {

// Stored on its side in pixels twice as wide as high, with the turn a phone keeps in the file.
std::string TurnedClip() {
    const std::string recipe = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i "
                               "sine=sample_rate=48000 -t 0.2 -vf setsar=2 -c:v mpeg4 -c:a aac stored.mp4 && "
                               "ffmpeg -nostdin -v error -y -i stored.mp4 -c copy -metadata:s:v:0 rotate=90 turned.mp4";
    const auto folder = testsupport::cachedMedia(recipe, [&](const testsupport::fs::path& work) {
        testsupport::runTool({"ffmpeg"}, "cd '" + work.string() + "' && " + recipe + " && rm stored.mp4");
    });
    return (folder / "turned.mp4").string();
}

} // namespace

TEST_F(MediaGraphTest, ASplittersVideoPinTellsThePicturesShape) {
    const std::string file = TurnedClip();
    const PictureShape read = ReadPictureShape(file);
    ASSERT_TRUE(read.Known());
    EXPECT_NE(read.rotation, 0);
    EXPECT_EQ(read.aspectX * 8, read.aspectY * 3); // 128:48 shown, turned: 3:8

    IGraphBuilder* graph = NewGraph();
    {
        IBaseFilter* source = nullptr;
        ASSERT_EQ(graph->AddSourceFilter(reinterpret_cast<LPCWSTR>(media::Ole(file).c_str()), nullptr, &source), S_OK);
        auto splitter = media::AddFilter(graph, CLSID_MediaSplitter, u"splitter");
        ASSERT_EQ(media::Link(graph, source, 0, splitter.Get(), 0), S_OK);
        source->Release();
        int videos = 0, sounds = 0;
        for (int i = 0; IPin* pin = PinOf(splitter.Get(), PINDIR_OUTPUT, i); ++i) {
            AM_MEDIA_TYPE mt{};
            ASSERT_EQ(pin->ConnectionMediaType(&mt), VFW_E_NOT_CONNECTED);
            IEnumMediaTypes* types = nullptr;
            AM_MEDIA_TYPE* first = nullptr;
            ASSERT_EQ(pin->EnumMediaTypes(&types), S_OK);
            ASSERT_EQ(types->Next(1, &first, nullptr), S_OK);
            const bool video = first->majortype == MEDIATYPE_Video;
            DeleteMediaType(first);
            types->Release();
            IPictureShapeSource* shape = nullptr;
            const HRESULT hr = pin->QueryInterface(IID_IPictureShapeSource, reinterpret_cast<void**>(&shape));
            if (video) {
                ++videos;
                ASSERT_EQ(hr, S_OK);
                PictureShape told;
                EXPECT_EQ(shape->GetPictureShape(&told), S_OK);
                EXPECT_EQ(told.rotation, read.rotation);
                EXPECT_EQ(told.aspectX, read.aspectX);
                EXPECT_EQ(told.aspectY, read.aspectY);
                shape->Release();
            } else {
                ++sounds;
                EXPECT_EQ(hr, E_NOINTERFACE);
                EXPECT_EQ(shape, nullptr);
            }
            pin->Release();
        }
        EXPECT_EQ(videos, 1);
        EXPECT_EQ(sounds, 1);
    }
    graph->Release();
}
