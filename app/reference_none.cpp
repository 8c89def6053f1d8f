// The WebAssembly build's stand-in for the reference until the page brings
// its own (platform/web): every report is refused with one line.
#include "app/report.h"

namespace report {

bool reference(const std::string&, std::string&, std::string& why)
{
    why = "this build has no reference";
    return false;
}

} // namespace report
