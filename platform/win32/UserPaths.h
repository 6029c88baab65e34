// Paths between the user and the system: what the user types or a Linux program hands in is turned
// into the system's (Windows) form once, here; what is shown to the user is shown in Linux form.
#pragma once

#include <string>

// A path the user typed or a Linux program handed in, in the system's form: a Linux path ("/...",
// "~/...", or relative to the current directory) becomes its Windows form once, a backslash in it
// separating folders as a slash does; a path already in Windows form ("X:\...", "\\...") stays as it
// is. Empty when the text is empty or no drive holds it.
std::string SystemPathFromUser(const std::string& typed);

// The form a path is shown to the user in: the Linux path of a Windows-form path (letter case as
// given); a path no drive maps is shown as it stands.
std::string UserPathFromSystem(const std::string& systemPath);
