// Paths handed to Linux libraries and programs: the one place where the system's Windows-form paths
// become Linux paths for code outside the kernel stand-in (see DrivePaths.h for the mapping).
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

// The path to hand to a Linux library or program for a path the system holds: its Linux form, or
// the text as it stands when it has none (the library then reports the name it cannot open).
std::string LinuxPathOf(LPCSTR path);

// The Linux path of the file `name` in this program's folder.
std::string LinuxPathBesideProgram(const std::string& name);
