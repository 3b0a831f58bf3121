// The descriptor guard in a child process that starts with a standard
// stream closed: the guard must give it /dev/null, so that the next file
// opened does not take its number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "files/std_streams.h"

namespace {

// Exit codes of the child, one per fault.
enum : int { kGuardFailed = 10, kStillClosed, kNotDevNull, kTakenByTheNextFile };

int checkInChild(int closedFd) {
    close(closedFd);
    if (!platform::ensureStandardStreams()) return kGuardFailed;
    if (fcntl(closedFd, F_GETFD) == -1) return kStillClosed;
    // clang-format off
    struct stat got {}, null {};
    // clang-format on
    if (fstat(closedFd, &got) != 0 || stat("/dev/null", &null) != 0 || got.st_rdev != null.st_rdev) return kNotDevNull;
    const int next = open("/dev/null", O_RDONLY);
    if (next <= STDERR_FILENO) return kTakenByTheNextFile;
    return 0;
}

TEST(StandardStreams, AClosedOneGetsDevNull) {
    for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(checkInChild(fd));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "descriptor " << fd;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "descriptor " << fd;
    }
}

TEST(StandardStreams, OpenOnesAreLeftAlone) {
    // clang-format off
    struct stat before {}, after {};
    // clang-format on
    ASSERT_EQ(fstat(STDOUT_FILENO, &before), 0);
    ASSERT_TRUE(platform::ensureStandardStreams());
    ASSERT_EQ(fstat(STDOUT_FILENO, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

}  // namespace
