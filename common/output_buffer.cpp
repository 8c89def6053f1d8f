#include "common/output_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

OutputBuffer::OutputBuffer(int fd) : fd_(fd)
{
    setp(buffer_, buffer_ + size);
}

OutputBuffer::OutputBuffer(std::string* kept) : kept_(kept)
{
    setp(buffer_, buffer_ + size);
}

// Writes what is buffered, all of it, and empties the buffer. A write cut
// short goes on with the rest, one interrupted by a signal is made again;
// any other failure notes its reason and drops the rest, as it drops
// everything after it. False once a write has failed.
bool OutputBuffer::drain()
{
    const char* next = pbase();
    const char* const end = pptr();
    setp(buffer_, buffer_ + size);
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

OutputBuffer::int_type OutputBuffer::overflow(int_type c)
{
    if (!drain())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    return sputc(traits_type::to_char_type(c));
}

// Fills the buffer and writes it out whenever it is full.
std::streamsize OutputBuffer::xsputn(const char* s, std::streamsize n)
{
    std::streamsize done = 0;
    while (done < n) {
        if (pptr() == epptr() && !drain())
            return done;
        const std::streamsize room = std::min<std::streamsize>(n - done, epptr() - pptr());
        std::memcpy(pptr(), s + done, static_cast<std::size_t>(room));
        pbump(static_cast<int>(room));
        done += room;
    }
    return done;
}

int OutputBuffer::sync()
{
    return drain() ? 0 : -1;
}

OutputBuffer& standardOutput()
{
    static OutputBuffer* const buffer = new OutputBuffer(STDOUT_FILENO);
    return *buffer;
}
