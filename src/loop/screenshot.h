// Screenshots: the picture the window shows, 224x256 and upright, saved as a
// PNG in the user's pictures folder as quelvan-YYYYMMDD-HHMMSS.png (local
// time). The window's F12 calls saveScreenshot from its own thread.
//
// The pictures folder is the user's (files/user_folders.h); it is created
// when missing.
#pragma once

#include "host/result.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"

// YYYYMMDD-HHMMSS in local time: how the files the window names after the
// moment they were made (pictures, movies) write it.
std::string localTimeStamp(std::time_t when);

// quelvan-YYYYMMDD-HHMMSS.png for `when`; `copy` above 1 adds -<copy>
// before the extension, for a second picture within the same second.
std::string screenshotName(std::time_t when, int copy = 1);

// Takes the picture at a frame boundary (loop/emulation_loop.h) and
// writes it into the pictures folder under a name no file has yet; `path`
// gets where. An empty string on success, otherwise one line of why with
// the path.
quelvan::Result saveScreenshot(std::string& path);

// The same in two steps for a thread that must not wait for a frame
// boundary (requestAtFrameBoundary in loop/emulation_loop.h): the picture
// queued to be taken at the next boundary and handed to `taken` from there,
// then written by the caller's own thread.
using ScreenshotPicture = std::vector<uint16_t>;
void requestScreenshotPicture(std::function<void(std::shared_ptr<const ScreenshotPicture>)> taken);
[[nodiscard]] quelvan::Result writeScreenshot(const ScreenshotPicture& picture, std::string& path);
