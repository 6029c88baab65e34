// The words a burn shows, in the user's language. The program keeps them in its string table and
// exports MakerLoadText beside its burning window; the libraries find it on the program's own module
// as they find the window. Without it (a program without a string table) the words are English.
#pragma once

#include "resources/resource.h"

#include <initializer_list>
#include <string>

namespace maker {

// The string-table text `id`, else `english`, with each "%s" replaced in turn by the next argument
// (arguments are never read as formats).
std::string BurnText(unsigned id, const char* english, std::initializer_list<std::string> args = {});

// The name of the program's export and its type: the length of the text copied into the buffer, 0
// when the table has none.
constexpr const char* TextLoaderExport = "MakerLoadText";
typedef int (*TextLoader)(unsigned id, char* buffer, int size);

} // namespace maker
