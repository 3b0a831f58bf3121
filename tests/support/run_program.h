// Runs a program of the build as a user would, without a shell between:
// the arguments reach it as they are. Its standard output is dropped (or
// sent where the test says) and its standard error kept for the test to
// look at. It starts with SIGPIPE and SIGXFSZ at their defaults (whatever
// the test's own dispositions), as from a shell.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  // exit status, or -1 when it could not run, was killed or overran its time
    std::string err;  // what it wrote to standard error
};

// How the program is started, beyond its arguments.
struct ProgramSetup {
    std::string outFile = "/dev/null";  // where standard output goes
    std::string inFile;                 // what standard input reads (empty: the test's own)
    std::vector<int> closed;            // standard descriptors (0-2) it starts with closed
    // Standard descriptors (1, 2) it starts with as pipes whose reader has
    // gone, so every write there meets a broken pipe.
    std::vector<int> brokenPipes;
    int timeoutSeconds = 0;  // killed after this long (0: waits as long as it takes)
    // Largest file it may write, in bytes (0: no limit), as `ulimit -f`
    // sets it. A write past it raises SIGXFSZ, which ends a program that
    // does not ignore it; one that does sees the write fail with EFBIG, as
    // a full disk fails one: a failed write on demand.
    long fileSizeLimit = 0;
};

// errFile: where standard error goes on its way to ProgramRun::err (read
// back only when it is a regular file).
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile,
                      const ProgramSetup& setup = {});

// The same started and left running, for a test that acts on it while it
// runs (setup's time limit does not apply); -1 when it could not start.
pid_t startProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile,
                   const ProgramSetup& setup = {});
// Waits for a program started so to end: the signal that ended it, or 0
// when it exited (-1 when it cannot be waited for).
int killedBy(pid_t pid);
