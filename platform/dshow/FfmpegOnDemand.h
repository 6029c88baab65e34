#pragma once
// FFmpeg's libraries are loaded when the program first calls one of their functions, not at its
// start: with their codec and network libraries they are over a hundred shared objects, most of a
// start's loading and relocation time, and the first window needs none of them. Every FFmpeg
// function the program calls goes through a small entry of its own (FfmpegOnDemand.S) that loads
// the libraries on its first call and then jumps straight to FFmpeg's function.

#include <span>
#include <string>

namespace tlx::dshow {

// Runs `action` once FFmpeg's libraries are loaded: at once when they already are, else right after
// they load, before the call that loaded them reaches FFmpeg. Actions run in the order given.
void WhenFfmpegLoads(void (*action)());

// Whether FFmpeg's libraries have been loaded into this process.
bool FfmpegLoaded();

// Loads FFmpeg's libraries now, where they are not in yet, and runs the waiting actions. False, with the
// loader's words naming the library, where one cannot be loaded: the program says so and ends, instead
// of ending at its first call to FFmpeg.
bool LoadFfmpeg(std::string* error);

// Loads the shared libraries `names` in order into `handles` (as many); false with the loader's words at
// the first that cannot be loaded.
bool LoadLibraries(std::span<const char* const> names, void** handles, std::string* error);

} // namespace tlx::dshow
