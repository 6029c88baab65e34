// Media-type helpers, allocator and sample rules, and the error texts of the layer.
#include "platform/com/ComApi.h"
#include "platform/dshow/Allocator.h"
#include "platform/dshow/AvTypes.h"
#include "platform/dshow/Errors.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/SamplePacket.h"
#include "platform/dshow/Uuids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

using tlx::dshow::CMemAllocator;

// The live object count is taken before anything is created and compared at the end, so a
// reference leaked by the copy or by its deletion shows up as a difference.
TEST(MediaType, CopyAndFreeFollowThePlatformRules) {
    long live = tlx::com::LiveObjects();
    VIDEOINFOHEADER vih{};
    vih.bmiHeader.biWidth = 720;
    vih.AvgTimePerFrame = 400000;
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = sizeof vih;
    // The format block is a local variable here, so this type must never go through FreeMediaType;
    // only the copy owns a block that can be freed.
    mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
    mt.pUnk = static_cast<IMemAllocator*>(new CMemAllocator);
    AM_MEDIA_TYPE* copy = CreateMediaType(&mt);
    ASSERT_NE(copy, nullptr);
    // The copy has its own block with equal bytes, while pUnk is shared and counted once more.
    EXPECT_NE(copy->pbFormat, mt.pbFormat);
    EXPECT_EQ(std::memcmp(copy->pbFormat, &vih, sizeof vih), 0);
    EXPECT_EQ(copy->pUnk->AddRef(), 3u); // ours, the copy's, this one
    copy->pUnk->Release();
    DeleteMediaType(copy);
    // Reaching 0 shows that DeleteMediaType gave back the reference the copy held, leaving ours as
    // the last.
    EXPECT_EQ(mt.pUnk->Release(), 0u);
    EXPECT_EQ(tlx::com::LiveObjects(), live);

    // A block with cbFormat 0 is not copied and not freed.
    AM_MEDIA_TYPE empty{};
    BYTE stray = 0;
    empty.pbFormat = &stray;
    AM_MEDIA_TYPE out{};
    ASSERT_EQ(CopyMediaType(&out, &empty), S_OK);
    EXPECT_EQ(out.pbFormat, nullptr);
    FreeMediaType(empty); // must not free &stray
    // The pointer is cleared even though there was no block to free, so the type holds no stale
    // address afterwards.
    EXPECT_EQ(empty.pbFormat, nullptr);
}

// A GUID_NULL field in the partial type matches whatever the full type has there; a field that is
// set must be equal. The RGB24 row fails on its subtype although the major type agrees. Only the
// row that names major type, subtype and format counts as complete.
TEST(MediaType, PartialTypesMatchWildcards) {
    AM_MEDIA_TYPE full{MEDIATYPE_Video, MEDIASUBTYPE_YV12, TRUE, FALSE, 0, FORMAT_VideoInfo, nullptr, 0, nullptr};
    struct Case {
        GUID major, sub, format;
        bool matches, complete;
    } cases[] = {
        {GUID_NULL, GUID_NULL, GUID_NULL, true, false},
        {MEDIATYPE_Video, GUID_NULL, GUID_NULL, true, false},
        {MEDIATYPE_Audio, GUID_NULL, GUID_NULL, false, false},
        {MEDIATYPE_Video, MEDIASUBTYPE_YV12, FORMAT_VideoInfo, true, true},
        {MEDIATYPE_Video, MEDIASUBTYPE_RGB24, GUID_NULL, false, false},
    };
    for (const Case& c : cases) {
        AM_MEDIA_TYPE partial{c.major, c.sub, FALSE, FALSE, 0, c.format, nullptr, 0, nullptr};
        EXPECT_EQ(tlx::dshow::MatchesPartial(full, partial), c.matches);
        EXPECT_EQ(tlx::dshow::IsComplete(partial), c.complete);
    }
}

