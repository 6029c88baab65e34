// The platform's public constants that resource scripts use by name (window, dialog and control
// styles, dialog result ids, virtual keys, languages, version-record flags).
#pragma once

#include <string>

namespace tlxrc {

bool BuiltinConstant(const std::string& name, long long& value);

} // namespace tlxrc
