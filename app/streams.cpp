#include "app/streams.h"

#include "common/console.h"
#include "platform/kit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace {

// Stands between std::cout and its buffer and keeps the reason of the first
// write that failed: by the time the program ends, errno has long moved on,
// and the stream keeps only the fact of the failure. It buffers what is
// written to it and hands it on in one piece at each flush, so that writing
// a character stays a store into the buffer.
class FailureWatch : public std::streambuf {
public:
    explicit FailureWatch(std::streambuf* inner) : inner_(inner) { setp(buffer_, buffer_ + sizeof buffer_); }

    int firstError() const { return firstError_; }

protected:
    int_type overflow(int_type c) override
    {
        if (!handOn())
            return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        return sputc(traits_type::to_char_type(c));
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::streamsize done = 0;
        while (done < n) {
            if (pptr() == epptr() && !handOn())
                return done;
            std::streamsize room = std::min<std::streamsize>(n - done, epptr() - pptr());
            std::memcpy(pptr(), s + done, static_cast<std::size_t>(room));
            pbump(static_cast<int>(room));
            done += room;
        }
        return done;
    }

    int sync() override
    {
        if (!handOn())
            return -1;
        if (inner_->pubsync() != 0) {
            note();
            return -1;
        }
        return 0;
    }

private:
    // Hands the buffered characters to the inner buffer and empties this
    // one; false, with the reason noted, when the inner buffer takes less.
    bool handOn()
    {
        std::streamsize n = pptr() - pbase();
        setp(buffer_, buffer_ + sizeof buffer_);
        if (n > 0 && inner_->sputn(buffer_, n) != n) {
            note();
            return false;
        }
        return true;
    }

    void note()
    {
        if (!firstError_)
            firstError_ = errno ? errno : EIO;
    }

    std::streambuf* inner_;
    int firstError_ = 0;
    char buffer_[8192];
};

// Never destroyed: the library flushes std::cout once more after the
// program's static objects are gone, so the watch must outlive them.
FailureWatch* watch = nullptr;

bool isOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// A closed descriptor gets /dev/null. Called in order 0, 1, 2, each open
// takes the descriptor just found closed: the lowest free one.
void fill(int fd, int flags)
{
    if (isOpen(fd))
        return;
    if (open("/dev/null", flags) != fd) {
        std::fprintf(stderr, "calculator: cannot open /dev/null: %s\n", std::strerror(errno));
        std::_Exit(1);
    }
}

// The end of every run through exit (main returning included). _exit, as in
// the GNU tools: exit must not be called again from here.
void checkOutput()
{
    int error = 0;
    errno = 0;
    bool failsNow = std::cout.rdbuf()->pubsync() != 0;
    int now = errno;
    if (failsNow || std::cout.fail()) {
        if (std::cout.rdbuf() == watch && watch->firstError())
            error = watch->firstError();
        else
            error = failsNow && now ? now : EIO;
    }
    errno = 0;
    if (std::fflush(stdout) != 0 && !error)
        error = errno ? errno : EIO;
    if (std::ferror(stdout) && !error)
        error = EIO;
    bool ok = error == 0;
    if (!ok)
        std::fprintf(stderr, "calculator: write error: %s\n", std::strerror(error));
    if (!canvas::finishOutput())
        ok = false;
    if (!ok)
        _exit(1);
}

} // namespace

namespace streams {

void guard()
{
    fill(STDIN_FILENO, O_RDONLY);
    fill(STDOUT_FILENO, O_RDONLY);
    fill(STDERR_FILENO, O_WRONLY);
    // The streams' own buffers come next; the watch goes in front of the
    // one std::cout ends up with.
    console::start();
    watch = new FailureWatch(std::cout.rdbuf());
    std::cout.rdbuf(watch);
    std::atexit(checkOutput);
}

} // namespace streams
