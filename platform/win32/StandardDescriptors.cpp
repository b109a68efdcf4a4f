// A program started with standard input, output or error closed (as some launching programs
// start theirs) would hand that descriptor to the first file it opens, a lock or state file among
// them, and what it writes to standard error would land in that file. Every program of the system
// links this layer, whose initialisation runs before that of the libraries and the program above
// it: each closed standard descriptor is opened on /dev/null first.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void OpenClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is the closed one.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

} // namespace
