/*
 * Ties the encoder's C entry points to the program's picture and output file through one
 * process-wide record. LoadStillEncoder fills the block through the library's init entry and must
 * come before the encode calls, which answer -1 while no entry is bound. The planes and the file
 * are published before encoding, because the callbacks get neither as arguments and look them up
 * in the record.
 */
#include "disc/StillEncoderLibrary.h"

#include "disc/DiscLog.h"

#include "foundation/DebugTrace.h"
#include "platform/win32/Modules.h"

#include <string>

namespace {

const char* const LibraryName = "z2o_vur.dll";

typedef int (*InitEntry)(uint8_t*);
typedef int (*EncodeEntry)(uint8_t*);
typedef int (*GroupEntry)(uint8_t*);
typedef void (*FinishEntry)(uint8_t*);

struct EncoderState {
    HMODULE library = nullptr;
    InitEntry init = nullptr;
    EncodeEntry encode = nullptr;
    GroupEntry group = nullptr;
    FinishEntry finish = nullptr;
    FILE* output = nullptr;
    const uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
    int width = 0, height = 0;
};

EncoderState& State() {
    static EncoderState state;
    return state;
}

} // namespace

void StillEncoderError(const char* text) {
    DbgWrite(DBG_ERROR, 0, "%s", text);
    StillLog.Write(tlx::LogLevel::Error, text);
}

int LoadStillEncoder(uint8_t* block) {
    EncoderState& s = State();
    // The library is loaded once, but init runs on each call, so every new block gets filled.
    if (!s.library) {
        s.library = LoadLibrary(LibraryName);
        if (!s.library) {
            // Reported and failed: the program goes on without the still.
            StillEncoderError((std::string(LibraryName) + " not found!").c_str());
            return -1;
        }
        s.init = reinterpret_cast<InitEntry>(GetProcAddress(s.library, "z2o_VuroderInit"));
        s.encode = reinterpret_cast<EncodeEntry>(GetProcAddress(s.library, "z2o_Vurode"));
        s.group = reinterpret_cast<GroupEntry>(GetProcAddress(s.library, "z2o_VurodeGop"));
        s.finish = reinterpret_cast<FinishEntry>(GetProcAddress(s.library, "z2o_VuroderFinish"));
    }
    if (!s.init) {
        StillEncoderError((std::string("incorrect ") + LibraryName + "!").c_str());
        return -1;
    }
    const int version = s.init(block);
    if (version <= 3500)
        DbgWrite(DBG_ERROR, 0, "z2o_vuroder version too old (%d)!", version);
    return 0;
}

void UnloadStillEncoder() {
    EncoderState& s = State();
    if (s.library)
        FreeLibrary(s.library);
    // With the entries cleared, a later encode call answers -1 instead of jumping into unmapped
    // code, and the next load binds them afresh. Planes and output file stay published.
    s.library = nullptr;
    s.init = nullptr;
    s.encode = nullptr;
    s.group = nullptr;
    s.finish = nullptr;
}

bool StillEncoderLoaded() {
    return State().library != nullptr;
}

int StillEncoderEncode(uint8_t* block) {
    return State().encode ? State().encode(block) : -1;
}
int StillEncoderEncodeGroup(uint8_t* block) {
    return State().group ? State().group(block) : -1;
}
void StillEncoderEnd(uint8_t* block) {
    if (State().finish)
        State().finish(block);
}

void PublishStillPlanes(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width, int height) {
    // Just the pointers are kept, so the three buffers must outlive the encoding that reads them.
    EncoderState& s = State();
    s.y = y;
    s.cb = cb;
    s.cr = cr;
    s.width = width;
    s.height = height;
}

void PublishStillOutput(FILE* file) {
    State().output = file;
}

int StillFrameSupplierCallback(uint8_t*, int, int16_t* y, int16_t* cb, int16_t* cr) {
    const EncoderState& s = State();
    if (!s.y)
        return -1;
    for (size_t i = 0; i < size_t(s.width) * s.height; ++i)
        y[i] = s.y[i];
    // The top-left sample of each 2 x 2 block.
    for (int r = 0; r < s.height / 2; ++r)
        for (int c = 0; c < s.width / 2; ++c) {
            // In a 704-wide picture r = 1, c = 2 reads index 2 * 704 + 4 = 1412 and writes 352 + 2
            // = 354. An odd last row or column gives no chroma sample.
            const size_t from = size_t(2 * r) * s.width + 2 * c, to = size_t(r) * (s.width / 2) + c;
            cb[to] = s.cb[from];
            cr[to] = s.cr[from];
        }
    return 0;
}

size_t StillOutputWriterCallback(void*, const void* data, size_t size, size_t count) {
    FILE* out = State().output;
    // Without a file the full count is returned, so the library takes the data as written and it
    // is dropped.
    return out ? std::fwrite(data, size, count, out) : count;
}
