#include "common/fail.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* programName = "calculator";

} // namespace

namespace console {

void setProgramName(const char* name)
{
    programName = name;
}

void warn(std::string_view message)
{
    std::fprintf(stderr, "%s: %.*s\n", programName, static_cast<int>(message.size()), message.data());
}

void fail(int status, std::string_view message)
{
    warn(message);
    std::exit(status);
}

} // namespace console
