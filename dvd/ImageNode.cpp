#include "dvd/ImageNode.h"

#include "platform/win32/FileApi.h"

#include <cstdio>

namespace mpdx {

std::optional<ImageNode> makeFileNode(const std::string& folder, const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA status;
    if (!GetFileAttributesEx((folder + "/" + name).c_str(), GetFileExInfoStandard, &status))
        return std::nullopt;
    ImageNode node;
    node.name = name;
    node.size = int64_t(uint64_t(status.nFileSizeHigh) << 32 | status.nFileSizeLow);
    node.modified = imageTimeOf(status.ftLastWriteTime);
    node.isFolder = (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return node;
}

const std::vector<std::string>& videoTsNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list = {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP"};
        for (int set = 1; set <= 99; ++set) {
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "VTS_%02d_", set);
            list.push_back(std::string(prefix) + "0.IFO");
            for (int part = 0; part <= 9; ++part)
                list.push_back(std::string(prefix) + char('0' + part) + ".VOB");
            list.push_back(std::string(prefix) + "0.BUP");
        }
        return list;
    }();
    return names;
}

std::optional<ImageNode> collectVideoTsFiles(const std::string& volumeFolder) {
    std::optional<ImageNode> videoTs = makeFileNode(volumeFolder, "VIDEO_TS");
    if (!videoTs || !videoTs->isFolder)
        return std::nullopt;
    videoTs->size = 0;
    const std::string folder = volumeFolder + "/VIDEO_TS";
    for (const std::string& name : videoTsNames())
        if (std::optional<ImageNode> file = makeFileNode(folder, name); file && !file->isFolder)
            videoTs->children.push_back(std::move(*file));
    return videoTs;
}

} // namespace mpdx
