// A player's walk through a DVD image with libdvdnav: from the start into the menu, each button in
// turn, each title to its end.
#pragma once

#include <dvdnav/dvdnav.h>

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dvdwalk {

// A player's walk through an image: from the start into the menu, each button in turn, each title to
// its end. Answers the chapters played in order and how many menu stills were shown.
struct Walk {
    std::vector<int> chapters;
    int menuStills = 0, buttons = -1;
    bool stopped = false;
    std::string failure;
};

inline void quietLog(void*, dvdnav_logger_level_t, const char*, va_list) {}

inline Walk walk(const std::filesystem::path& image, int buttons) {
    Walk w;
    dvdnav_logger_cb logger = {quietLog};
    dvdnav_t* nav = nullptr;
    if (dvdnav_open2(&nav, nullptr, &logger, image.c_str()) != DVDNAV_STATUS_OK) {
        w.failure = "dvdnav cannot open the image";
        return w;
    }
    dvdnav_set_readahead_flag(nav, 0);
    dvdnav_set_PGC_positioning_flag(nav, 1);
    std::vector<uint8_t> block(2048);
    int nextButton = 1;
    for (int step = 0; step < 100000; ++step) {
        int32_t event = 0, length = 0;
        if (dvdnav_get_next_block(nav, block.data(), &event, &length) != DVDNAV_STATUS_OK) {
            w.failure = dvdnav_err_to_string(nav);
            break;
        }
        if ((event == DVDNAV_BLOCK_OK || event == DVDNAV_NAV_PACKET) && dvdnav_is_domain_vts(nav)) {
            int32_t title = 0, chapter = 0;
            dvdnav_current_title_info(nav, &title, &chapter);
            if (w.chapters.empty() || w.chapters.back() != chapter)
                w.chapters.push_back(chapter);
        } else if (event == DVDNAV_STILL_FRAME) {
            if (!dvdnav_is_domain_vtsm(nav)) {
                dvdnav_still_skip(nav);
                continue;
            }
            ++w.menuStills;
            pci_t* pci = dvdnav_get_current_nav_pci(nav);
            w.buttons = pci ? pci->hli.hl_gi.btn_ns : -1;
            if (nextButton > buttons || !pci)
                break;
            if (dvdnav_button_select_and_activate(nav, pci, nextButton++) != DVDNAV_STATUS_OK) {
                w.failure = "button not activated";
                break;
            }
        } else if (event == DVDNAV_WAIT) {
            dvdnav_wait_skip(nav);
        } else if (event == DVDNAV_STOP) {
            w.stopped = true;
            break;
        }
    }
    dvdnav_close(nav);
    return w;
}

} // namespace dvdwalk
