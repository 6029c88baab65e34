// Adding a DVD title to the conversion list: the VIDEO_TS folder is chosen, its title sets read and
// the title selection window shown; the choice names the title set's VOB files.
#pragma once

#include "convert/DvdTitleSelection.h"

#include <cstddef>
#include <string>
#include <vector>

// The registry key and value of the last folder chosen.
extern const char kDvdSettingsKey[];

// 0: chosen (source filled with the title set's VOB files, folder holds the folder as chosen);
// 1: the folder browser or the window was cancelled (after a cancelled browser folder is empty);
// 2: the folder holds no VTS_01_0.IFO; -1: an exception.
int SelectDVDTitle(std::string& folder, DvdTitleChoice& source, int targetFormat);
