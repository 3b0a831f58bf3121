// The libretro core in Debian's RetroArch, unattended: no video, audio or
// input driver, no menu, every folder it may touch in a fresh folder of the
// test's own. After N frames its screenshot must equal the headless
// runner's picture pixel for pixel, with the frame-rate digits hidden in
// both: plainly, with rewind recording states every frame, and with
// run-ahead of 1 and 2 frames (which replays frames from states each frame,
// so any inexactness of a state shows; the frame shown after N frames is
// then frame N + run-ahead). The null video driver cannot turn a picture,
// so the turned option falls back to the upright one and says so. Browse
// Archive's pick of one file in the archive (ARCHIVE#ENTRY) runs the set.
// RetroArch's log must not say that states, rewind or run-ahead are
// unavailable, and holds the board's start-up lines, which never go to
// standard output bare.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/png_image.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 120;
#ifdef QUELVAN_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// Far more than a run needs: a hang shows as a failure.
constexpr int kTimeoutSeconds = 120;

struct Setting {
    const char* name;
    const char* config;       // lines added to the configuration
    const char* coreOptions;  // lines added to the core options
    int framesAhead;          // how far the shown frame is ahead of RetroArch's count
    const char* mustLog;      // a line the log must hold, or null
    const char* entry = "";   // after the archive's path: Browse Archive's "#ENTRY"
};

const Setting kSettings[] = {
    {"Plain", "", "", 0, "[Quelvan] ROM set "},
    {"Rewind", "rewind_enable = \"true\"\n", "", 0, "rewind buffer"},
    {"RunAheadOne",
     "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"1\"\nrun_ahead_secondary_instance = \"false\"\n", "", 1,
     nullptr},
    {"RunAheadTwo",
     "run_ahead_enabled = \"true\"\nrun_ahead_frames = \"2\"\nrun_ahead_secondary_instance = \"false\"\n", "", 2,
     nullptr},
    {"TurnedFallsBackToUpright", "", "quelvan_orientation = \"turned\"\n", 0, "does not turn the picture"},
    {"BrowseArchivesPick", "", "", 0, "[Quelvan] ROM set ", "#QV02-3H.ROM"},
};

// Test names and failures name the setting, not its bytes.
void PrintTo(const Setting& setting, std::ostream* out) { *out << setting.name; }

std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every folder RetroArch reads or writes, in `dir`; the core's info file
// from the build, so that it offers states, rewind and run-ahead.
std::string configuration(const fs::path& dir, const Setting& setting) {
    std::string text;
    const auto set = [&](const char* key, const std::string& value) {
        text += std::string(key) + " = \"" + value + "\"\n";
    };
    for (const char* key : {"video_driver", "audio_driver", "input_driver", "menu_driver", "camera_driver",
                            "location_driver", "midi_driver", "record_driver", "bluetooth_driver", "wifi_driver"})
        set(key, "null");
    for (const char* off :
         {"config_save_on_exit", "network_cmd_enable", "stdin_cmd_enable", "history_list_enable", "content_runtime_log",
          "savestate_auto_load", "savestate_auto_save", "video_gpu_screenshot", "cheevos_enable",
          "netplay_nat_traversal", "auto_overrides_enable", "auto_remaps_enable", "game_specific_options"})
        set(off, "false");
    set("global_core_options", "true");
    set("core_options_path", (dir / "core-options.cfg").string());
    for (const char* key :
         {"savefile_directory", "savestate_directory", "screenshot_directory", "system_directory",
          "rgui_config_directory", "playlist_directory", "cache_directory", "log_dir", "input_remapping_directory",
          "core_assets_directory", "thumbnails_directory", "runtime_log_directory"})
        set(key, (dir / "folders" / key).string());
    set("libretro_directory", fs::path(QUELVAN_LIBRETRO_CORE).parent_path().string());
    set("libretro_info_path", fs::path(QUELVAN_LIBRETRO_CORE).parent_path().string());
    set("core_info_cache_enable", "false");
    return text + setting.config;
}

