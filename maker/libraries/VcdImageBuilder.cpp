#include "maker/libraries/VcdImageBuilder.h"

#include "maker/libraries/DiscSizes.h"

#include "mpeg/MpegProbe.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace maker {
namespace {

std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string XmlUnescaped(std::string text) {
    static const std::pair<const char*, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    for (const auto& [entity, c] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), 1, c);
    return text;
}

// The value of attribute name="..." in a line of vcdxbuild's GUI output.
std::string Attribute(const std::string& line, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t start = line.find(key);
    if (start == std::string::npos)
        return {};
    const size_t from = start + key.size();
    const size_t end = line.find('"', from);
    return end == std::string::npos ? std::string() : line.substr(from, end - from);
}

std::string TwoDigits(size_t n) {
    char text[24]; // the widest size_t: 20 digits
    std::snprintf(text, sizeof text, "%02zu", n);
    return text;
}

// The disc's sectors each carry one pack of 2324 bytes. False for a program stream whose second pack
// does not begin there (one multiplexed for another medium); true for anything else, left to the image tool.
bool PacksFitSectors(const std::string& file) {
    constexpr int kPack = kVideoCdSectorBytes;
    uint8_t b[kPack + 4];
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(b), sizeof b);
    auto packAt = [&](int at) { return b[at] == 0 && b[at + 1] == 0 && b[at + 2] == 1 && b[at + 3] == 0xBA; };
    return in.gcount() < static_cast<std::streamsize>(sizeof b) || !packAt(0) || packAt(kPack);
}

// Why a stream cannot stand on the disc as a track (or, for the menu, as a still); empty when it can.
std::string NonCompliance(const std::string& file, bool svcd, bool still) {
    mpdx::SequenceHeaderInfo header{};
    const int found = mpdx::readSequenceHeader(file.c_str(), header);
    if (found <= 0 || !header.valid)
        return file + ": no MPEG video found";
    const int kind = mpdx::mpegFileKind(file.c_str());
    const int width = header.horizontalSize, height = header.verticalSize;
    const bool lines = height == 240 || height == 288 || height == 480 || height == 576;
    bool sized;
    if (still)
        sized = (width == 352 || width == 704 || (svcd && width == 480)) && lines;
    else if (svcd)
        sized = (width == 480 || width == 352) && lines;
    else
        sized = width == 352 && (height == 240 || height == 288);
    if (kind != (svcd ? 2 : 1))
        return file + (svcd ? ": an SVCD needs MPEG-2 video" : ": a VCD needs MPEG-1 video");
    if (!sized)
        return file + ": the picture size " + std::to_string(width) + "x" + std::to_string(height) +
               " is not allowed on this disc";
    if (!PacksFitSectors(file))
        return file + ": the file was not multiplexed for " + (svcd ? "an SVCD" : "a VCD") +
               ", whose sectors each take one pack of 2324 bytes";
    return {};
}

} // namespace

uint64_t VcdImageBuilder::CapacitySectors(int size) {
    return VideoCdRawSectors(size);
}

std::string VcdImageBuilder::ControlFile() const {
    std::string x = "<?xml version=\"1.0\"?>\n"
                    "<!DOCTYPE videocd PUBLIC \"-//GNU//DTD VideoCD//EN\" "
                    "\"http://www.gnu.org/software/vcdimager/videocd.dtd\">\n";
    x += std::string("<videocd xmlns=\"http://www.gnu.org/software/vcdimager/1.0/\" class=\"") +
         (svcd ? "svcd\" version=\"1.0\">\n" : "vcd\" version=\"2.0\">\n");
    x += "  <info>\n    <album-id>TALVIX</album-id>\n    <volume-count>1</volume-count>\n"
         "    <volume-number>1</volume-number>\n    <restriction>0</restriction>\n  </info>\n";
    x += std::string("  <pvd>\n    <volume-id>") + (svcd ? "SUPERVIDEOCD" : "VIDEOCD") +
         "</volume-id>\n    <system-id>CD-RTOS CD-BRIDGE</system-id>\n    <application-id/>\n"
         "    <preparer-id/>\n    <publisher-id/>\n  </pvd>\n";
    const bool menu = !menuFile.empty();
    if (menu)
        x += "  <segment-items>\n    <segment-item src=\"" + XmlEscaped(menuFile) +
             "\" id=\"segment-menu\"/>\n  </segment-items>\n";
    x += "  <sequence-items>\n";
    for (size_t i = 0; i < tracks.size(); ++i)
        x += "    <sequence-item src=\"" + XmlEscaped(tracks[i]) + "\" id=\"sequence-" + TwoDigits(i) + "\"/>\n";
    x += "  </sequence-items>\n  <pbc>\n";
    // The menu offers every track; a track returns to the menu (or plays on without one).
    const std::string back = menu ? "lid-menu" : "lid-end";
    if (menu) {
        x += "    <selection id=\"lid-menu\">\n      <bsn>1</bsn>\n      <return ref=\"lid-end\"/>\n";
        if (!tracks.empty())
            x += "      <default ref=\"lid-play-00\"/>\n";
        x += "      <wait>-1</wait>\n      <loop jump-timing=\"immediate\">1</loop>\n"
             "      <play-item ref=\"segment-menu\"/>\n";
        for (size_t i = 0; i < tracks.size(); ++i)
            x += "      <select ref=\"lid-play-" + TwoDigits(i) + "\"/>\n";
        x += "    </selection>\n";
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::string next = menu ? back : (i + 1 < tracks.size() ? "lid-play-" + TwoDigits(i + 1) : "lid-end");
        x += "    <playlist id=\"lid-play-" + TwoDigits(i) + "\">\n      <next ref=\"" + next +
             "\"/>\n      <return ref=\"" + back +
             "\"/>\n      <wait>0</wait>\n      <autowait>0</autowait>\n"
             "      <play-item ref=\"sequence-" +
             TwoDigits(i) + "\"/>\n    </playlist>\n";
    }
    x += "    <endlist id=\"lid-end\" rejected=\"true\"/>\n  </pbc>\n</videocd>\n";
    return x;
}

