/*
 * Draws title buttons onto a menu picture and encodes the picture as an MPEG still, trying to keep
 * it below a byte limit where the format has one. Buttons must be drawn before encoding, which
 * converts the pixels as they stand. The colour planes and the open output file are published
 * before the encoder runs and withdrawn afterwards, while its settings travel in a block of values
 * at fixed byte offsets. Limited formats are retried step by step until an attempt fits, and VCD
 * and SVCD results are then multiplexed.
 */
#include "disc/MenuStillPicture.h"
#include "resources/resource.h"

#include "disc/MenuButtonLayout.h"
#include "disc/StillEncoderLibrary.h"
#include "platform/mfc/ComponentLog.h"
#include "foundation/DebugTrace.h"
#include "foundation/FileHelpers.h"
#include "mpeg/MplexDriver.h"
#include "maker/libraries/StillEncoderBlock.h"
#include "platform/win32/CRuntime.h"

#include <cstring>
#include <string>

namespace {

// Type 3, for example, is MPEG-2 at 25 frames and 2,100,000 bits per second and has to stay below
// 229,376 bytes. A zero limit means one attempt; a zero multiplexer format leaves the encoded
// video as the final result.
const MenuStillFormat formats[] = {
    {1, 1, 25000, 1152000, 40960, mpdx::MuxFormatVcdStill},
    {2, 1, 29970, 1152000, 40960, mpdx::MuxFormatVcdStill},
    {3, 2, 25000, 2100000, 229376, mpdx::MuxFormatSvcdStill},
    {4, 2, 29970, 2100000, 229376, mpdx::MuxFormatSvcdStill},
    {5, 2, 25000, 8000000, 0, 0},
    {6, 2, 29970, 8000000, 0, 0},
};

constexpr int StepCount = 32;

// Writes over a block that LoadStillEncoder has already received, so it has to run after that call
// and before encoding.
void SetBlock(uint8_t* block, const MenuStillFormat& f, int width, int height, bool limited, int step) {
    using namespace maker;
    // Pairs of byte offset and 32-bit value. The chroma planes are half the size each way: 704 x
    // 576 gives 352 x 288.
    const std::pair<int, int32_t> fields[] = {{16, 0},
                                              {20, 0},
                                              {StillStreamKind, f.mpegKind},
                                              {StillBitRate, f.bitRate},
                                              {52, 1},
                                              {56, 0},
                                              {68, 1},
                                              {StillMode, limited ? 3 : 0},
                                              {92, 1},
                                              {96, 0},
                                              {108, 1},
                                              {120, 1},
                                              {StillWidth, width},
                                              {StillHeight, height},
                                              {StillChromaWidth, width / 2},
                                              {StillChromaHeight, height / 2},
                                              {156, 0},
                                              {StillFrameRate, f.frameRate}};
    for (const auto& [offset, value] : fields)
        StillSet(block, offset, value);
    StillSetPointer<StillFrameSupplier>(block, StillSupplier, StillFrameSupplierCallback);
    StillSetPointer<StillOutputWriter>(block, StillWriter, StillOutputWriterCallback);
    if (limited)
        StillSet(block, StillStep, step);
}

// A block without a state pointer counts as having no more groups, which ends the encoding loop.
bool MoreGroups(const uint8_t* block) {
    const uint8_t* state = maker::StillGetPointer<const uint8_t*>(block, maker::StillState);
    return state && maker::StillGet(state, maker::StillStateMoreGroups) != 0;
}

// One encoding into the video file: 0, -1 encoder failure, -2 the file cannot be created.
int EncodeOnce(uint8_t* block, const char* videoPath) {
    FILE* out = _fsopen(videoPath, "wb", _SH_DENYNO);
    if (!out)
        return -2;
    PublishStillOutput(out);
    int result = -1;
    // An exception becomes -1 here, so the encoder is still ended and the file closed below.
    try {
        result = StillEncoderEncode(block);
        while (result == 0 && MoreGroups(block))
            result = StillEncoderEncodeGroup(block);
    } catch (...) {
        result = -1;
    }
    StillEncoderEnd(block);
    // Withdrawn before fclose, so that no closed file stays published.
    PublishStillOutput(nullptr);
    // Buffered bytes may reach the disk only on closing, so a failed close fails the encoding too.
    const bool closed = std::fclose(out) == 0;
    return result == 0 && closed ? 0 : -1;
}

// Gives an empty vector when the file cannot be opened; EncodeMenuStill takes empty as having no
// attempt to fall back on.
std::vector<uint8_t> ReadWhole(const char* path) {
    std::vector<uint8_t> bytes;
    if (FILE* in = _fsopen(path, "rb", _SH_DENYNO)) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(in);
    }
    return bytes;
}

bool WriteWhole(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* out = _fsopen(path, "wb", _SH_DENYNO);
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands first in the condition so that the file is closed even after a short write.
    return std::fclose(out) == 0 && written;
}

} // namespace

// The result points into the constant table, so callers never free it; an unknown type gives null.
const MenuStillFormat* FindMenuStillFormat(int type) {
    for (const MenuStillFormat& f : formats)
        if (f.type == type)
            return &f;
    return nullptr;
}

