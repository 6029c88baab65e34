// Builds the information files of a disc with one title set from the VOB scanners of its VOB sets:
// VIDEO_TS.IFO (the video manager) and VTS_01_0.IFO (the title set with one title whose chapters are
// the job's title files, each a program chain of one cell).
#pragma once

#include "dvd/IfoModel.h"
#include "dvd/VobScanner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mpdx {

// The TV system of the job: 1 (625/50) when the title video runs at 25 frames per second or less,
// 0 (525/60) otherwise; without title video the menu scanner decides.
int jobTvSystem(const VobScanner& menu, const VobScanner& titles);

// vmgMenu scanned VIDEO_TS.VOB; hasMenus tells whether the title set has a root menu to go to (without
// one, first play and the video manager's menu start title 1).
void fillVmg(VmgInfo& model, const VobScanner& vmgMenu, const VobScanner& titles, bool hasMenus);
void fillVts(VtsInfo& model, const VobScanner& menus, const VobScanner& titles);

// Whole files, in 2048-byte sectors. False with the reason when the model cannot be written or the
// file would be larger than maxBytes.
bool buildVmgIfo(std::vector<uint8_t>& file, size_t maxBytes, const VobScanner& vmgMenu, const VobScanner& titles,
                 bool hasMenus, std::string& error);
bool buildVtsIfo(std::vector<uint8_t>& file, size_t maxBytes, const VobScanner& menus, const VobScanner& titles,
                 std::string& error);

// An 8-byte navigation command.
VmCommand command(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7);

} // namespace mpdx
