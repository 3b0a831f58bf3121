// The compression of a state file's body (core/state_file.h): the zlib
// format (RFC 1950), which docs/save-states.md promises. Two sources give
// it, chosen by the build: zlib itself on the desktop
// (state_body_zlib.cpp), the browser's CompressionStream("deflate") and
// DecompressionStream("deflate") in the web build (state_body_web.cpp), so
// a state saved in either reads in the other. The bytes they write differ;
// what they decompress to does not.
#pragma once

#include "host/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Fills `packed` with `plain` compressed; returns why not, or nothing.
quelvan::Result packStateBody(const std::vector<uint8_t>& plain, std::vector<uint8_t>& packed);

// Fills `plain` with what [packed, packed + size) decompresses to, which may
// be at most `capacity` bytes; returns why it cannot (the data is no zlib
// stream, is cut short, or holds more than `capacity` bytes), or nothing.
quelvan::Result unpackStateBody(const uint8_t* packed, size_t size, size_t capacity, std::vector<uint8_t>& plain);
