/*
 * Builds a message from the program's string table, or from the English text when no loader is
 * exported or it finds nothing, then fills in the arguments.
 */
#include "maker/libraries/BurnTexts.h"

#include "platform/win32/Modules.h"

namespace maker {

std::string BurnText(unsigned id, const char* english, std::initializer_list<std::string> args) {
    std::string format = english;
    if (const auto load = reinterpret_cast<TextLoader>(GetProcAddress(GetModuleHandle(nullptr), TextLoaderExport))) {
        char buffer[1024];
        if (const int length = load(id, buffer, sizeof buffer); length > 0)
            format.assign(buffer, static_cast<size_t>(length));
    }
    std::string text;
    auto next = args.begin();
    for (size_t at = 0;;) {
        // The search goes on in the format, past the mark, so a "%s" inside an argument stays as
        // it is.
        const size_t mark = format.find("%s", at);
        if (mark == std::string::npos || next == args.end()) {
            text.append(format, at, std::string::npos);
            return text;
        }
        text.append(format, at, mark - at).append(*next++);
        at = mark + 2;
    }
}

} // namespace maker
