// The libretro API over the core interface: RetroArch (or any libretro
// front end) loads quelvan_libretro.so and drives the board through the
// retro_* functions below, all on one thread. The picture goes out upright
// in XRGB8888, or turned a quarter through the front end's rotation when
// the core option asks for it; the audio is silence of a frame's length;
// states are retro_state.h's fixed-size bytes; the address space is shown
// to the front end as a copy taken after every frame, and bytes the front
// end changes in it (cheats) are written back through the board's handlers
// before the next one.
#include <libretro.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/core.h"
#include "core/version.h"
#include "host/console_lines.h"
#include "libretro/retro_content.h"
#include "libretro/retro_frame_rate.h"
#include "libretro/retro_input.h"
#include "libretro/retro_state.h"

namespace quelvan {
namespace {

constexpr double kFramesPerSecond = 60.0;
constexpr double kSampleRate = 48000.0;
constexpr int kSamplesPerFrame = 800;  // kSampleRate / kFramesPerSecond
constexpr int kChannels = 2;
constexpr float kUprightAspect = float(kPictureWidth) / float(kPictureHeight);  // 7:8
constexpr unsigned kUpright = 0;
constexpr unsigned kQuarterTurn = 1;  // a quarter counter-clockwise: the board's own scan, landscape
constexpr unsigned kMessageMilliseconds = 10000;
constexpr unsigned kMessageFrames = 600;
constexpr unsigned kMessagePriority = 3;
// The RetroPad ports read, all playing the board's one player: two pads on
// one machine, or a netplay host and up to three guests.
constexpr unsigned kPlayerPorts = 4;
// The most frames in a row the front end may say it does not show and still
// be spared their drawing: a run-ahead's or a replay's, between frames it
// shows. One that shows none for longer (RetroArch's null video driver says
// video is off for every frame, yet its screenshot takes the picture it is
// handed) gets every picture drawn.
constexpr int kHiddenRunMost = 16;

// The work RAM the demo and the board's programs keep their variables in:
// the front end's "system RAM" (cheat search, achievements).
constexpr size_t kWorkRamStart = 0xC000;
constexpr size_t kWorkRamSize = 0x1000;

// Where a byte the front end changed is written back: RAM of every kind
// and the plain memory above the I/O page. The program ROM and the bank
// window are shown as constant; the I/O page is not in the image at all.
struct Range {
    size_t start, end;
};
constexpr Range kWritableRanges[] = {{0xC000, 0xF000}, {0xF900, 0x10000}};

constexpr char kOrientationKey[] = "quelvan_orientation";
constexpr char kFrameRateKey[] = "quelvan_frame_rate";
constexpr char kTurned[] = "turned";
constexpr char kHidden[] = "hidden";
constexpr char kUprightValue[] = "upright";
constexpr char kShown[] = "shown";
// The options with short labels and the explanation as each one's info
// (core options v2), for front ends that take them; the rest get kVariables.
retro_core_option_v2_definition kOptionDefinitions[] = {
    {kOrientationKey,
     "Picture",
     nullptr,
     "Upright, or turned a quarter counter-clockwise for a monitor on its side (turn the monitor a quarter "
     "clockwise). The front end turns it: where its video driver cannot, it stays upright.",
     nullptr,
     nullptr,
     {{kUprightValue, "Upright"}, {kTurned, "Turned"}, {nullptr, nullptr}},
     kUprightValue},
    {kFrameRateKey,
     "Frame-rate digits",
     nullptr,
     "The three digits the board stamps into the picture: the frames shown in the last second.",
     nullptr,
     nullptr,
     {{kShown, "Shown"}, {kHidden, "Hidden"}, {nullptr, nullptr}},
     kShown},
    {},
};
retro_core_option_v2_category kOptionCategories[] = {{}};
retro_core_options_v2 kOptions = {kOptionCategories, kOptionDefinitions};
const retro_variable kVariables[] = {
    {kOrientationKey, "Picture (turned: a quarter, for a monitor on its side); upright|turned"},
    {kFrameRateKey, "Frame-rate digits; shown|hidden"},
    {nullptr, nullptr},
};
constexpr unsigned kOptionsVersionWithLabels = 2;

struct Callbacks {
    retro_environment_t environment = nullptr;
    retro_video_refresh_t video = nullptr;
    retro_audio_sample_t sample = nullptr;
    retro_audio_sample_batch_t samples = nullptr;
    retro_input_poll_t poll = nullptr;
    retro_input_state_t input = nullptr;
    retro_log_printf_t log = nullptr;
};
Callbacks front;

struct Options {
    bool turned = false;
    bool hideFrameRate = false;
};

// The calls that need content, each said once to do nothing without it.
enum class ContentCall { kRun, kReset, kSerialize, kUnserialize, kMemoryData, kMemorySize, kCount };
constexpr const char* kContentCallNames[] = {"retro_run",         "retro_reset",           "retro_serialize",
                                             "retro_unserialize", "retro_get_memory_data", "retro_get_memory_size"};
static_assert(std::size(kContentCallNames) == size_t(ContentCall::kCount));

// Everything from retro_init to retro_deinit.
struct Session {
    std::unique_ptr<Core> core;
    // A set is loaded and whole: false from the start of every load until it
    // succeeds, since a failed load leaves the board without its graphics.
    bool loaded = false;
    // The calls already said to do nothing since content last went.
    bool saidNoContent[size_t(ContentCall::kCount)] = {};
    Options options;
    bool turned = false;  // the front end turns the picture
    std::vector<uint32_t> picture = std::vector<uint32_t>(size_t(kPictureWidth) * kPictureHeight);
    std::vector<int16_t> silence = std::vector<int16_t>(size_t(kSamplesPerFrame) * kChannels);
    // The machine as the front end sees it (its mainRam is the memory shown)
    // and the bytes it held when taken, to tell the front end's writes.
    std::unique_ptr<MachineState> shown = std::make_unique<MachineState>();
    std::unique_ptr<uint8_t[]> taken = std::make_unique<uint8_t[]>(kAddressSpaceSize);
    std::unique_ptr<MachineState> scratch = std::make_unique<MachineState>();
    RetroFrameRate rate;
    // Frames run since the front end last showed one, up to kHiddenRunMost + 1.
    int framesSinceShown = kHiddenRunMost + 1;
};
std::unique_ptr<Session> session;

__attribute__((format(printf, 2, 3))) void logf(retro_log_level level, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (front.log)
        front.log(level, "[Quelvan] %s\n", line);
    else
        std::fprintf(stderr, "[Quelvan] %s\n", line);
}

// The board's lines of progress, into the front end's log as every other
// line of the core, not onto the front end's standard output.
void logConsoleLine(const char* line) {
    while (*line == '\t') ++line;
    logf(RETRO_LOG_INFO, "%s", line);
}

bool ask(unsigned command, void* data) { return front.environment && front.environment(command, data); }

// Whether content is loaded for `call`; where it is not, the log says the
// call does nothing, once for each call until content is loaded again.
bool hasContent(ContentCall call) {
    if (!session) return false;
    Session& s = *session;
    if (s.loaded) return true;
    bool& said = s.saidNoContent[size_t(call)];
    if (!said) logf(RETRO_LOG_WARN, "%s: no content is loaded; the call does nothing", kContentCallNames[size_t(call)]);
    said = true;
    return false;
}

// Content goes: what a load failure or an unload leaves.
void dropContent() {
    session->loaded = false;
    std::fill(std::begin(session->saidNoContent), std::end(session->saidNoContent), false);
}

// On screen and in the log: the load failure the window shows in its alert.
void reportFailure(const std::string& message) {
    logf(RETRO_LOG_ERROR, "%s", message.c_str());
    retro_message_ext ext{message.c_str(),
                          kMessageMilliseconds,
                          kMessagePriority,
                          RETRO_LOG_ERROR,
                          RETRO_MESSAGE_TARGET_OSD,
                          RETRO_MESSAGE_TYPE_NOTIFICATION,
                          -1};
    if (ask(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &ext)) return;
    retro_message plain{message.c_str(), kMessageFrames};
    ask(RETRO_ENVIRONMENT_SET_MESSAGE, &plain);
}

// Whether the front end takes them with categories or not, the values are
// read alike (GET_VARIABLE).
void declareOptions() {
    unsigned version = 0;
    if (ask(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version) && version >= kOptionsVersionWithLabels)
        ask(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &kOptions);
    else
        ask(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable*>(kVariables));
}

bool optionIs(const char* key, const char* value) {
    retro_variable variable{key, nullptr};
    return ask(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) && variable.value && std::strcmp(variable.value, value) == 0;
}

Options readOptions() { return Options{optionIs(kOrientationKey, kTurned), optionIs(kFrameRateKey, kHidden)}; }

retro_game_geometry geometry() {
    const float aspect = session && session->turned ? 1.0f / kUprightAspect : kUprightAspect;
    return retro_game_geometry{unsigned(kPictureWidth), unsigned(kPictureHeight), unsigned(kPictureWidth),
                               unsigned(kPictureHeight), aspect};
}

// Asks the front end to turn the picture, or to stop turning it; where it
// refuses, the picture stays upright.
void applyOrientation() {
    Session& s = *session;
    const bool wanted = s.options.turned;
    unsigned rotation = wanted ? kQuarterTurn : kUpright;
    const bool accepted = ask(RETRO_ENVIRONMENT_SET_ROTATION, &rotation);
    if (wanted && !accepted) logf(RETRO_LOG_WARN, "the front end does not turn the picture; it stays upright");
    s.turned = wanted && accepted;
}

void readChangedOptions() {
    bool changed = false;
    if (!ask(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &changed) || !changed) return;
    Session& s = *session;
    const bool wasTurned = s.turned;
    s.options = readOptions();
    applyOrientation();
    if (s.turned == wasTurned) return;
    retro_game_geometry now = geometry();
    ask(RETRO_ENVIRONMENT_SET_GEOMETRY, &now);
}

// The memory shown is the machine's from now on.
void takeMemory() {
    Session& s = *session;
    s.core->captureState(*s.shown);
    std::memcpy(s.taken.get(), s.shown->mainRam, kAddressSpaceSize);
}

// Bytes the front end changed since the memory was taken go to the machine
// as the CPU would write them (a palette byte is converted, a tile redrawn).
void applyFrontEndWrites() {
    constexpr size_t kBlock = 64;
    Session& s = *session;
    const uint8_t* shown = s.shown->mainRam;
    uint8_t* taken = s.taken.get();
    for (const Range& range : kWritableRanges)
        for (size_t block = range.start; block < range.end; block += kBlock) {
            if (std::memcmp(shown + block, taken + block, kBlock) == 0) continue;
            for (size_t address = block; address < block + kBlock; ++address)
                if (shown[address] != taken[address]) {
                    s.core->writeMemory(uint16_t(address), shown[address]);
                    taken[address] = shown[address];
                }
        }
}

RetroPadState readPad(unsigned port) {
    RetroPadState pad;
    for (unsigned id = 0; id <= RETRO_DEVICE_ID_JOYPAD_R3; ++id)
        if (front.input(port, RETRO_DEVICE_JOYPAD, 0, id)) pad.buttons |= uint16_t(1u << id);
    pad.stickX = front.input(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
    pad.stickY = front.input(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
    return pad;
}

// The board has one player: every port read plays it, so that a netplay
// guest (a port of its own, not the first) plays as the host does.
RetroPadState readPads() {
    RetroPadState all;
    for (unsigned port = 0; port < kPlayerPorts; ++port) all = joinedRetroPads(all, readPad(port));
    return all;
}

void describeInputs() {
    std::vector<retro_input_descriptor> descriptors;
    for (unsigned port = 0; port < kPlayerPorts; ++port)
        for (int i = 0; i < kRetroPadInputCount; ++i) {
            const RetroPadInput& in = kRetroPadInputs[i];
            descriptors.push_back({port, in.device, in.index, in.id, in.description});
        }
    descriptors.push_back({0, 0, 0, 0, nullptr});
    ask(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors.data());
}

// The address space as the board lays it out, all in the memory shown.
void describeMemory() {
    uint8_t* memory = session->shown->mainRam;
    struct Area {
        uint64_t flags;
        size_t start, length;
        const char* name;
    };
    static const Area kAreas[] = {
        {RETRO_MEMDESC_CONST, 0x0000, 0xC000, "program ROM"},
        {RETRO_MEMDESC_SYSTEM_RAM, 0xC000, 0x1000, "work RAM"},
        {RETRO_MEMDESC_VIDEO_RAM, 0xD000, 0x1000, "video RAM"},
        {0, 0xE000, 0x0800, "palette RAM"},
        {RETRO_MEMDESC_SYSTEM_RAM, 0xE800, 0x0800, "work RAM (stack)"},
        {RETRO_MEMDESC_CONST, 0xF000, 0x0800, "bank window"},
        {0, 0xF900, 0x0700, "plain memory"},
    };
    static retro_memory_descriptor descriptors[std::size(kAreas)];
    for (size_t i = 0; i < std::size(kAreas); ++i) {
        const Area& area = kAreas[i];
        descriptors[i] =
            retro_memory_descriptor{area.flags, memory + area.start, 0, area.start, 0, 0, area.length, area.name};
    }
    retro_memory_map map{descriptors, unsigned(std::size(kAreas))};
    ask(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, &map);
}

bool start(const retro_game_info* game) {
    Session& s = *session;
    dropContent();  // whatever was loaded before is gone once a load begins
    if (!s.core) return reportFailure("the board is in use by another instance of the core"), false;
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!ask(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format))
        return reportFailure("the front end does not take XRGB8888 pictures"), false;
    const Result loaded = loadContent(*s.core, game && game->path ? game->path : "");
    if (!loaded.ok()) return reportFailure(loaded.message), false;
    s.core->reset();
    s.loaded = true;
    takeMemory();
    describeInputs();
    describeMemory();
    s.options = readOptions();
    applyOrientation();
    logf(RETRO_LOG_INFO, "ROM set %s loaded from %s", s.core->romSetIdentity().c_str(), game->path);
    return true;
}

// Whether the front end shows the frame about to run; one that does not say
// shows every frame.
bool frameIsShown() {
    constexpr int kVideoEnabled = 1;  // bit 0 of GET_AUDIO_VIDEO_ENABLE's answer
    int enabled = kVideoEnabled;
    if (!ask(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &enabled)) return true;
    return enabled & kVideoEnabled;
}

void runOneFrame() {
    Session& s = *session;
    readChangedOptions();
    front.poll();
    const PortValues ports = portValuesOfRetroPad(readPads());
    applyFrontEndWrites();
    const bool shown = frameIsShown();
    s.framesSinceShown = shown ? 0 : std::min(s.framesSinceShown + 1, kHiddenRunMost + 1);
    const bool draw = shown || s.framesSinceShown > kHiddenRunMost;
    s.core->runFrame(ports, FrameOptions{.frameRate = s.rate.figure(),
                                         .hideFrameRate = s.options.hideFrameRate,
                                         .drawPicture = draw});
    s.rate.count(shown);
    takeMemory();
    // A frame the front end discards is neither drawn nor turned: it gets the
    // last picture drawn, and the next shown frame draws what this one left.
    if (draw) s.core->pictureXrgb8888(s.picture.data(), kPictureWidth);
    front.video(s.picture.data(), kPictureWidth, kPictureHeight, size_t(kPictureWidth) * sizeof(uint32_t));
    front.samples(s.silence.data(), kSamplesPerFrame);
}

// Where the state asked for goes: RetroArch's run-ahead and rewind (and a
// second instance's run-ahead, a module in the same process) keep it in
// memory; a file, netplay or a front end that does not say may take it
// anywhere, and those carry and check the CRC.
RetroStateUse stateUse() {
    int context = RETRO_SAVESTATE_CONTEXT_NORMAL;
    if (!ask(RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT, &context)) return RetroStateUse::kAnywhere;
    const bool inProcess = context == RETRO_SAVESTATE_CONTEXT_RUNAHEAD_SAME_INSTANCE ||
                           context == RETRO_SAVESTATE_CONTEXT_RUNAHEAD_SAME_BINARY;
    return inProcess ? RetroStateUse::kInProcess : RetroStateUse::kAnywhere;
}

bool saveState(void* data, size_t size) {
    if (!hasContent(ContentCall::kSerialize)) return false;
    Session& s = *session;
    if (!data || size < kRetroStateSize) return false;
    applyFrontEndWrites();
    s.core->captureState(*s.scratch);
    encodeRetroState(*s.scratch, s.core->romSetIdentity(), static_cast<uint8_t*>(data), stateUse());
    return true;
}

bool loadState(const void* data, size_t size) {
    if (!hasContent(ContentCall::kUnserialize)) return false;
    Session& s = *session;
    if (!data) return false;
    const std::string why =
        decodeRetroState(static_cast<const uint8_t*>(data), size, s.core->romSetIdentity(), *s.scratch, stateUse());
    if (!why.empty()) return logf(RETRO_LOG_WARN, "state refused: %s", why.c_str()), false;
    s.core->restoreStateChanged(*s.scratch);
    takeMemory();
    return true;
}

}  // namespace
}  // namespace quelvan

using namespace quelvan;

RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t environment) {
    front.environment = environment;
    retro_log_callback log{};
    front.log = ask(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : nullptr;
    declareOptions();
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t video) { front.video = video; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t sample) { front.sample = sample; }
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t samples) { front.samples = samples; }
RETRO_API void retro_set_input_poll(retro_input_poll_t poll) { front.poll = poll; }
RETRO_API void retro_set_input_state(retro_input_state_t input) { front.input = input; }

