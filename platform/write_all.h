// Bytes written straight to a file descriptor, past any buffer, for the
// kits that write to the terminal themselves.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <unistd.h>

namespace kits {

// Writes every byte, again after a signal; stops at the first error or a
// write that takes nothing.
inline void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace kits