int MenuStillPicture::DrawButtons(std::vector<MenuButtonEntry> entries) {
    const int n = static_cast<int>(entries.size());
    for (int i = 0; i < n; ++i) {
        RECT button;
        // With 11 entries the first call already fails, so nothing is drawn and the result is
        // still 0.
        if (!MenuButtonRect(n, i, button, Height()))
            break; // only 1 to 10 titles have places
        const MenuButtonEntry& entry = entries[i];
        if (entry.thumbnail) {
            HGDIOBJ previous = SelectObject(dc, bitmap);
            const int width = button.right - button.left, height = button.bottom - button.top;
            entry.thumbnail->Draw(dc, button.left, button.top, width, height, 0, PixelAspect() * width / height);
            // Takes the picture's bitmap out of the device context again, as GDI lets a bitmap be
            // selected into only one at a time.
            SelectObject(dc, previous);
        } else {
            DbgWrite(DBG_ERROR, 0, "No Thumbnail DIB");
        }
        RECT label{button.left, 0, button.right, 0};
        // A name wider than its button keeps its start and ends in an ellipsis.
        UINT format = DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS;
        // Up to 5 titles have their names above the buttons. From 6 on, the first n / 2 have them
        // above and the rest below: with 7 titles, indexes 0 to 2 are above and 3 to 6 below.
        if (n < 6 || i < n / 2) {
            label.top = button.top - 64;
            label.bottom = button.top - 8;
            format |= DT_BOTTOM;
        } else {
            label.top = button.bottom + 8;
            label.bottom = button.bottom + 64;
        }
        if (entry.font)
            DrawText(label, entry.size, entry.name.substr(0, 255).c_str(), *entry.font, entry.colour, format);
    }
    return 0;
}

int MenuStillPicture::EncodeMenuStill(const char* videoPath, const char* muxPath, mpdx::MplexProgress progress) {
    const MenuStillFormat* format = FindMenuStillFormat(type);
    if (!format || !videoPath || !*videoPath)
        return -1;
    // Converted once, as every attempt encodes the same planes. They must outlive the loop, which
    // uses them through the published pointers.
    StillPicture planes(*this, KindYCbCr);
    PublishStillPlanes(planes.YPlane(), planes.CbPlane(), planes.CrPlane(), planes.Width(), planes.Height());
    const bool limited = format->sizeLimit != 0;
    std::vector<uint8_t> smallest;
    bool fitted = !limited;
    int result = 0;
    // Formats without a limit leave after step 0; the others go through steps 0 to 31 until one
    // fits.
    for (int step = 0; step < StepCount; ++step) {
        if (progress && progress(step, StepCount) != 0) {
            result = kStillStopped;
            break;
        }
        // Each attempt starts from a zeroed block, so no setting or state carries over from the
        // step before.
        uint8_t block[maker::StillBlockSize] = {};
        if (LoadStillEncoder(block) != 0) {
            result = -1;
            break;
        }
        SetBlock(block, *format, width, height, limited, step);
        result = EncodeOnce(block, videoPath);
        if (result != 0 || !limited)
            break;
        ULONGLONG size = 0;
        if (FileSize64(videoPath, &size) < 0) {
            result = -1;
            break;
        }
        // The limit itself is too large: a file of exactly 40960 bytes does not fit a limit of
        // 40960.
        if (size < format->sizeLimit) {
            fitted = true;
            break;
        }
        // No attempt fitted yet: the smallest is kept in case none does.
        if (smallest.empty() || size < smallest.size())
            smallest = ReadWhole(videoPath);
    }
    // Failures inside the loop break rather than return, so they pass here and the pointers are
    // withdrawn before the planes go out of scope.
    PublishStillPlanes(nullptr, nullptr, nullptr, 0, 0);
    if (result != 0) {
        // Only -1 is reported as an error here; -2 and a stop go back to the caller without a
        // message.
        if (result == -1)
            StillEncoderError(ResourceFormat(IDS_MENU_STILL_COULD_NOT_ENCODED, "The menu still could not be encoded"));
        return result;
    }
    if (!fitted) {
        StillEncoderError(ResourceText(IDS_MENU_STILL_STAYS_ABOVE_BYTES,
                                       "The menu still stays above %s bytes at every step; the smallest attempt "
                                       "(%s bytes) is kept",
                                       std::to_string(format->sizeLimit).c_str(),
                                       std::to_string(smallest.size()).c_str()));
        // Every attempt overwrites the same file, which now holds the last one, so the smallest is
        // written back from memory. Being over the limit is reported but does not fail the call.
        if (smallest.empty() || !WriteWhole(videoPath, smallest))
            return -1;
    }
    if (format->muxFormat) {
        const std::string muxedPath = muxPath && *muxPath ? std::string(muxPath) : std::string(videoPath) + ".mpg";
        const int muxed =
            m_multiplexer.muxFiles(muxedPath.c_str(), videoPath, nullptr, format->muxFormat, 0, 0, 0, progress);
        // A stop during multiplexing gives the same result as one between attempts, without an
        // error message.
        if (muxed == mpdx::MuxStopped)
            return kStillStopped;
        if (muxed != 0) {
            StillEncoderError(
                ResourceFormat(IDS_MENU_STILL_COULD_NOT_MULTIPLEXED, "The menu still could not be multiplexed"));
            return -1;
        }
    }
    UnloadStillEncoder();
    return 0;
}