class RetroArch : public testing::TestWithParam<Setting> {
protected:
    void SetUp() override {
        retroarch = onPath("retroarch");
        dbusRunSession = onPath("dbus-run-session");
        if (kSanitized) GTEST_SKIP() << "the core is built with sanitizers, which Debian's RetroArch cannot load";
        if (retroarch.empty() || dbusRunSession.empty())
            GTEST_SKIP() << "RetroArch or dbus-run-session is not installed (tools/debian-packages-test.txt)";
        dir = fs::path(TEST_SCRATCH_DIR) / (std::string("retroarch-") + GetParam().name);
        fs::remove_all(dir);
        for (const char* folder : {"home", "config", "data", "cache", "folders"}) fs::create_directories(dir / folder);
    }

    // RetroArch's screenshot after kFrames frames; its log in `log`.
    RgbImage runRetroArch(std::string& log) {
        const Setting& setting = GetParam();
        std::ofstream(dir / "retroarch.cfg") << configuration(dir, setting);
        std::ofstream(dir / "core-options.cfg") << "quelvan_frame_rate = \"hidden\"\n" << setting.coreOptions;
        const fs::path shot = dir / "retroarch.png";
        ProgramSetup setup;
        setup.timeoutSeconds = kTimeoutSeconds;
        setup.outFile = (dir / "retroarch.out").string();
        const ProgramRun run =
            runProgram("/usr/bin/env",
                       {"HOME=" + (dir / "home").string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
                        "XDG_DATA_HOME=" + (dir / "data").string(), "XDG_CACHE_HOME=" + (dir / "cache").string(),
                        dbusRunSession, "--", retroarch, "--verbose", "--config", (dir / "retroarch.cfg").string(),
                        "-L", QUELVAN_LIBRETRO_CORE, std::string(QUELVAN_DEMO_ARCHIVE) + setting.entry,
                        "--max-frames=" + std::to_string(kFrames), "--max-frames-ss",
                        "--max-frames-ss-path=" + shot.string()},
                       (dir / "retroarch.log").string(), setup);
        log = run.err + readText(dir / "retroarch.out");
        EXPECT_EQ(run.status, 0) << log;
        RgbImage image;
        EXPECT_EQ(readPng(shot.string(), image), "") << log;
        return image;
    }

    RgbImage runRunner(int frames) {
        const fs::path png = dir / "runner.png";
        ProgramSetup setup;
        setup.timeoutSeconds = kTimeoutSeconds;
        const ProgramRun run = runProgram(QUELVAN_RUNNER,
                                          {"--roms", QUELVAN_DEMO_ARCHIVE, "--frames", std::to_string(frames),
                                           "--unpaced", "--hide-frame-rate", "--png", png.string()},
                                          (dir / "runner.log").string(), setup);
        EXPECT_EQ(run.status, 0) << run.err;
        RgbImage image;
        EXPECT_EQ(readPng(png.string(), image), "");
        return image;
    }

    std::string retroarch, dbusRunSession;
    fs::path dir;
};

TEST_P(RetroArch, TheScreenshotIsTheRunnersPicture) {
    const Setting& setting = GetParam();
    std::string log;
    const RgbImage shot = runRetroArch(log);
    const RgbImage want = runRunner(kFrames + setting.framesAhead);
    ASSERT_EQ(shot.width, want.width);
    ASSERT_EQ(shot.height, want.height);
    size_t differ = 0;
    for (size_t i = 0; i < want.rgb.size(); i += 3)
        differ += !std::equal(want.rgb.begin() + long(i), want.rgb.begin() + long(i) + 3, shot.rgb.begin() + long(i));
    EXPECT_EQ(differ, 0u) << "pixels differ from the runner's frame " << kFrames + setting.framesAhead;
    for (const char* refusal : {"unavailable", "lacks"}) EXPECT_EQ(log.find(refusal), std::string::npos) << log;
    // The board's start-up lines come through RetroArch's log, never bare.
    const std::string startUp = "Reseting CPU...Ok";
    const std::string logged = "[Quelvan] " + startUp;
    EXPECT_NE(log.find(logged), std::string::npos) << log;
    for (size_t at = log.find(startUp); at != std::string::npos; at = log.find(startUp, at + 1))
        EXPECT_EQ(log.compare(at - std::min(at, logged.size() - startUp.size()), logged.size(), logged), 0)
            << "printed outside the log: " << log.substr(at - std::min(at, size_t(40)), 60);
    if (setting.mustLog) {
        EXPECT_NE(log.find(setting.mustLog), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, RetroArch, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

}  // namespace
