// The still-picture encoder library (z2o_vur), loaded by name on first use, and the program-wide
// encoding state its callbacks read: the open output file and the published picture planes.
// One still is encoded at a time in the process.
#pragma once

#include <cstdint>
#include <cstdio>

// An encoder error: to the trace and, as a "still" line of the log sink, to the program's log.
void StillEncoderError(const char* text);

// Loads the library if needed and lets it fill the block: 0, or -1 (reported) when the library
// or its initialisation entry is missing.
int LoadStillEncoder(uint8_t* block);
void UnloadStillEncoder();
bool StillEncoderLoaded();

// The entry points of the loaded library; -1 when it has none.
int StillEncoderEncode(uint8_t* block);
int StillEncoderEncodeGroup(uint8_t* block);
void StillEncoderEnd(uint8_t* block);

// What the frame supplier and the output writer use.
void PublishStillPlanes(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width, int height);
void PublishStillOutput(FILE* file);

// The callbacks handed to the library in the block.
int StillFrameSupplierCallback(uint8_t* block, int unused, int16_t* y, int16_t* cb, int16_t* cr);
size_t StillOutputWriterCallback(void* unused, const void* data, size_t size, size_t count);
