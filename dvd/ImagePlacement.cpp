#include "dvd/ImagePlacement.h"

#include "dvd/IfoCursor.h"
#include "dvd/IfoParser.h"
#include "mpeg/File.h"
#include "mpeg/LogCallback.h"

#include <cstring>
#include <map>

namespace mpdx {

namespace {

// More room than this in front of a file is taken for a damaged information file and not given.
constexpr uint32_t kMaxGap = 65536;
constexpr int64_t kMaxInformationFile = 1 << 20;

uint32_t sectorsOf(int64_t bytes) {
    return uint32_t((bytes + kSectorSize - 1) / kSectorSize);
}

// What one information file says about the files that follow it, relative to its own first sector.
struct InformationFile {
    bool valid = false;
    uint32_t lastSector = 0;           // of the whole set (video manager or title set), backup included
    uint32_t menuVob = 0;              // 0: none
    uint32_t titleVob = 0;             // title sets only
    std::map<int, uint32_t> titleSets; // video manager: title set number -> first sector
};

InformationFile readInformationFile(const std::string& path, bool isManager) {
    InformationFile info;
    std::vector<uint8_t> image;
    readWholeFile(path.c_str(), kMaxInformationFile, image);
    const char* signature = isManager ? "DVDVIDEO-VMG" : "DVDVIDEO-VTS";
    if (image.size() < 0x100 || std::memcmp(image.data(), signature, 12) != 0)
        return info;
    info.valid = true;
    info.lastSector = readBE32(image.data() + 0x0C);
    info.menuVob = readBE32(image.data() + 0xC0);
    if (isManager) {
        VmgInfo vmg;
        if (parseVmg(image.data(), image.size(), vmg) == 0)
            for (const TitleEntry& title : vmg.titles)
                info.titleSets.emplace(title.vtsnumber, title.startvts);
    } else {
        info.titleVob = readBE32(image.data() + 0xC4);
    }
    return info;
}

} // namespace

std::vector<uint32_t> planDataPlacement(std::ostream& log, const std::string& videoTsFolder, const ImageNode& videoTs,
                                        uint32_t firstBlock) {
    const InformationFile manager = readInformationFile(videoTsFolder + "/VIDEO_TS.IFO", true);
    std::map<int, InformationFile> titleSets;
    std::map<std::string, uint32_t> placed;
    std::vector<uint32_t> starts;
    uint32_t block = firstBlock;
    for (const ImageNode& file : videoTs.children) {
        const std::string& name = file.name;
        const uint32_t sectors = sectorsOf(file.size);
        // The sector the information files name for this file, relative to base; 0 when they name none.
        std::string base;
        uint32_t offset = 0;
        const InformationFile* owner = nullptr;
        if (name.rfind("VIDEO_TS.", 0) == 0) {
            base = "VIDEO_TS.IFO", owner = &manager;
        } else {
            int set = std::atoi(name.substr(4, 2).c_str());
            if (name.substr(7) == "0.IFO") {
                auto at = manager.titleSets.find(set);
                if (at != manager.titleSets.end())
                    base = "VIDEO_TS.IFO", offset = at->second;
                titleSets[set] = readInformationFile(videoTsFolder + "/" + name, false);
            } else {
                base = name.substr(0, 7) + "0.IFO", owner = &titleSets[set];
            }
        }
        if (owner && owner->valid) {
            std::string ending = name.substr(name.size() - 5);
            if (name.substr(name.size() - 4) == ".BUP" && owner->lastSector + 1 >= sectors)
                offset = owner->lastSector + 1 - sectors;
            else if (ending == "0.VOB" || name == "VIDEO_TS.VOB")
                offset = owner->menuVob;
            else if (ending == "1.VOB")
                offset = owner->titleVob;
        }
        if (offset && placed.count(base)) {
            uint32_t wanted = placed[base] + offset;
            if (wanted > block && wanted - block <= kMaxGap) {
                log << "padding " << wanted - block << " sectors before " << name << logDebug;
                block = wanted;
            } else if (wanted != block) {
                log << "the information files place " << name << " at block " << wanted << ", it follows at block "
                    << block << logWarning;
            }
        }
        placed[name] = block;
        starts.push_back(block);
        block += sectors;
    }
    starts.push_back(block);
    return starts;
}

} // namespace mpdx