void VcdImageBuilder::Report(int kind, const std::string& text) {
    if (kind >= 3)
        failed = true;
    if (log)
        log(kind, text.c_str());
}

bool VcdImageBuilder::GoOn(VcdProgressCallback progress) {
    if (progress(shownDone, 1000) == 0)
        return true;
    Report(4, "image creation stopped");
    return false;
}

bool VcdImageBuilder::HandleLine(const std::string& line, VcdProgressCallback progress) {
    if (line.rfind("<progress", 0) == 0) {
        const long long position = std::atoll(Attribute(line, "position").c_str());
        const long long size = std::atoll(Attribute(line, "size").c_str());
        if (progress && size > 0) {
            // Scaled to thousandths so that large images stay within int.
            const long long done = std::clamp(position * 1000 / size, 0LL, 1000LL);
            shownDone = static_cast<int>(done);
            return GoOn(progress);
        }
        return true;
    }
    if (line.rfind("<log", 0) == 0) {
        const std::string level = Attribute(line, "level");
        const size_t open = line.find('>');
        const size_t close = line.rfind("</log>");
        const std::string text = XmlUnescaped(open != std::string::npos && close != std::string::npos && close > open
                                                  ? line.substr(open + 1, close - open - 1)
                                                  : line);
        const int kind = level == "error" ? 3 : level == "warning" ? 2 : level == "debug" ? 0 : 1;
        if (kind)
            Report(kind, text);
        return true;
    }
    // Validation messages of the XML parser and anything else the tool says.
    Report(2, line);
    return true;
}

int VcdImageBuilder::Create(VcdProgressCallback progress) {
    failed = false;
    if (cueFile.empty() || binFile.empty()) {
        Report(4, "no cue or bin file name given");
        return -1;
    }
    if (tracks.empty()) {
        Report(4, "no tracks to write");
        return -1;
    }
    if (!menuFile.empty())
        if (const std::string why = NonCompliance(menuFile, svcd, true); !why.empty())
            Report(3, why);
    for (const std::string& track : tracks)
        if (const std::string why = NonCompliance(track, svcd, false); !why.empty())
            Report(3, why);
    if (failed)
        return -1;
    // The control file lives beside the bin file while the tool runs.
    const std::string control = binFile + ".xml." + std::to_string(getpid());
    {
        errno = 0;
        std::ofstream out(control, std::ios::binary | std::ios::trunc);
        out << ControlFile();
        if (!out.flush()) {
            // The image's folder refused the first file written there: the user's image is what fails.
            Report(4, "the image " + binFile + " cannot be written" +
                          (errno ? ": " + std::string(std::strerror(errno)) : ""));
            return -1;
        }
    }
    std::error_code ignored;
    std::filesystem::remove(cueFile, ignored);
    std::filesystem::remove(binFile, ignored);
    // The control file is UTF-8, as are the names of the files it lists. Told nothing, vcdxbuild reads each
    // name's UTF-8 bytes as Latin-1 and looks for a file of the doubly encoded name; told ISO-8859-1 it opens
    // the name as written.
    const std::vector<std::string> argv = {"vcdxbuild",  "--gui", "--progress", "--filename-encoding=ISO-8859-1",
                                           "--cue-file", cueFile, "--bin-file", binFile,
                                           "--",         control};
    // Asked again while the tool says nothing, so that a stop is heard within a fraction of a second.
    shownDone = 0;
    const int status = runner.RunWatched(
        argv, [&](const std::string& line) { return HandleLine(line, progress); },
        [&] { return !progress || GoOn(progress); });
    std::filesystem::remove(control, ignored);
    if (status == -1)
        Report(4, "vcdxbuild cannot be started");
    else if (status != 0 && !failed)
        Report(4, "vcdxbuild failed with status " + std::to_string(status));
    if (!failed) {
        std::error_code error;
        const uintmax_t binSize = std::filesystem::file_size(binFile, error);
        if (error || !std::filesystem::is_regular_file(cueFile, error))
            Report(4, "the image files " + cueFile + " and " + binFile + " were not made");
        else if (binSize / 2352 > CapacitySectors(cdSize))
            Report(3, "the image holds " + std::to_string(binSize / 2352) + " sectors, more than the disc's " +
                          std::to_string(CapacitySectors(cdSize)));
    }
    // A broken build leaves no half-made pair behind; an image too large for the disc stays.
    if (status != 0) {
        std::filesystem::remove(cueFile, ignored);
        std::filesystem::remove(binFile, ignored);
    }
    return failed ? -1 : 0;
}

} // namespace maker
