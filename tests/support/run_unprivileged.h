// Running part of a test as the unprivileged user "nobody": root opens and
// writes every file whatever its mode, so permission cases need a child
// process that is not root when the tests run as root.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

inline constexpr int kCannotDropRoot = 99;

// Runs `body` in a child process, as "nobody" when the tests run as root.
// Returns what `body` reports (empty when all was well), or nullopt when no
// unprivileged user can be had.
inline std::optional<std::string> runUnprivileged(const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0) return "pipe failed";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kCannotDropRoot);
        const std::string problems = body();
        if (write(report[1], problems.data(), problems.size()) < 0) _exit(1);
        _exit(0);
    }
    close(report[1]);
    std::string problems;
    char chunk[256];
    for (ssize_t got; (got = read(report[0], chunk, sizeof chunk)) > 0;) problems.append(chunk, size_t(got));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropRoot) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child process failed: " + problems;
    return problems;
}
