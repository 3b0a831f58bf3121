// Basic types shared by the platform layer: status codes and time.
#pragma once

#include <cstdint>

using status_t = int32_t;
using bigtime_t = int64_t;  // microseconds
constexpr status_t B_OK = 0;
constexpr status_t B_ERROR = -1;
