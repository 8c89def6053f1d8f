/*
 * Writes the program's messages to standard error, fail by way of warn, and escapes values for
 * them.
 */
#include "common/fail.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* programName = "calculator";

} // namespace

namespace console {

void setProgramName(const char* name)
{
    // Only the pointer is kept, so the string must outlive later messages.
    programName = name;
}

void warn(std::string_view message)
{
    // A view need not end in NUL, so its size bounds the read.
    std::fprintf(stderr, "%s: %.*s\n", programName, static_cast<int>(message.size()), message.data());
}

void fail(int status, std::string_view message)
{
    warn(message);
    std::exit(status);
}

std::string quoted(std::string_view value)
{
    std::string out = "'";
    for (char ch : value) {
        // Unsigned, so that byte 0xe9 cannot sign-extend to ffffffe9 in the hex.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "'";
}

} // namespace console
