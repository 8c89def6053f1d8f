#include "app/streams.h"

#include "app/report.h"
#include "common/console.h"
#include "common/fail.h"
#include "platform/kit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool isOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// A closed descriptor gets /dev/null. Called in order 0, 1, 2, each open
// takes the descriptor just found closed: the lowest free one.
void openNullIfClosed(int fd, int flags)
{
    if (isOpen(fd))
        return;
    if (open("/dev/null", flags) != fd)
        console::fail(1, std::string("cannot open /dev/null: ") + std::strerror(errno));
}

// The end of every run through exit (main returning included). _exit, as in
// the GNU tools: exit must not be called again from here.
void checkOutput()
{
    int error = 0;
    // The console's buffer knows why its first write failed; errno has
    // long moved on.
    if (!console::flush())
        error = console::writeError() ? console::writeError() : EIO;
    errno = 0;
    if (std::fflush(stdout) != 0 && !error)
        error = errno ? errno : EIO;
    if (std::ferror(stdout) && !error)
        error = EIO;
    bool ok = error == 0;
    if (!ok)
        console::warn(std::string("write error: ") + std::strerror(error));
    // The accuracy report, after the dialog's output, on standard error.
    if (!report::finish())
        ok = false;
    if (!canvas::finishOutput())
        ok = false;
    if (!ok)
        _exit(1);
}

} // namespace

namespace streams {

void reopenClosedDescriptors()
{
    openNullIfClosed(STDIN_FILENO, O_RDONLY);
    openNullIfClosed(STDOUT_FILENO, O_RDONLY);
    openNullIfClosed(STDERR_FILENO, O_WRONLY);
}

void checkOutputAtExit()
{
    std::atexit(checkOutput);
}

} // namespace streams
