#include "common/output_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

OutputBuffer::OutputBuffer(int fd) : fd_(fd) {}

OutputBuffer::OutputBuffer(std::string* kept) : kept_(kept) {}

// Writes what is buffered, all of it, and empties the buffer. A write cut
// short goes on with the rest, one interrupted by a signal is made again;
// any other failure notes its reason and drops the rest, as it drops
// everything after it. False once a write has failed.
bool OutputBuffer::drain()
{
    const char* next = buffer_;
    const char* const end = next_;
    next_ = buffer_;
    if (firstError_)
        return false;
    if (fd_ < 0) {
        if (kept_)
            kept_->append(next, end);
        return true;
    }
    while (next < end) {
        const ssize_t written = write(fd_, next, static_cast<std::size_t>(end - next));
        if (written > 0) {
            next += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // A write of nothing at all would come back to the same point
            // for ever: it counts as a failure.
            firstError_ = written < 0 && errno ? errno : EIO;
            return false;
        }
    }
    return true;
}

void OutputBuffer::put(const char* s, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        if (next_ == buffer_ + size && !drain())
            return;
        const std::size_t room = std::min(n - done, static_cast<std::size_t>(buffer_ + size - next_));
        std::memcpy(next_, s + done, room);
        next_ += room;
        done += room;
    }
}

OutputBuffer& standardOutput()
{
    static OutputBuffer* const buffer = new OutputBuffer(STDOUT_FILENO);
    return *buffer;
}
