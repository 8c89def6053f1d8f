// A kit's module built for another version of the program: its code says
// so whenever it runs, from the moment it is opened (its constructor).
#include "platform/kits.h"

#include <unistd.h>

namespace {

[[gnu::constructor]] void opened()
{
    static const char said[] = "the stale module is opened\n";
    if (write(STDERR_FILENO, said, sizeof said - 1) < 0)
        return;
}

kits::Probe probe()
{
    return kits::Probe::cannotBecause("the stale module is called");
}

const kits::Module module = {kits::interfaceVersion + 1, probe, {}};

} // namespace

extern "C" [[gnu::visibility("default")]] const kits::Module* calculator_kit(const kits::Host*)
{
    return &module;
}