RETRO_API void retro_init() {
    setConsoleLineSink(logConsoleLine);
    session = std::make_unique<Session>();
    session->core = Core::acquire();
}

RETRO_API void retro_deinit() {
    retro_unload_game();
    session.reset();
    setConsoleLineSink(nullptr);
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
    *info = retro_system_info{"Quelvan", QUELVAN_VERSION, "zip|rom", true, true};
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
    info->geometry = geometry();
    info->timing = retro_system_timing{kFramesPerSecond, kSampleRate};
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API void retro_reset() {
    if (!hasContent(ContentCall::kReset)) return;
    session->core->reset();
    takeMemory();
}

RETRO_API void retro_run() {
    if (hasContent(ContentCall::kRun)) runOneFrame();
}

RETRO_API size_t retro_serialize_size() { return kRetroStateSize; }
RETRO_API bool retro_serialize(void* data, size_t size) { return saveState(data, size); }
RETRO_API bool retro_unserialize(const void* data, size_t size) { return loadState(data, size); }

// RetroArch applies its cheats to the memory map itself.
RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API bool retro_load_game(const retro_game_info* game) { return session && start(game); }
RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }
// RetroArch unloads the module when content closes, and the board's static
// pointers go with it: the unpacked graphics are freed here, or they would
// be lost. The core interface has no call for it, so the board's own.
RETRO_API void retro_unload_game() {
    if (!session) return;
    dropContent();
    tn_freeGraphics();  // also what a failed load left
}

RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }

// Only the system RAM is ours; the front end asks for the others too.
RETRO_API void* retro_get_memory_data(unsigned id) {
    if (id != RETRO_MEMORY_SYSTEM_RAM || !hasContent(ContentCall::kMemoryData)) return nullptr;
    return session->shown->mainRam + kWorkRamStart;
}

RETRO_API size_t retro_get_memory_size(unsigned id) {
    return id == RETRO_MEMORY_SYSTEM_RAM && hasContent(ContentCall::kMemorySize) ? kWorkRamSize : 0;
}
