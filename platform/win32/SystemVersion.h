// This system's name and version for people: the distribution's (os-release) and the kernel's (uname).
#pragma once

#include <string>

// E.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64".
std::string SystemVersionText();
// The distribution's name and version in the text of an os-release file: PRETTY_NAME, else NAME and
// VERSION; quotes and escapes removed, control characters blanked. Empty when it names none.
std::string DistributionName(const std::string& osRelease);
