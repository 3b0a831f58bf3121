#include "files/std_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr int kStandardStreams = 3;
// The signals a failed write raises: a reader gone, a file size limit.
constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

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

void ignoreWriteSignals() {
    for (const int number : kWriteSignals) signal(number, SIG_IGN);
}

}  // namespace platform
