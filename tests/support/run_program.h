// Runs a program of the build as a user would, without a shell between:
// the arguments reach it as they are. Its standard output is dropped and its
// standard error kept for the test to look at.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  // exit status, or -1 when it could not run or was killed
    std::string err;  // what it wrote to standard error
};

// errFile: where standard error goes on its way to ProgramRun::err.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile);
