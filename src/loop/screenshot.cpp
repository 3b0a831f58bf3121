/*
 * Copies the shown picture out of the running machine at a frame boundary, then encodes and writes
 * it outside that boundary. A blocking caller gets both steps in one call; the queued route hands
 * over a shared picture that the caller passes to the write step itself.
 */
#include "loop/screenshot.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/frame.h"
#include "core/frame_rotate.h"
#include "files/png_image.h"
#include "files/user_folders.h"
#include "loop/emulation_loop.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMostCopies = 99;

// The shown picture, upright.
std::vector<uint16_t> takePicture() {
    std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
    // The capture by reference needs this call to return only once the lambda has run.
    quelvan::atFrameBoundary([&] {
        tn_turnShownPicture(picture.data(), kPictureWidth);
        return std::string();
    });
    return picture;
}

}  // namespace

std::string localTimeStamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

std::string screenshotName(std::time_t when, int copy) {
    std::string name = "quelvan-" + localTimeStamp(when);
    if (copy > 1) name += "-" + std::to_string(copy);
    return name + ".png";
}

quelvan::Result saveScreenshot(std::string& path) { return writeScreenshot(takePicture(), path); }

void requestScreenshotPicture(std::function<void(std::shared_ptr<const ScreenshotPicture>)> taken) {
    // Both callbacks share ownership, so the buffer outlives this call until the boundary is
    // served.
    auto picture = std::make_shared<ScreenshotPicture>(size_t(kPictureWidth) * kPictureHeight);
    quelvan::requestAtFrameBoundary(
        [picture] {
            tn_turnShownPicture(picture->data(), kPictureWidth);
            return std::string();
        },
        [picture, taken = std::move(taken)](const std::string&) { taken(picture); });
}

quelvan::Result writeScreenshot(const ScreenshotPicture& picture, std::string& path) {
    std::string folder;
    if (std::string why = platform::picturesFolder(folder); !why.empty()) return {why};
    if (folder.empty()) return {"no pictures folder: neither XDG_PICTURES_DIR nor a home folder is set"};
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return {folder + ": cannot create the pictures folder: " + error.message()};

    const RgbImage image = rgbFromRgb15(picture.data(), kPictureWidth, kPictureHeight);
    // Read once, so every name tried carries the same stamp and only the copy suffix changes:
    // none, then -2, up to -99.
    const std::time_t now = std::time(nullptr);
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        path = folder + "/" + screenshotName(now, copy);
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (fs::exists(fs::symlink_status(path, error))) continue;
        const std::string why = writePng(path, image);  // through the safe-write helper
        return {why.empty() ? why : path + ": " + why};
    }
    // Here `path` still holds the last name tried, the one ending in -99.png.
    return {path + ": too many pictures within one second"};
}
