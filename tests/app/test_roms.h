// A tiny ROM set of our own for tests: the fifteen files the board loads,
// with a program that paints every background tile in one bright colour, so
// that a running board shows a picture that is plainly not black.
#pragma once

#include <string>

// Creates dir/roms/ with the set; returns false if a file cannot be written.
bool writeTestRomSet(const std::string& dir);

// A fresh empty directory under the system's temporary directory.
std::string makeTempDir(const char* tag);
