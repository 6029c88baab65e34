/* The program-stream demultiplexer as other programs call it (libmpegdemux.so).
 *
 * Each function copies the payload of chosen streams of an MPEG-1 or MPEG-2 program stream
 * (also a DVD VOB file) into one elementary-stream file per stream, writes a report to
 * standard output, and returns 0 on success and 1 on failure.  Paths are Linux paths, or the
 * program's own Windows-form paths.  One run at a time per process. */
#ifndef TLX_MPEGDEMUX_H
#define TLX_MPEGDEMUX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define MPEGDEMUX_API __attribute__((visibility("default")))
#else
#define MPEGDEMUX_API
#endif

/* One requested output.  A list is linked through `next` (null ends it); at most 10 tracks. */
typedef struct DemuxTrack {
    /* Counted like a command line (program, input, stream, output, substream):
     * 2 or less: count the stream only, write nothing; 3: refused (no output name);
     * 4: write the stream into outputFile; 5 or more: also honour `substream`, and split
     * private stream 1 into substreams for the whole run. */
    int32_t argCount;
    int32_t streamId;  /* PES stream id 0..255: 0xE0 first video, 0xC0 first MPEG audio, 0xBD private 1 */
    int32_t substream; /* private-stream-1 substream id 0..255; negative: the whole payload */
    const char* outputFile;
    struct DemuxTrack* next;
} DemuxTrack;

/* Called with (percent done, 100) as the input is read; the result is not used. */
typedef int (*DemuxProgress)(int percent, int total);

/* Demultiplexes `input` into the files of the track list (may be null: report only).
 * Private stream 1 is split into substreams when the input's extension is ".vob" (any case)
 * or a track has argCount 5 or more; an AC-3 substream (0x80..0x8F) is written without its
 * 4-byte substream header.  Every track receives its own stream (and substream), also when
 * several tracks ask for the same stream id. */
MPEGDEMUX_API int mpegdemuxtracks(const char* input, DemuxTrack* tracks, DemuxProgress progress);

/* One track from texts: the stream and substream ids as "0x.." hexadecimal or decimal, a decimal
 * one possibly negative (substream null or negative: whole payload). */
MPEGDEMUX_API int mpegdemux1(int argCount, const char* input, const char* streamId, const char* output,
                             const char* substreamId, DemuxProgress progress);

/* The first video stream (0xE0) and the first MPEG audio stream (0xC0), in two passes. */
MPEGDEMUX_API int mpegdemux(const char* input, const char* videoOutput, const char* audioOutput);

/* As mpegdemux; `number` is passed as the audio pass's substream id and has no effect on 0xC0. */
MPEGDEMUX_API int mpegdemux2(const char* input, const char* videoOutput, const char* audioOutput, int number);

/* One stream; the substream id applies to private stream 1 of ".vob" inputs. */
MPEGDEMUX_API int mpegdemux_audio(const char* input, const char* output, int streamId, int substreamId);

#ifdef __cplusplus
}
#endif

#endif /* TLX_MPEGDEMUX_H */
