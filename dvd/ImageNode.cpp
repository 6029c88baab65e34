/*
 * Turns what the disk holds into the node tree that the image is built from. collectVideoTsFiles
 * gets the folder's node from makeFileNode, lists the folder once, then walks videoTsNames and
 * keeps the names it finds. The order of the children therefore comes from that fixed list and not
 * from the file system. Subfolders and files with other names are left out.
 */
#include "dvd/ImageNode.h"

#include "platform/win32/FileApi.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace mpdx {

std::optional<ImageNode> makeFileNode(const std::string& folder, const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA status;
    if (!GetFileAttributesEx((folder + "/" + name).c_str(), GetFileExInfoStandard, &status))
        return std::nullopt;
    ImageNode node;
    node.name = name;
    // The size arrives as two 32-bit halves: high 1 and low 0 give 4294967296 bytes.
    node.size = int64_t(uint64_t(status.nFileSizeHigh) << 32 | status.nFileSizeLow);
    node.modified = imageTimeOf(status.ftLastWriteTime);
    node.isFolder = (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return node;
}

const std::vector<std::string>& videoTsNames() {
    // Built on the first call and shared afterwards: 3 names for the video manager and 12 for each
    // of 99 title sets, 1191 in all.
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
    // The folder is listed once; its files are taken in list order under their listed names, in any
    // letter case (a name as it is listed wins over a case variant).
    std::map<std::string, WIN32_FIND_DATA> files;
    WIN32_FIND_DATA entry;
    HANDLE find = FindFirstFile((volumeFolder + "/VIDEO_TS/*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // In a do-while loop, continue still goes through FindNextFile, so skipping a folder
            // moves on to the next entry.
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            std::string key = entry.cFileName;
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            // VIDEO_TS.IFO replaces a video_ts.ifo listed earlier under the same key, while a
            // lower-case variant listed later is dropped.
            if (!files.count(key) || key == entry.cFileName)
                files[key] = entry;
        } while (FindNextFile(find, &entry));
        FindClose(find);
    }
    for (const std::string& name : videoTsNames()) {
        const auto file = files.find(name);
        if (file == files.end())
            continue;
        ImageNode node;
        node.name = name;
        node.size = int64_t(uint64_t(file->second.nFileSizeHigh) << 32 | file->second.nFileSizeLow);
        node.modified = imageTimeOf(file->second.ftLastWriteTime);
        videoTs->children.push_back(std::move(node));
    }
    return videoTs;
}

} // namespace mpdx