// The allocator has a single buffer of 100 bytes, so one sample held by the test is enough to
// exhaust it. The steps depend on order: properties before Commit, Commit before GetBuffer, and no
// change of properties once committed.
TEST(Allocator, SamplesReturnToTheirAllocatorAndDecommitWakesWaiters) {
    long live = tlx::com::LiveObjects();
    IMemAllocator* alloc = new CMemAllocator;
    ALLOCATOR_PROPERTIES want{1, 100, 1, 0}, got{};
    EXPECT_EQ(alloc->Commit(), VFW_E_SIZENOTSET);
    // An alignment has to be a power of two, which 3 is not.
    ALLOCATOR_PROPERTIES badAlign{1, 100, 3, 0};
    EXPECT_EQ(alloc->SetProperties(&badAlign, &got), VFW_E_BADALIGN);
    ASSERT_EQ(alloc->SetProperties(&want, &got), S_OK);
    IMediaSample* s = nullptr;
    EXPECT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(alloc->Commit(), S_OK);
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(s->GetSize(), 100);
    EXPECT_EQ(alloc->SetProperties(&want, &got), VFW_E_ALREADY_COMMITTED);
    IMediaSample* none = nullptr;
    // The only buffer is out, so without AM_GBF_NOWAIT this call would block the test for good.
    EXPECT_EQ(alloc->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    REFERENCE_TIME a = 5, b = 0;
    EXPECT_EQ(s->GetTime(&a, &b), VFW_E_SAMPLE_TIME_NOT_SET);
    // The limit is the size of the buffer: 100 bytes would fit, 101 do not.
    EXPECT_EQ(s->SetActualDataLength(101), VFW_E_BUFFER_OVERFLOW);
    s->SetTime(&a, nullptr);
    EXPECT_EQ(s->GetTime(&a, &b), VFW_S_NO_STOP_TIME);
    // A sample with a start but no stop reports a stop one unit after the start, 5 + 1 = 6. This
    // relies on the failed GetTime above having left a at 5.
    EXPECT_EQ(b, 6);
    s->Release(); // back to the free list
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
    EXPECT_EQ(s->GetTime(&a, &b), VFW_E_SAMPLE_TIME_NOT_SET); // handed out clean
    // A thread waiting for a buffer is woken by Decommit and told so.
    HRESULT waited = S_OK;
    // The test still holds the only buffer, so this call has to wait. If the thread only gets
    // going after Decommit, GetBuffer finds the allocator uncommitted and returns the same code,
    // so no sleep is needed to line the two up.
    std::thread waiter([&] {
        IMediaSample* more = nullptr;
        waited = alloc->GetBuffer(&more, nullptr, nullptr, 0);
    });
    // Decommit while a sample is out: the allocator lives until it comes back.
    alloc->Decommit();
    // The join comes before the read of waited, which the other thread writes without a lock.
    waiter.join();
    EXPECT_EQ(waited, VFW_E_NOT_COMMITTED);
    // The one reference left belongs to the sample that is still out. Releasing that sample then
    // ends the allocator too, which the live object count confirms.
    EXPECT_EQ(alloc->Release(), 1u);
    s->Release();
    EXPECT_EQ(tlx::com::LiveObjects(), live);
}

// A sample carrying a demuxed packet reads as the packet's bytes, and gives its reference back when
// the sample goes back to its allocator, not when the allocator is freed.
TEST(Allocator, ASampleCarryingAPacketReadsAsItsBytesUntilItGoesBack) {
    IMemAllocator* alloc = new CMemAllocator;
    ALLOCATOR_PROPERTIES want{1, 100, 1, 0}, got{};
    ASSERT_EQ(alloc->SetProperties(&want, &got), S_OK);
    ASSERT_EQ(alloc->Commit(), S_OK);
    uint8_t bytes[5] = {'b', 'y', 't', 'e', 's'};
    // The bytes are a local array, so the buffer's free callback releases no memory and just sets
    // this flag. It runs when the last reference to the packet's buffer goes.
    bool freed = false;
    AVPacket* packet = av_packet_alloc();
    packet->buf = av_buffer_create(
        bytes, sizeof bytes, [](void* opaque, uint8_t*) { *static_cast<bool*>(opaque) = true; }, &freed, 0);
    // Creating the buffer does not fill in the packet's own data and size, so they are set here.
    packet->data = bytes;
    packet->size = sizeof bytes;
    IMediaSample* s = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    ASSERT_TRUE(tlx::dshow::AttachPacket(s, packet));
    av_packet_free(&packet); // the sample's reference is the only one left
    BYTE* data = nullptr;
    ASSERT_EQ(s->GetPointer(&data), S_OK);
    // The same address, not just equal bytes: the sample points into the packet and nothing was
    // copied.
    EXPECT_EQ(data, bytes);
    EXPECT_FALSE(freed);
    s->Release();
    // The allocator is still committed and referenced here, so it is the sample's return that
    // dropped the packet.
    EXPECT_TRUE(freed);
    // Handed out again, it is a plain buffer.
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(tlx::dshow::AttachedPacket(s), nullptr);
    ASSERT_EQ(s->GetPointer(&data), S_OK);
    // The sample is back on its own memory; a pointer left at the packet's bytes would refer to
    // data already given up.
    EXPECT_NE(data, bytes);
    s->Release();
    alloc->Decommit();
    alloc->Release();
}

// Name and description are looked up separately and either can be null, so a code added to the
// layer needs both, and a place in this list.
TEST(Errors, EveryReturnedCodeHasANameAndADescription) {
    for (HRESULT hr : {S_OK,
                       S_FALSE,
                       E_FAIL,
                       E_POINTER,
                       E_NOINTERFACE,
                       E_OUTOFMEMORY,
                       E_INVALIDARG,
                       E_NOTIMPL,
                       E_ABORT,
                       REGDB_E_CLASSNOTREG,
                       CLASS_E_NOAGGREGATION,
                       MK_E_SYNTAX,
                       STG_E_FILENOTFOUND,
                       STG_E_FILEALREADYEXISTS,
                       STG_E_WRITEFAULT,
                       VFW_E_CANNOT_CONNECT,
                       VFW_E_CANNOT_RENDER,
                       VFW_S_PARTIAL_RENDER,
                       VFW_S_DUPLICATE_NAME,
                       VFW_E_DUPLICATE_NAME,
                       VFW_S_STATE_INTERMEDIATE,
                       VFW_E_NOT_IN_GRAPH,
                       VFW_E_ALREADY_CONNECTED,
                       VFW_E_NOT_CONNECTED,
                       VFW_E_TYPE_NOT_ACCEPTED,
                       VFW_E_NO_ACCEPTABLE_TYPES,
                       VFW_E_INVALID_DIRECTION,
                       VFW_E_NOT_STOPPED,
                       VFW_E_WRONG_STATE,
                       VFW_E_NOT_FOUND,
                       VFW_E_TIMEOUT,
                       VFW_E_NOT_COMMITTED,
                       VFW_E_CANNOT_LOAD_SOURCE_FILTER,
                       VFW_E_INVALID_FILE_FORMAT,
                       VFW_E_INVALID_CLSID,
                       VFW_E_SAMPLE_REJECTED_EOS,
                       HRESULT_FROM_WIN32(2)}) {
        EXPECT_NE(tlx::dshow::ErrorName(hr), nullptr) << std::hex << hr;
        EXPECT_NE(tlx::dshow::ErrorDescription(hr), nullptr) << std::hex << hr;
    }
    EXPECT_STREQ(tlx::dshow::ErrorName(VFW_E_CANNOT_CONNECT), "VFW_E_CANNOT_CONNECT");
    // The numeric values are fixed by the platform, so they are checked as numbers and not only by
    // name.
    EXPECT_EQ(VFW_E_CANNOT_CONNECT, HRESULT(0x80040217));
    EXPECT_EQ(VFW_S_DUPLICATE_NAME, HRESULT(0x0004022D));
    char text[8];
    // With room for 8 characters the text is cut to 7 and a terminating null, and the returned
    // count leaves the null out.
    EXPECT_EQ(AMGetErrorText(E_POINTER, text, sizeof text), 7u);
    EXPECT_STREQ(text, "Invalid");
    // An unknown code gives a null name, so callers must check before printing it.
    EXPECT_EQ(tlx::dshow::ErrorName(0x12345678), nullptr);
}

TEST(Guids, PublicValuesAndFourccForm) {
    // The first field of a media GUID in this form is a four-character code read as a
    // little-endian number: 73646976 is the bytes 76 69 64 73, "vids". The remaining fields are
    // the common tail. The next two GUIDs do not follow this form and are compared whole.
    EXPECT_EQ(tlx::com::GuidToString(MEDIATYPE_Video), "{73646976-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(tlx::com::GuidToString(FORMAT_MPEG2_VIDEO), "{E06D80E3-DB46-11CF-B4D1-00805F6CBBEA}");
    EXPECT_EQ(tlx::com::GuidToString(CLSID_NullRenderer), "{C1F400A4-3F08-11D3-9F0B-006008039E37}");
    // For PCM the first field is the wave format tag, 1, instead of four characters.
    EXPECT_EQ(MEDIASUBTYPE_PCM.Data1, 1u);
}

} // namespace
