#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr auto kWaitStep = std::chrono::milliseconds(20);

// The exit status, or -1 when it was killed or (with a time limit) had to be.
int waitFor(pid_t pid, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, timeoutSeconds > 0 ? WNOHANG : 0);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(kWaitStep);
    }
}

// In the child: the descriptors and the limit the setup asks for, then the
// program. Only calls that are safe between fork and exec.
[[noreturn]] void becomeProgram(char** argv, const std::string& errFile, const ProgramSetup& setup) {
    const int out = open(setup.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) != 1 || dup2(err, 2) != 2) _exit(127);
    if (!setup.inFile.empty()) {
        const int in = open(setup.inFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0 || dup2(in, 0) != 0) _exit(127);
    }
    for (const int fd : setup.closed) close(fd);
    for (const int fd : setup.brokenPipes) {
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], fd) != fd) _exit(127);
        close(ends[0]);
        close(ends[1]);
    }
    // An ignored SIGPIPE or SIGXFSZ would be inherited and hide a program
    // that does not ignore it itself.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    // So are the signals a test ends it with, which a test runner may ignore.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (setup.fileSizeLimit > 0) {
        const rlimit limit{rlim_t(setup.fileSizeLimit), rlim_t(setup.fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    execv(argv[0], argv);
    _exit(127);
}

}  // namespace

pid_t startProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile,
                   const ProgramSetup& setup) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) becomeProgram(argv.data(), errFile, setup);
    return pid;
}

int killedBy(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile,
                      const ProgramSetup& setup) {
    ProgramRun run;
    const pid_t pid = startProgram(program, args, errFile, setup);
    if (pid > 0) run.status = waitFor(pid, setup.timeoutSeconds);
    // A device stands in for a failing standard error: /dev/full would read
    // as zeros for ever.
    if (!std::filesystem::is_regular_file(errFile)) return run;
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    run.err = text.str();
    return run;
}
