// Source files the conversion tests make with FFmpeg from a test picture and a tone: one recipe per
// file (picture, sound, length, codecs), each made once per machine and cached by its recipe; and
// copies of them broken off part-way.
#pragma once

#include "tests/support/TestMedia.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace convtest {

inline std::string Quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

struct SourceRecipe {
    std::string file;    // its name; the ending chooses the container
    std::string picture; // the lavfi picture source with its filters ("testsrc2=size=...:rate=...")
    std::string sound;   // the sine source's options
    double seconds;
    std::string codecs; // the rest of FFmpeg's command line
    // Stored on its side, with the turn that shows it upright in its metadata, as a phone keeps a
    // portrait clip (`picture` ends turned).
    bool turned = false;
};

// The file of the recipe, made at the first call on this machine.
inline std::filesystem::path MadeSource(const SourceRecipe& r) {
    std::ostringstream make;
    make << "ffmpeg -nostdin -v error -y -f lavfi -i " << r.picture << " -f lavfi -i sine=" << r.sound << " -t "
         << r.seconds << " " << r.codecs << " ";
    const std::string command = make.str();
    const auto made = [&](const std::filesystem::path& work) {
        if (!r.turned) {
            testsupport::runTool({"ffmpeg"}, command + Quoted(work / r.file));
            return;
        }
        testsupport::runTool({"ffmpeg"}, command + Quoted(work / "stored.mp4"));
        testsupport::runTool({"ffmpeg"}, "ffmpeg -nostdin -v error -y -i " + Quoted(work / "stored.mp4") +
                                             " -c copy -metadata:s:v:0 rotate=90 " + Quoted(work / r.file));
    };
    return testsupport::cachedMedia(command + r.file + (r.turned ? " turned" : ""), made) / r.file;
}

// A black picture at `rate` that flashes white at one second, with silence that beeps at one second:
// the two meet in a file whose sound keeps with its picture. `filters` follow the flash on the picture
// (a variable rate...), `codecs` name the file's codecs.
inline SourceRecipe SyncRecipe(const std::string& file, const std::string& rate, const std::string& codecs,
                               const std::string& filters = "") {
    return {file, "color=c=black:size=160x120:rate=" + rate, "frequency=1000:sample_rate=48000", 2.5,
            "-vf \"drawbox=color=white:t=fill:enable='between(t,1,1.1)'" + (filters.empty() ? "" : "," + filters) +
                "\" -af \"volume=0:enable='lt(t,1)+gt(t,1.3)'\" " + codecs};
}

// A copy of the file broken off after `bytes`, as a download or a copy that stopped leaves it.
inline std::filesystem::path CutCopy(const std::filesystem::path& whole, uintmax_t bytes,
                                     const std::filesystem::path& cut) {
    std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, bytes);
    return cut;
}

// Where the file's bytes first hold the marker; its size when they do not.
inline uintmax_t OffsetOf(const std::filesystem::path& file, const std::string& marker) {
    const std::vector<uint8_t> bytes = testsupport::readBytes(file);
    const std::vector<uint8_t> wanted(marker.begin(), marker.end());
    return static_cast<uintmax_t>(std::search(bytes.begin(), bytes.end(), wanted.begin(), wanted.end()) -
                                  bytes.begin());
}

} // namespace convtest
