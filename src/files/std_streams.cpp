#include "files/std_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr int kStandardStreams = 3;

bool isClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

bool ensureStandardStreams() {
    for (int fd = 0; fd < kStandardStreams; ++fd) {
        if (!isClosed(fd)) continue;
        // The lowest free number is fd itself, as the lower ones are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened < 0) return false;
        if (opened != fd) {
            const bool moved = dup2(opened, fd) == fd;
            close(opened);
            if (!moved) return false;
        }
    }
    return true;
}

void ignoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
