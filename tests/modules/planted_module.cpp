// A kit's module planted where the program looks for its modules. It can
// never run here: its probe says so, with the file it was mapped from, so
// that the program's message tells which file it loaded
// ("cannot open the display: the planted module, mapped from FILE").
#include "platform/kits.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

char said[4200];

// The file mapped at this function's address, from /proc/self/maps: the
// file the program loaded, whatever name it was loaded by.
kits::Probe probe()
{
    const auto here = reinterpret_cast<std::uintptr_t>(&probe);
    const char* mapped = "an unknown file";
    char line[4200];
    FILE* maps = std::fopen("/proc/self/maps", "r");
    while (maps && std::fgets(line, sizeof line, maps)) {
        unsigned long low, high;
        int path = 0;
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &low, &high, &path) == 2 && path > 0 && low <= here &&
            here < high) {
            line[std::strcspn(line, "\n")] = '\0';
            mapped = line + path;
            break;
        }
    }
    std::snprintf(said, sizeof said, "the planted module, mapped from %s", mapped);
    if (maps)
        std::fclose(maps);
    return kits::Probe::cannotBecause(said);
}

const kits::Module module = {kits::interfaceVersion, probe, {}};

} // namespace

extern "C" [[gnu::visibility("default")]] const kits::Module* calculator_kit(const kits::Host*)
{
    return &module;
}
