// The program's modules: shared objects it loads only when a part of it
// needs them (a kit's libraries, the accuracy report's reference), from the
// folder beside the program's own where they are installed, or from kits/
// beside the program in the build tree. A module is code the program runs,
// so one that others than its owner (or root) could have written is not
// loaded.
#pragma once

#include <string>
#include <string_view>

namespace module {

// Loads the module NAME (the file NAME.so) and returns the address of its
// SYMBOL; nullptr, with why (one line), when it cannot be found, is not to
// be trusted or does not load.
void* load(std::string_view name, const char* symbol, std::string& why);

} // namespace module
