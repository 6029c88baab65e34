// The platform version as a display text, for the About box and the start-up log.
#pragma once

#include "platform/win32/Version.h"

// Fills the version record (the extended one, else the basic one; false when both fail), the
// major and minor version and the display text (at least 256 bytes): this system's name, e.g.
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"; traces
// "Windows Version: %s".
bool GetWindowsVersionInfo(OSVERSIONINFOEX* info, char* text, int* major, int* minor);
// GetWindowsVersionInfo with a program-wide record.
bool GetWindowsVersionText(char* text);
// The display text of a version record; false when the product type it needs (no extended
// record) cannot be read from the registry.
bool WindowsVersionText(const OSVERSIONINFOEX& info, bool extended, CHAR* text, size_t size);
