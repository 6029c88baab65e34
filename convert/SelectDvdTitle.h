// Adding a DVD title to the conversion list: the VIDEO_TS folder is chosen, its title sets read and
// the title selection window shown; the title set's VOB files are left in the program-wide VOB list.
#pragma once

#include "convert/DvdTitleSelection.h"

#include <cstddef>
#include <string>
#include <vector>

// The registry key and value of the last folder chosen.
extern const char kDvdSettingsKey[];

// 0: chosen (source filled, folder holds the folder as chosen, the VOB list the title set's files);
// 1: the folder browser or the window was cancelled (after a cancelled browser folder is empty);
// 2: the folder holds no VTS_01_0.IFO; -1: an exception. folder is written within folderSize bytes.
int SelectDVDTitle(void* ignored, char* folder, size_t folderSize, DvdTitleChoice& source, int targetFormat);

// The VOB files of the title set chosen last.
std::vector<std::string>& DvdVobList();
