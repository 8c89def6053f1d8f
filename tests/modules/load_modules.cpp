// Loads the kits' modules named on the command line, one after the other
// in one run, as the program loads a second module after a first, and
// writes for each what its probe says, or why it was not loaded.
#include "common/module.h"
#include "platform/kits.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string why;
        auto entry = reinterpret_cast<kits::ModuleEntry>(module::load(argv[i], "calculator_kit", why));
        if (!entry) {
            std::printf("%s: %s\n", argv[i], why.c_str());
            continue;
        }
        const kits::Probe probe = entry(nullptr)->probe();
        std::printf("%s: %s\n", argv[i], probe.reason() ? probe.reason() : "(runs here)");
    }
    return 0;
}
