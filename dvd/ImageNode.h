// The file tree of a disc image: the root, its VIDEO_TS folder and that folder's files in DVD order.
#pragma once

#include "dvd/ImageTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mpdx {

struct ImageNode {
    std::string name; // as written into the image
    int64_t size = 0; // bytes, from the file system
    ImageTime modified;
    bool isFolder = false;
    std::vector<ImageNode> children;
};

// The node of folder/name as the file system describes it; none when it does not exist.
std::optional<ImageNode> makeFileNode(const std::string& folder, const std::string& name);

// The names a VIDEO_TS folder may hold, in the order a DVD player expects their data: the video manager's
// files, then per title set nn (01-99) VTS_nn_0.IFO, VTS_nn_0.VOB to VTS_nn_9.VOB and VTS_nn_0.BUP.
const std::vector<std::string>& videoTsNames();

// The VIDEO_TS node of volumeFolder with the listed regular files it holds as children, in list order;
// none when volumeFolder/VIDEO_TS is not a folder.
std::optional<ImageNode> collectVideoTsFiles(const std::string& volumeFolder);

} // namespace mpdx
